/*
 * Draws the rows of a file list and acts on taps on them. The info functions build a row's second
 * line as one string: the date, a separator, then what the file holds or why it can't be read. The
 * line keeps that string, and both drawing and tapping split it again at the last separator, so
 * all of them must share the same one. A tap on a readable file goes to the browser, as play or
 * take depending on where it lands.
 */
#include "browsers/fileLine.h"

#include "base/texts.h"
#include "engine/messages.h"
#include "platform/deviceContext.h"
#include "ui/skin.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Between the date and what the file holds in a second row.
constexpr std::string_view infoSeparator = "   ";

// "05.03.2009  07:04:09", day first, in local time.
std::string dateText(std::time_t modified) {
    std::tm fields{};
    // A time that can't be converted gives zeros in the same layout, so the splitting in drawInfo
    // still works.
    if (!localtime_r(&modified, &fields))
        return "00.00.0000  00:00:00";
    char text[32];
    // Months count from 0 and years from 1900 in std::tm: March 2009 arrives as 2 and 109.
    std::snprintf(text, sizeof text, "%02u.%02u.%04u  %02u:%02u:%02u", unsigned(fields.tm_mday),
                  unsigned(fields.tm_mon + 1), unsigned(fields.tm_year + 1900), unsigned(fields.tm_hour),
                  unsigned(fields.tm_min), unsigned(fields.tm_sec));
    return text;
}

// The second row in the area. When it does not fit whole (a scroll bar takes its room), what the
// file holds stays whole at the area's right end and the date takes what is left: with a single
// space before the time, then without the time, then not at all.
void drawInfo(deviceContext& dc, const std::string& info, const rect& area) {
    const unsigned format = textTop | textSingleLine;
    // The date has only two spaces before its time, so the three-space separator can't match
    // inside it.
    const size_t cut = info.rfind(infoSeparator);
    if (cut == std::string::npos || dc.textExtent(info).width <= area.width()) {
        dc.drawText(info, area, format | textLeft);
        return;
    }
    const std::string date = info.substr(0, cut), held = info.substr(cut + infoSeparator.size());
    dc.drawText(held, area, format | textRight);
    // Room can be negative when the held part fills the area; then no form of the date fits and
    // none is drawn.
    const int32_t room = area.width() - dc.textExtent(held).width - dc.textExtent(" ").width;
    const size_t timeAt = date.find("  ");
    // For "05.03.2009  07:04:09" the forms are that text, "05.03.2009 07:04:09" and "05.03.2009",
    // longest first, so the first that fits keeps the most.
    const std::string shorter[] = {
        date, timeAt == std::string::npos ? date : date.substr(0, timeAt) + " " + date.substr(timeAt + 2),
        date.substr(0, timeAt)};
    for (const std::string& shown : shorter) {
        if (dc.textExtent(shown).width <= room) {
            dc.drawText(shown, {area.left, area.top, area.left + room, area.bottom}, format | textLeft);
            return;
        }
    }
}

} // namespace

std::string projectFileInfo(std::time_t modified, uint32_t trackCount, uint32_t effectCount) {
    return dateText(modified) + std::string(infoSeparator) +
           formatText(textId::projectFileCounts, {std::to_string(trackCount), std::to_string(effectCount)});
}

std::string wavFileInfo(std::time_t modified, uint32_t sampleRate, uint32_t durationMs) {
    char thousandths[8];
    // Padded to three digits: 1005 ms gives "1" and "005", where a bare 5 would read as half a
    // second.
    std::snprintf(thousandths, sizeof thousandths, "%03u", unsigned(durationMs % 1000));
    return dateText(modified) + std::string(infoSeparator) +
           formatText(textId::wavFileSound,
                      {std::to_string(durationMs / 1000), thousandths, std::to_string(sampleRate)});
}

std::string unreadableFileInfo(std::time_t modified, const std::string& reason) {
    return dateText(modified) + std::string(infoSeparator) + reason;
}

fileBrowser::fileBrowser(uiContext& ui, std::string listed) : screenWithLinesAndScrolling(ui) {
    // A folder that isn't empty ends with '/' from here on; an empty one stays empty rather than
    // becoming the root.
    folder = listed.empty() || listed.back() == '/' ? std::move(listed) : listed + "/";
    rowHeight = static_cast<uint16_t>(2 * ui.metrics.lineHeight);
    const displayMetrics& m = ui.metrics;
    boldFont = createFont({"Tahoma", m.scaled(16, 32), 700, fontEdges::smooth});
    normalFont = createFont({"Tahoma", m.scaled(12, 25), 400, fontEdges::smooth});
}

std::string fileBrowser::pathOf(const fileLine& line) const {
    // A line with its own full path ignores the browser's folder.
    return line.fullPath.empty() ? pathInFolder(folder, line.fileName) : line.fullPath;
}

// The printable name is only for show; fileName stays as it was listed, since pathOf builds the
// path from it.
fileLine::fileLine(fileBrowser* browser, const listedFile& file, std::string info)
    : scrLine(browser, printableName(file.baseName)), browser(browser), fileName(file.fileName),
      baseName(file.baseName), info(std::move(info)) {}

rect fileLine::playSquare(const displayMetrics& metrics, int32_t usableWidth, int32_t rowHeight) {
    const int32_t side = metrics.scaled(34, 68);
    return rect::at(usableWidth - rowHeight + metrics.scaled(1, 3), metrics.scaled(1, 2), side, side);
}

void fileLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t u = owner->usableWidth(), r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, u, r);
    owner->activeSkin->drawLineBar(dc, u, r, lineBar::whole);
    y = static_cast<int16_t>(lineY);

    // The kind at the right end of the first row, the name in the room left of it.
    int32_t nameRight = u - r;
    if (!kind.empty()) {
        dc.selectFont(owner->normalFont);
        dc.setTextColour(fileInfoColour);
        const int32_t kindWidth = dc.textExtent(kind).width;
        dc.drawText(kind, {10, 1, u - r, r / 2}, textRight | textTop | textSingleLine);
        // Two spaces separate name and kind. The minimum of 10 keeps the name's area from turning
        // inside out when the kind is wide.
        nameRight = std::max(10, u - r - kindWidth - dc.textExtent("  ").width);
    }
    dc.selectFont(owner->boldFont);
    dc.setTextColour(readable ? black : greyedColour);
    dc.drawText(text, {10, 1, nameRight, r / 2}, textLeft | textTop | textSingleLine);
    dc.selectFont(owner->normalFont);
    dc.setTextColour(readable ? fileInfoColour : greyedColour);
    drawInfo(dc, info, {10, r / 2, u - r, r + 1});
    // Otherwise the grey or info colour would stay selected in the context.
    dc.setTextColour(black);

    // The button's picture without its outer row and column; a file that cannot be read has
    // nothing to play.
    if (const bitmap* play = owner->activeSkin->playBitmap.get(); play && readable) {
        rect square = playSquare(owner->ui.metrics, u, r);
        dc.transparentImage(square, *play, rect::at(1, 1, square.width(), square.height()), skinKeyColour);
    }
    flushBuffer(0, lineY);
}

void fileLine::tap(int32_t x) {
    if (!readable) {
        // Needs a separator in info: with the date taking 20 characters, the reason starts at 23.
        const std::string reason = info.substr(info.rfind(infoSeparator) + infoSeparator.size());
        owner->ui.out.showMessage(formatText(textId::soundFileNotReadable, {text, reason}),
                                  messageIcon::error);
        return;
    }
    // The whole strip right of the text plays, not just the picture: with a usable width of 460
    // and rows of 80, 381 plays and 380 takes.
    if (x > owner->usableWidth() - owner->rowHeight)
        browser->play(*this);
    else
        browser->take(*this);
}

void browserTextLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t u = owner->usableWidth(), r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, u, r);
    owner->activeSkin->drawLineBar(dc, u, r, lineBar::whole);
    y = static_cast<int16_t>(lineY);
    dc.selectFont(owner->boldFont);
    // A line without an action is greyed, and tap ignores it.
    dc.setTextColour(tapped ? black : greyedColour);
    dc.drawText(text, {10, 0, u - 10, r}, textLeft | textVCentre | textSingleLine);
    dc.setTextColour(black);
    flushBuffer(0, lineY);
}

void browserTextLine::tap(int32_t) {
    if (tapped)
        tapped();
}

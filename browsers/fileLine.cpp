#include "browsers/fileLine.h"

#include "platform/deviceContext.h"
#include "ui/skin.h"

#include <cstdio>

namespace {

// "05.03.2009  07:04:09", day first, in local time.
std::string dateText(std::time_t modified) {
    std::tm fields{};
    if (!localtime_r(&modified, &fields))
        return "00.00.0000  00:00:00";
    char text[32];
    std::snprintf(text, sizeof text, "%02u.%02u.%04u  %02u:%02u:%02u", unsigned(fields.tm_mday),
                  unsigned(fields.tm_mon + 1), unsigned(fields.tm_year + 1900), unsigned(fields.tm_hour),
                  unsigned(fields.tm_min), unsigned(fields.tm_sec));
    return text;
}

} // namespace

std::string projectFileInfo(std::time_t modified, uint32_t trackCount, uint32_t effectCount) {
    char counts[64];
    std::snprintf(counts, sizeof counts, "   %lu дор, %lu эф", static_cast<unsigned long>(trackCount),
                  static_cast<unsigned long>(effectCount));
    return dateText(modified) + counts;
}

std::string wavFileInfo(std::time_t modified, uint32_t sampleRate, uint32_t durationMs) {
    char sound[64];
    std::snprintf(sound, sizeof sound, "   %lu.%03u сек, %lu Гц",
                  static_cast<unsigned long>(durationMs / 1000), unsigned(durationMs % 1000),
                  static_cast<unsigned long>(sampleRate));
    return dateText(modified) + sound;
}

fileBrowser::fileBrowser(uiContext& ui, std::string listed) : screenWithLinesAndScrolling(ui) {
    folder = listed.empty() || listed.back() == '/' ? std::move(listed) : listed + "/";
    rowHeight = static_cast<uint16_t>(2 * ui.metrics.lineHeight);
    const displayMetrics& m = ui.metrics;
    boldFont = createFont({"Tahoma", m.scaled(16, 32), 700, fontEdges::smooth});
    normalFont = createFont({"Tahoma", m.scaled(12, 25), 400, fontEdges::smooth});
}

std::string fileBrowser::pathOf(const fileLine& line) const {
    return pathInFolder(folder, line.fileName);
}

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

    dc.selectFont(owner->boldFont);
    dc.setTextColour(black);
    dc.drawText(text, {10, 1, u - r, r / 2}, textLeft | textTop | textSingleLine);
    dc.selectFont(owner->normalFont);
    dc.setTextColour(fileInfoColour);
    dc.drawText(info, {10, r / 2, u - r, r + 1}, textLeft | textTop | textSingleLine);
    dc.setTextColour(black);

    // The button's picture without its outer row and column.
    if (const bitmap* play = owner->activeSkin->playBitmap.get()) {
        rect square = playSquare(owner->ui.metrics, u, r);
        dc.transparentImage(square, *play, rect::at(1, 1, square.width(), square.height()), skinKeyColour);
    }
    flushBuffer(0, lineY);
}

void fileLine::tap(int32_t x) {
    if (x > owner->usableWidth() - owner->rowHeight)
        browser->play(*this);
    else
        browser->take(*this);
}

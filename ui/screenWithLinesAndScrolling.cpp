/*
 * Lays out, paints and scrolls a list whose stored scroll position is topLine, an index into
 * lines. Painting, tapping and scrolling work from layoutVisibleLines, which rebuilds visibleLines
 * and turns topLine into a position p there; a scroll step moves p and stores the line index found
 * at the new position. A paint has to come first, as it records the width, height, scrollBarWidth
 * and thumbRect that later taps and scrolls are measured against.
 */
#include "ui/screenWithLinesAndScrolling.h"

#include "platform/window.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

#include <cstdlib>
#include <memory>

screenWithLinesAndScrolling::screenWithLinesAndScrolling(uiContext& ui)
    : screen(ui), rowHeight(ui.metrics.lineHeight) {}

screenWithLinesAndScrolling::~screenWithLinesAndScrolling() {
    // The pop-up may point at a line (its menu owner): it goes first.
    closePopup();
    // Lines go while the screen's other members, which they can reach through their owner, still
    // exist.
    for (auto& line : lines)
        line.reset();
}

// The added 1 makes the lines end exactly where the scroll bar's column begins: at width 240 with
// an 18-pixel bar both meet at x = 223.
uint16_t screenWithLinesAndScrolling::usableWidth() const {
    return scrollBarWidth ? static_cast<uint16_t>(width - scrollBarWidth + 1) : width;
}

// A group runs from its head to the next '+' or '-' line, and heads are visible themselves. If
// topLine lies in a collapsed group, the result is the position of its head: with marks '+', ' ',
// ' ', '-', ' ' and topLine 2, visibleLines becomes 0, 3, 4 and the result is 0. An empty list, or
// a topLine past the end, gives 0.
uint32_t screenWithLinesAndScrolling::layoutVisibleLines() {
    visibleLines.clear();
    bool shown = true;
    uint32_t result = 0;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        char mark = lines[i] ? lines[i]->groupMark : ' ';
        if (mark == '+') {
            visibleLines.push_back(i);
            shown = false;
        } else if (mark == '-') {
            visibleLines.push_back(i);
            shown = true;
        } else if (shown) {
            visibleLines.push_back(i);
        }
        if (i == topLine)
            result = visibleLines.empty() ? 0 : uint32_t(visibleLines.size() - 1);
    }
    return result;
}

void screenWithLinesAndScrolling::paint(deviceContext& dc, int32_t w, int32_t h) {
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);

    // During a rendering only the progress window is redrawn, over the last picture.
    if (!currentPopup() || (ui.projectOpen() && !ui.rendering())) {
        uint32_t p = layoutVisibleLines();
        // k counts the rows that fit whole; one more may show cut off at the bottom. At height 200
        // and rowHeight 18, k is 11, so the bar appears from 12 visible lines on. Its width must
        // be settled before the lines draw, because usableWidth depends on it.
        const uint32_t k = height / rowHeight;
        if (visibleLines.size() >= k + 1) {
            scrollBarWidth = ui.metrics.lineHeight;
        } else {
            scrollBarWidth = 0;
            topLine = 0;
            p = 0;
        }
        uint16_t y = 0;
        for (uint32_t i = 0; i <= k && p + i < visibleLines.size(); ++i) {
            if (auto& line = lines[visibleLines[p + i]])
                line->draw(dc, y);
            // A null line still takes up a row, which keeps the rows in step with the division by
            // rowHeight in tap.
            y = static_cast<uint16_t>(y + rowHeight);
        }
        paintScrollBar(dc);
        dc.fillRect({0, y, width - scrollBarWidth + 1, height}, backgroundBrush());
        if (visibleLines.empty())
            paintEmptyText(dc);
    }
    if (activeWindow* popup = currentPopup())
        popup->paint(dc);
}

void screenWithLinesAndScrolling::paintEmptyText(deviceContext& dc) {
    if (emptyText.empty())
        return;
    deviceContextSaver keep(dc);
    if (boldFont)
        dc.selectFont(boldFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(black);
    dc.drawText(emptyText, {0, 0, width, rowHeight}, textSingleLine | textCentre | textVCentre);
}

void screenWithLinesAndScrolling::paintScrollBar(deviceContext& dc) {
    if (scrollBarWidth == 0)
        return;
    const int32_t l = ui.metrics.lineHeight, w = width, h = height;
    thumbRect.left = w - l + 2;
    thumbRect.top = 0;
    thumbRect.right = w - 1;
    rect track{w - l + 1, l - 2, w, h - l + 2};
    // The buttons and the track leave pixels of the column uncovered (the last row, the keyed
    // corners of picture skins); paints do not erase, so give them the background first.
    dc.fillRect({w - l + 1, 0, w, h}, backgroundBrush());
    // In 64 bits: the position times the track's height passes 32 bits on long lists.
    if (!lines.empty())
        thumbRect.top = int32_t(l + int64_t(uint64_t(topLine) * uint64_t(h - 2 * l) / lines.size()) - 1);
    thumbRect.bottom = thumbRect.top + l - 2;
    activeSkin->drawScrollBar(dc, track, thumbRect);
    activeSkin->drawArrowButton(dc, w - l + 1, 0, arrow::up);
    activeSkin->drawArrowButton(dc, w - l + 1, h - l + 1, arrow::down);
}

void screenWithLinesAndScrolling::tap(uint16_t x, uint16_t y) {
    // The typed value is stored before the tap can act on it or open something else.
    ui.commitOpenEdit();
    if (currentPopup()) {
        tapPopup(x, y);
        return;
    }

    if (x < width - scrollBarWidth) {
        // Converts the tapped row as paint does: y = 40 with 18-pixel rows is row 2, hence
        // position p + 2. Taps below the last line are dropped.
        uint32_t p = layoutVisibleLines();
        uint32_t r = y / rowHeight;
        if (p + r < visibleLines.size())
            if (auto& line = lines[visibleLines[p + r]])
                line->tap(x);
        return;
    }

    // Within l of either end lies an arrow button; between button and thumb the track scrolls a
    // page. A tap on the thumb itself only repaints.
    const int32_t l = ui.metrics.lineHeight;
    if (y < thumbRect.top)
        scroll(y < l ? scrollStep::lineUp : scrollStep::pageUp);
    else if (y > thumbRect.bottom)
        scroll(y > height - l ? scrollStep::lineDown : scrollStep::pageDown);
    else
        ui.repaint();
}

void screenWithLinesAndScrolling::scroll(scrollStep step) {
    // Only a list with its scroll bar shown scrolls: one that fits always starts at the top.
    if (scrollBarWidth == 0 || rowHeight == 0 || lines.empty())
        return;
    const uint32_t p = layoutVisibleLines();
    const uint32_t k = height / rowHeight;
    const uint32_t n = static_cast<uint32_t>(visibleLines.size());
    switch (step) {
    case scrollStep::lineUp:
        if (p > 0)
            topLine = visibleLines[p - 1];
        break;
    case scrollStep::pageUp:
        // Moves up by k whole rows, from p = 15 to 4 when k is 11, or to the start if fewer lie
        // above.
        topLine = p > k ? visibleLines[p - k] : 0;
        break;
    case scrollStep::lineDown:
        if (p + 1 < n)
            topLine = visibleLines[p + 1];
        break;
    case scrollStep::pageDown:
        // The row cut off at the bottom becomes the top one, so nothing is skipped. If the
        // remaining rows already reach no further than that row, the list stays put.
        if (p + k + 1 < n)
            topLine = visibleLines[p + k];
        break;
    case scrollStep::first:
        topLine = 0;
        break;
    case scrollStep::last:
        // Leaves k whole rows showing: of 30 visible lines with k = 11, the top becomes position
        // 19.
        if (n > k)
            topLine = visibleLines[n - k];
        break;
    }
    // A step that moved nothing keeps the old topLine, which can lie past the end once the list
    // has shrunk. The check for empty lines above keeps the subtraction from wrapping.
    if (topLine >= lines.size())
        topLine = static_cast<uint32_t>(lines.size() - 1);
    ui.repaint();
}

// Going through scroll means that keys have no effect while the list fits.
void screenWithLinesAndScrolling::key(int key) {
    switch (key) {
    case keyUp:
        scroll(scrollStep::lineUp);
        break;
    case keyDown:
        scroll(scrollStep::lineDown);
        break;
    case keyPageUp:
        scroll(scrollStep::pageUp);
        break;
    case keyPageDown:
        scroll(scrollStep::pageDown);
        break;
    case keyHome:
        scroll(scrollStep::first);
        break;
    case keyEnd:
        scroll(scrollStep::last);
        break;
    default:
        break;
    }
}

void screenWithLinesAndScrolling::wheel(int32_t notches) {
    if (scrollBarWidth == 0 || rowHeight == 0 || currentPopup())
        return;
    const uint32_t k = height / rowHeight;
    // Each step needs a new p because the one before changed topLine. Turning down with 30 visible
    // lines and k = 11 stops at p = 19, the same place as scrollStep::last.
    for (int32_t i = 0; i < 3 * std::abs(notches); ++i) {
        const uint32_t p = layoutVisibleLines();
        const uint32_t n = static_cast<uint32_t>(visibleLines.size());
        if (notches > 0 && p > 0)
            topLine = visibleLines[p - 1];
        else if (notches < 0 && p + k < n) // a full page stays below the top
            topLine = visibleLines[p + 1];
        else
            break;
    }
    ui.repaint();
}

// Matches by address and takes the first hit; without one, topLine stays. The move shows at the
// next paint, which puts the group's head on top if the line is hidden, and returns to 0 if the
// list fits.
void screenWithLinesAndScrolling::showEffectLine(const soundEffect* effect) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] && lines[i]->isEffectLine && lines[i]->lineEffect() == effect) {
            topLine = static_cast<uint32_t>(i);
            return;
        }
    }
}

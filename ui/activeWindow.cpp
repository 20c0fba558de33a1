/*
 * Draws the two kinds of pop-up and finds what lies under the pointer in a menu. A menu's height
 * is fixed by its constructor from the item count, but its width is measured in paint, which also
 * moves the menu inside the screen. itemAt, and through it tap and hover, uses the place and width
 * that the last paint left, so a menu has to be painted before its items can be hit properly.
 */
#include "ui/activeWindow.h"

#include "ui/screen.h"
#include "ui/skin.h"

#include <algorithm>
#include <utility>

// The text is stored first because the pump may run paint, which reads it. The pump may also
// deliver a tap, after which the screen deletes a progress window, so nothing here touches the
// object afterwards and a caller must not count on it either.
void activeWindow::setText(const std::string& utf8) {
    text = utf8;
    on.ui.repaint();
    on.ui.pumpMessages();
}

menuWindow::menuWindow(screen& on, menu items, int32_t x, int32_t y, menuOwner* owner)
    : activeWindow(on), items(std::move(items)), itemCount(int32_t(this->items.items.size())), owner(owner),
      menuFont(createFont({"Tahoma", on.ui.metrics.scaled(14, 28), 700, fontEdges::smooth})) {
    this->x = static_cast<int16_t>(x);
    this->y = static_cast<int16_t>(y);
    height = static_cast<uint16_t>(itemCount * on.ui.metrics.lineHeight);
}

void menuWindow::paint(deviceContext& dc) {
    dc.selectFont(menuFont);
    int32_t widest = 0, widestShortcut = 0;
    for (const menuItem& item : items.items) {
        widest = std::max(widest, dc.textExtent(item.text).width);
        if (item.shortcut != 0)
            widestShortcut = std::max(widestShortcut, dc.textExtent(shortcutText(item.shortcut)).width);
    }
    // The shortcuts make a column of their own at the right, apart from the longest text.
    const int32_t shortcutColumn = widestShortcut > 0 ? on.ui.metrics.scaled(16, 32) + widestShortcut : 0;
    // The 7 covers the 3 pixel inset of the text at each side and one spare pixel. With a longest
    // text of 100 and a shortcut of 40 on a small screen: 100 + (16 + 40) + 7 = 163.
    width = static_cast<uint16_t>(widest + shortcutColumn + 7);

    // Stay inside the usable width and the screen's height; the moved place is kept for taps.
    const int32_t lineHeight = on.ui.metrics.lineHeight;
    uint16_t usable = on.usableWidth();
    uint16_t screenHeight = on.height;
    if (x + width > usable)
        x = static_cast<int16_t>(usable - width);
    if (y + height > screenHeight)
        y = static_cast<int16_t>(screenHeight - height);

    rect box{x, y, x + width, y + height};
    if (on.ui.skinSetting() != 0) {
        on.activeSkin->drawFrame(dc, box);
    } else {
        deviceContextSaver keep(dc);
        dc.selectBrush(whiteBrush());
        dc.rectangle(box);
    }
    // The first line starts one pixel lower to clear the frame, but its bottom is not shifted, so
    // the following lines fall on the same multiples of lineHeight that itemAt divides by.
    rect line{x + 3, y + 1, x + width - 3, y + lineHeight};
    for (int32_t index = 0; index < itemCount; ++index) {
        const menuItem& item = items.items[size_t(index)];
        // Saved anew for each item, so the white text of the lit one does not carry over to the
        // next.
        deviceContextSaver keep(dc);
        if (index == hovered && !item.isSeparator()) {
            // Lit as the soft-key menu lights its chosen item.
            dc.fillRect({x + 2, line.top, x + width - 2, line.bottom}, brush::solid(menuHoverColour));
            dc.setTextColour(white);
        }
        dc.drawText(item.text, line, textLeft | textTop | textSingleLine);
        if (item.shortcut != 0)
            dc.drawText(shortcutText(item.shortcut), line, textRight | textTop | textSingleLine);
        line.top = line.bottom;
        line.bottom += lineHeight;
    }
}

int32_t menuWindow::itemAt(int32_t tx, int32_t ty) const {
    // Points above the menu must be refused before the division: it rounds towards zero, so a
    // point 5 pixels above would give item 0. With y = 50 and a line height of 18, ty = 90 gives
    // 40 / 18 = 2, the third item.
    if (tx < x || tx > x + width || ty < y)
        return -1;
    int32_t index = (ty - y) / on.ui.metrics.lineHeight;
    return index < itemCount ? index : -1;
}

bool menuWindow::tap(int32_t tx, int32_t ty) {
    int32_t index = itemAt(tx, ty);
    if (index < 0)
        return false;
    // A separator takes the tap and sends nothing.
    const menuItem& item = items.items[size_t(index)];
    if (item.command != 0)
        owner->menuCommandChosen(item.command);
    return true;
}

bool menuWindow::hover(int32_t px, int32_t py) {
    const int32_t under = itemAt(px, py);
    if (under == hovered)
        return false;
    // A separator is stored here too, though paint does not light it; moving onto one thus still
    // returns true and the item left behind loses its light.
    hovered = under;
    return true;
}

progressWindow::progressWindow(screen& on)
    : activeWindow(on),
      progressFont(createFont({"Tahoma", on.ui.metrics.scaled(10, 20), 400, fontEdges::smooth})) {
    const displayMetrics& m = on.ui.metrics;
    width = static_cast<uint16_t>(m.scaled(195, 390));
    height = static_cast<uint16_t>(m.scaled(69, 137));
    // Centred in the usable width but in the full height: a usable width of 240 gives (240 - 195)
    // / 2 = 22.
    x = static_cast<int16_t>((on.usableWidth() - width) / 2);
    y = static_cast<int16_t>((on.height - height) / 2);
}

void progressWindow::paint(deviceContext& dc) {
    rect box{x, y, x + width, y + height};
    on.activeSkin->drawFrame(dc, box);
    if (!text)
        return;
    // The window's own font, not whatever the context holds: the text is sized for it.
    deviceContextSaver keep(dc);
    dc.selectFont(progressFont);
    const displayMetrics& m = on.ui.metrics;
    box.top += m.scaled(12, 24);
    box.left += m.scaled(10, 20);
    box.right -= m.scaled(10, 20);
    dc.drawText(*text, box, textLeft | textTop);
}

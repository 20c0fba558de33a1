#include "ui/activeWindow.h"

#include "ui/screen.h"
#include "ui/skin.h"

#include <algorithm>
#include <string_view>

void activeWindow::setText(const std::string& utf8) {
    text = utf8;
    on.ui.repaint();
    on.ui.pumpMessages();
}

namespace {

int32_t countItems(const char* items) {
    return 1 + static_cast<int32_t>(std::count(items, items + std::char_traits<char>::length(items), '\n'));
}

template <class visit> void forEachItem(const char* items, visit&& f) {
    std::string_view all(items);
    size_t start = 0;
    for (int32_t index = 0;; ++index) {
        size_t end = all.find('\n', start);
        f(index, all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

} // namespace

menuWindow::menuWindow(screen& on, const char* items, int32_t x, int32_t y, menuOwner* owner)
    : activeWindow(on), items(items), itemCount(countItems(items)), owner(owner),
      menuFont(createFont({"Tahoma", on.ui.metrics.scaled(14, 28), 700, fontEdges::smooth})) {
    this->x = static_cast<int16_t>(x);
    this->y = static_cast<int16_t>(y);
    height = static_cast<uint16_t>(itemCount * on.ui.metrics.lineHeight);
}

void menuWindow::paint(deviceContext& dc) {
    dc.selectFont(menuFont);
    int32_t widest = 0;
    forEachItem(
        items, [&](int32_t, std::string_view item) { widest = std::max(widest, dc.textExtent(item).width); });
    width = static_cast<uint16_t>(widest + 7);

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
    rect line{x + 3, y + 1, x + width - 3, y + lineHeight};
    forEachItem(items, [&](int32_t index, std::string_view item) {
        if (index == hovered) {
            // Lit as the soft-key menu lights its chosen item.
            deviceContextSaver keep(dc);
            dc.fillRect({x + 2, line.top, x + width - 2, line.bottom}, brush::solid(menuHoverColour));
            dc.setTextColour(white);
            dc.drawText(item, line, textLeft | textTop | textSingleLine);
        } else {
            dc.drawText(item, line, textLeft | textTop | textSingleLine);
        }
        line.top = line.bottom;
        line.bottom += lineHeight;
    });
}

int32_t menuWindow::itemAt(int32_t tx, int32_t ty) const {
    if (tx < x || tx > x + width || ty < y)
        return -1;
    int32_t index = (ty - y) / on.ui.metrics.lineHeight;
    return index < itemCount ? index : -1;
}

bool menuWindow::tap(int32_t tx, int32_t ty) {
    int32_t index = itemAt(tx, ty);
    if (index < 0)
        return false;
    owner->menuItemChosen(static_cast<uint32_t>(index));
    return true;
}

bool menuWindow::hover(int32_t px, int32_t py) {
    const int32_t under = itemAt(px, py);
    if (under == hovered)
        return false;
    hovered = under;
    return true;
}

progressWindow::progressWindow(screen& on)
    : activeWindow(on),
      progressFont(createFont({"Tahoma", on.ui.metrics.scaled(10, 20), 400, fontEdges::smooth})) {
    const displayMetrics& m = on.ui.metrics;
    width = static_cast<uint16_t>(m.scaled(195, 390));
    height = static_cast<uint16_t>(m.scaled(69, 137));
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

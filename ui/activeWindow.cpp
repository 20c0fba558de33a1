#include "ui/activeWindow.h"

#include "shell/appSettings.h"
#include "ui/appState.h"
#include "ui/displayMetrics.h"
#include "ui/screen.h"
#include "ui/skin.h"

#include <algorithm>
#include <string_view>

activeWindow::activeWindow() {
    currentPopup = this;
}

activeWindow::~activeWindow() {
    currentPopup = nullptr;
}

void activeWindow::setText(const std::string& utf8) {
    text = utf8;
    repaint();
    pumpMessages();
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

menuWindow::menuWindow(const char* items, int32_t x, int32_t y, menuOwner* owner)
    : items(items), itemCount(countItems(items)), owner(owner),
      menuFont(createFont({"Tahoma", scaled(14, 28), 700, true})) {
    this->x = static_cast<int16_t>(x);
    this->y = static_cast<int16_t>(y);
    height = static_cast<uint16_t>(itemCount * lineHeight);
}

void menuWindow::paint(deviceContext& dc) {
    dc.selectFont(menuFont);
    int32_t widest = 0;
    forEachItem(
        items, [&](int32_t, std::string_view item) { widest = std::max(widest, dc.textExtent(item).width); });
    width = static_cast<uint16_t>(widest + 7);

    // Stay inside the usable width and the screen's height; the moved place is kept for taps.
    uint16_t usable = currentScreen ? currentScreen->usableWidth() : dc.width();
    uint16_t screenHeight = currentScreen ? currentScreen->height : dc.height();
    if (x + width > usable)
        x = static_cast<int16_t>(usable - width);
    if (y + height > screenHeight)
        y = static_cast<int16_t>(screenHeight - height);

    rect box{x, y, x + width, y + height};
    if (appSettings.skin != 0 && currentScreen) {
        currentScreen->activeSkin->drawFrame(dc, box);
    } else {
        brush previous = dc.selectBrush(whiteBrush());
        dc.rectangle(box);
        dc.selectBrush(previous);
    }
    rect line{x + 3, y + 1, x + width - 3, y + lineHeight};
    forEachItem(items, [&](int32_t, std::string_view item) {
        dc.drawText(item, line, textLeft | textTop | textSingleLine);
        line.top = line.bottom;
        line.bottom += lineHeight;
    });
}

bool menuWindow::tap(int32_t tx, int32_t ty) {
    if (tx < x || tx > x + width || ty < y)
        return false;
    int32_t index = (ty - y) / lineHeight;
    if (index >= itemCount)
        return false;
    owner->menuItemChosen(static_cast<uint32_t>(index));
    return true;
}

progressWindow* progressWindow::live = nullptr;

progressWindow::progressWindow() : progressFont(createFont({"Tahoma", scaled(10, 20), 400, true})) {
    width = static_cast<uint16_t>(scaled(195, 390));
    height = static_cast<uint16_t>(scaled(69, 137));
    int32_t usable = currentScreen ? currentScreen->usableWidth() : 0;
    int32_t screenHeight = currentScreen ? currentScreen->height : 0;
    x = static_cast<int16_t>((usable - width) / 2);
    y = static_cast<int16_t>((screenHeight - height) / 2);
    live = this;
}

progressWindow::~progressWindow() {
    if (live == this)
        live = nullptr;
}

void progressWindow::paint(deviceContext& dc) {
    rect box{x, y, x + width, y + height};
    if (currentScreen)
        currentScreen->activeSkin->drawFrame(dc, box);
    if (!text)
        return;
    // The window's own font, not whatever the context holds: the text is sized for it.
    auto previous = dc.selectFont(progressFont);
    box.top += scaled(12, 24);
    box.left += scaled(10, 20);
    box.right -= scaled(10, 20);
    dc.drawText(*text, box, textLeft | textTop);
    dc.selectFont(previous);
}

#pragma once
// The window tests' application: it logs every event the window delivers, in order, and lets a
// test hook into paint, menus and any event to act from inside a handler.

#include "platform/window.h"

#include <functional>
#include <string>
#include <vector>

namespace windowTesting {

class recordingEvents : public windowEvents {
public:
    void paint(deviceContext& dc, int32_t width, int32_t height) override {
        note("paint " + std::to_string(width) + "x" + std::to_string(height));
        if (painter)
            painter(dc, width, height);
    }
    void stylusDown(int32_t x, int32_t y) override { note("down " + at(x, y)); }
    void stylusMove(int32_t x, int32_t y) override { note("move " + at(x, y)); }
    void stylusUp(int32_t x, int32_t y) override { note("up " + at(x, y)); }
    void keyDown(int key) override { note("key " + std::to_string(key)); }
    void wheel(int32_t x, int32_t y, int32_t notches) override {
        note("wheel " + at(x, y) + " " + std::to_string(notches));
    }
    void pointerMove(int32_t x, int32_t y) override { note("pointer " + at(x, y)); }
    void timer(int id) override { note("timer " + std::to_string(id)); }
    void focusLost() override { note("focusLost"); }
    void command(int id) override { note("command " + std::to_string(id)); }
    void menuOpening(menu& m) override {
        note("menuOpening " + (m.items.empty() ? std::string() : m.items.front().text));
        if (opening)
            opening(m);
    }
    bool closeRequested() override {
        note("closeRequested");
        return allowClose;
    }
    void destroyed() override { note("destroyed"); }

    std::vector<std::string> log;
    // Called after each entry is logged, with the entry.
    std::function<void(const std::string&)> onEvent;
    std::function<void(deviceContext&, int32_t, int32_t)> painter;
    std::function<void(menu&)> opening;
    bool allowClose = true;

private:
    static std::string at(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void note(const std::string& entry) {
        log.push_back(entry);
        if (onEvent)
            onEvent(entry);
    }
};

// The soft-key bar of the program's main screens, in short.
inline softKeyBar testBar() {
    auto item = [](const char* text, int id) { return menuItem{text, id, false, {}}; };
    softKeyBar bar;
    bar.leftText = "PLAY";
    bar.leftCommand = 40000;
    bar.rightText = "МЕНЮ";
    bar.rightMenu.items = {
        item("Выход", 40003),
        menuItem::separator(),
        item("Сохранить файл", 32780),
        {"Инструменты", 0, false, {item("Анализатор спектра", 40004), item("Очистка памяти", 40019)}},
        {"Настройки",
         0,
         false,
         {{"Частота", 0, false, {item("11025", 32795), item("22050", 32796), item("44100", 32797)}},
          {"Скин", 0, false, {item("Standart", 32798), item("White", 32799)}}}},
    };
    return bar;
}

inline int countColour(const bitmap& b, colour c, const rect& area) {
    int n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += b.pixel(x, y) == c;
    return n;
}

// The open soft-key menu's box in the picture, found from its black frame: the menu whose
// bottom-right corner is at (right - 1, bottom - 1), over a client area painted in another colour.
inline rect menuBoxInPicture(const bitmap& b, int32_t right, int32_t bottom) {
    int32_t left = right - 1, top = bottom - 1;
    while (left > 0 && b.pixel(left - 1, bottom - 1) == black)
        --left;
    while (top > 0 && b.pixel(right - 1, top - 1) == black)
        --top;
    return {left, top, right, bottom};
}

// The rightmost column of the band with a pixel of another colour than the background, or -1.
inline int32_t rightmostInk(const bitmap& b, colour background, const rect& band) {
    for (int32_t x = band.right - 1; x >= band.left; --x)
        for (int32_t y = band.top; y < band.bottom; ++y)
            if (b.pixel(x, y) != background)
                return x;
    return -1;
}

} // namespace windowTesting

#pragma once
// Pop-ups drawn by the program over the current screen: a menu of text items and the progress
// window of a rendering. At most one is open; currentPopup names it. The screen draws it last and
// hands it the next tap, then deletes it.

#include "platform/deviceContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class menuOwner;

class activeWindow {
public:
    // Becomes the open pop-up.
    activeWindow();
    virtual ~activeWindow();
    activeWindow(const activeWindow&) = delete;
    activeWindow& operator=(const activeWindow&) = delete;

    virtual void paint(deviceContext& dc) = 0;
    // True when the pop-up took the tap.
    virtual bool tap(int32_t x, int32_t y) = 0;

    // Shows a new text at once: stores it, repaints and dispatches pending messages.
    void setText(const std::string& utf8);

    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::optional<std::string> text;
};

// Items separated by line feeds; the chosen index goes to the owner. Opens with its top-left at
// (x, y) and moves to stay on the screen.
class menuWindow : public activeWindow {
public:
    // The items text is borrowed: it must outlive the menu.
    menuWindow(const char* items, int32_t x, int32_t y, menuOwner* owner);

    void paint(deviceContext& dc) override;
    bool tap(int32_t x, int32_t y) override;

    const char* items;
    int32_t itemCount;
    menuOwner* owner;
    std::shared_ptr<font> menuFont;
};

class progressWindow : public activeWindow {
public:
    // Centred on the current screen.
    progressWindow();
    ~progressWindow() override;

    void paint(deviceContext& dc) override;
    // Any tap closes it (the screen deletes it), which cancels the rendering.
    bool tap(int32_t, int32_t) override { return true; }

    std::shared_ptr<font> progressFont;

    // The progress window alive now, if any.
    static progressWindow* live;
};

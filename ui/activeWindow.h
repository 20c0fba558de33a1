#pragma once
// Pop-ups drawn by the program over a screen: a menu of text items and the progress window of a
// rendering. The screen they open on owns them, draws them last and hands them the next tap,
// then closes them.

#include "platform/deviceContext.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class menuOwner;
class screen;

class activeWindow {
public:
    // Opens nothing yet: the caller hands it to the screen's openPopup.
    explicit activeWindow(screen& on) : on(on) {}
    virtual ~activeWindow() = default;
    activeWindow(const activeWindow&) = delete;
    activeWindow& operator=(const activeWindow&) = delete;

    virtual void paint(deviceContext& dc) = 0;
    // True when the pop-up took the tap.
    virtual bool tap(int32_t x, int32_t y) = 0;
    // The pointer is at (x, y) with no button held; true when the pop-up's look changed.
    virtual bool hover(int32_t, int32_t) { return false; }
    // The progress window of a rendering, which a tap may close even while the rendering runs.
    virtual bool isProgress() const { return false; }

    // Shows a new text at once: stores it, repaints and dispatches pending messages.
    void setText(const std::string& utf8);

    screen& on;
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::optional<std::string> text;
};

// The lit item of a pop-up menu, as the soft-key menu lights its own.
inline constexpr colour menuHoverColour = rgb(16, 52, 128);

// A menu's items, one a line, with their shortcuts at the right; the chosen item's command goes to
// the owner. Opens with its top-left at (x, y) and moves to stay on the screen.
class menuWindow : public activeWindow {
public:
    menuWindow(screen& on, menu items, int32_t x, int32_t y, menuOwner* owner);

    void paint(deviceContext& dc) override;
    bool tap(int32_t x, int32_t y) override;
    bool hover(int32_t x, int32_t y) override;
    // The item at (x, y), or -1.
    int32_t itemAt(int32_t x, int32_t y) const;

    menu items;
    int32_t itemCount;
    int32_t hovered = -1; // the item under the pointer, shown lit
    menuOwner* owner;
    std::shared_ptr<font> menuFont;
};

class progressWindow : public activeWindow {
public:
    // Centred on the screen.
    explicit progressWindow(screen& on);

    void paint(deviceContext& dc) override;
    // Any tap closes it (the screen deletes it), which cancels the rendering.
    bool tap(int32_t, int32_t) override { return true; }
    bool isProgress() const override { return true; }

    std::shared_ptr<font> progressFont;
};

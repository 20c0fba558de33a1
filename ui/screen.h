#pragma once
// What fills the main window: a screen draws the whole client area on every paint and takes the
// window's stylus and key events. Also the small interfaces that menus and edit boxes report to,
// and the off-screen drawing that keeps lines from flickering.

#include "platform/deviceContext.h"
#include "ui/uiContext.h"

#include <cstdint>
#include <memory>

class activeWindow;
class skin;

class eventReceiver {
public:
    virtual ~eventReceiver() = default;
    virtual void paint(deviceContext& dc, int32_t width, int32_t height) = 0;
    virtual void tap(uint16_t x, uint16_t y) = 0;
    virtual void move(uint16_t, uint16_t) {}
    virtual void key(int) {}
    // The mouse wheel turned by notches (away from the user: above 0).
    virtual void wheel(int32_t) {}
};

// What a screen is, for the program that shows it: the project editor repeats held taps, the
// spectrum analyser keeps most keys for itself.
enum class screenKind { other, projectEditor, analyser };

// A screen owns the pop-up open on it: at most one, drawn last, handed the next tap.
class screen : public eventReceiver {
public:
    // Builds the skin of the context's skin setting.
    explicit screen(uiContext& ui);
    ~screen() override;
    screen(const screen&) = delete;
    screen& operator=(const screen&) = delete;

    virtual screenKind kind() const { return screenKind::other; }
    // The width lines and pop-ups may use; the list screen leaves out its scroll bar.
    virtual uint16_t usableWidth() const { return width; }

    // Replaces the open pop-up (closing it, if any) by this one. Opened while the open pop-up takes
    // a tap, it replaces that one once the tap has returned.
    void openPopup(std::unique_ptr<activeWindow> popup);
    void closePopup();
    // Hands a tap to the open pop-up and closes it afterwards, repainting.
    void tapPopup(int32_t x, int32_t y);
    activeWindow* currentPopup() const { return popup.get(); }
    // The pointer moved over the screen with no button held: the open pop-up may show what lies
    // under it.
    void hover(int32_t x, int32_t y);

    uiContext& ui;
    std::unique_ptr<skin> activeSkin;
    uint16_t width = 0;  // of the last paint
    uint16_t height = 0; // of the last paint

private:
    std::unique_ptr<activeWindow> popup;
    std::unique_ptr<activeWindow> openedDuringTap;
    bool tappingPopup = false;
};

class menuOwner {
public:
    virtual ~menuOwner() = default;
    // The command of the item the user chose.
    virtual void menuCommandChosen(int command) = 0;
};

class editOwner {
public:
    virtual ~editOwner() = default;
    // Takes the edit box's text, closes the box, tells the context the edit closed and stores
    // the value.
    virtual void endEdit() = 0;
    // Closes the edit box and tells the context the edit closed, leaving the value as it was.
    virtual void cancelEdit() = 0;
};

// What a buffer holds when its drawing begins: the window's background, or whatever the last
// drawing left, for a drawer that paints every pixel anyway.
enum class bufferStart { background, asLeft };

// Drawing into an off-screen picture that is then copied to its place in one block.
class bufferedDrawing {
public:
    // A memory context of width x height pixels with the transparent background mode; one pair
    // at a time.
    deviceContext& beginBuffer(deviceContext& target, int32_t width, int32_t height,
                               bufferStart start = bufferStart::background);
    // Copies the whole buffer to (x, y) of the target.
    void flushBuffer(int32_t x, int32_t y);

    uint16_t bufferWidth = 0;
    uint16_t bufferHeight = 0;
    deviceContext* targetDc = nullptr;

private:
    std::unique_ptr<deviceContext> memoryDc; // kept between pairs of the same size
};

// The fine grey stripes that fill what nothing else covers.
brush backgroundBrush();

#pragma once
// The main window: the pocket computer's screen on the desktop. A top strip with the program
// title, the client area that the application paints, and the soft-key bar at the bottom ("PLAY"
// on the left, "МЕНЮ" on the right opening its menu upwards). Two backends share this interface:
// a real one on SDL2 and a headless one for tests and the command line. SDL never shows here.

#include "base/texts.h"
#include "platform/deviceContext.h"
#include "platform/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Virtual-key codes as the screens receive them.
enum virtualKey : int {
    keyBackspace = 8,
    keyTab = 9,
    keyReturn = 13,
    keyAlt = 18, // pressed and released alone
    keyEscape = 27,
    keySpace = 32,
    keyPageUp = 33,
    keyPageDown = 34,
    keyEnd = 35,
    keyHome = 36,
    keyLeft = 37,
    keyUp = 38,
    keyRight = 39,
    keyDown = 40,
    keyPrint = 42,
    keyDelete = 46,
    keyDigit0 = 48, // keyDigit0 + n for the digit n
    keyA = 65,      // keyA + n for the letter n, to keyZ; sent only with Ctrl (typing arrives as text)
    keyZ = 90,
    keyF1 = 112,
    keyF10 = 121,
};

// Held modifiers, OR'ed into the key code; a key without them keeps its plain code.
inline constexpr int keyCtrl = 0x10000;
inline constexpr int keyShift = 0x20000;
inline constexpr int keyModifiers = keyCtrl | keyShift;

inline constexpr int keyWithoutModifiers(int code) {
    return code & ~keyModifiers;
}

// The key code of Ctrl with a letter, as keyDown receives it.
inline constexpr int ctrlKey(char letter) {
    return keyCtrl | (keyA + (letter - 'A'));
}

// One item of a menu, as data: what it says, the command it sends, its mark, the submenu it opens
// and the desktop key that does the same, shown at the item's right.
struct menuItem {
    std::string text; // empty with command 0 and no submenu: a separator
    int command = 0;  // sent when chosen
    bool radioMark = false;
    std::vector<menuItem> submenu;
    int shortcut = 0; // a key code as keyDown receives it; 0 for none

    bool isSeparator() const { return text.empty() && command == 0 && submenu.empty(); }
    static menuItem separator() { return {}; }
    static menuItem entry(std::string text, int command, int shortcut = 0) {
        return {std::move(text), command, false, {}, shortcut};
    }
    static menuItem submenuOf(std::string text, std::vector<menuItem> items) {
        return {std::move(text), 0, false, std::move(items), 0};
    }
};

struct menu {
    std::vector<menuItem> items;
    // The item of a command anywhere in the tree, or nullptr.
    menuItem* find(int command);
    const menuItem* find(int command) const;
};

// Marks the item of checkedCommand among the items of firstCommand to lastCommand and unmarks the
// others, as a menu's radio group.
void checkRadioItem(menu& m, int firstCommand, int lastCommand, int checkedCommand);

// A key as desktop menus name it: "Ctrl+Shift+S", "F1", "Up", "3"; empty for 0.
std::string shortcutText(int key);

struct softKeyBar {
    std::string leftText;
    int leftCommand = 0;
    std::string rightText;
    menu rightMenu; // opens upwards from the right key
};

// The mouse pointer over the window: the arrow, or the desktop's busy pointer while the window
// takes no input (busy) or takes only a tap that cancels the work (busyArrow).
enum class pointerShape { arrow, busy, busyArrow };

enum class boxIcon { error, warning, information };
enum class boxButtons { ok, yesNo, yesNoCancel };
enum class boxAnswer { ok, yes, no, cancel };

// What the application does with the window's events: its window procedure.
class windowEvents {
public:
    virtual ~windowEvents() = default;
    // The whole client area is to be drawn. The context comes with the light-grey brush, the
    // black pen, the transparent background mode and the default font selected.
    virtual void paint(deviceContext& dc, int32_t width, int32_t height) = 0;
    virtual void stylusDown(int32_t, int32_t) {}
    virtual void stylusMove(int32_t, int32_t) {}
    virtual void stylusUp(int32_t, int32_t) {}
    virtual void keyDown(int) {} // a virtualKey, with keyCtrl and keyShift OR'ed in while held
    // The wheel turned by notches (> 0 away from the user: scroll up) with the pointer at x, y
    // (client coordinates, held inside the client area); never while a menu, box or dialog is open.
    virtual void wheel(int32_t, int32_t, int32_t) {}
    // The pointer moved over the client area with no button held and nothing open over the window.
    virtual void pointerMove(int32_t, int32_t) {}
    virtual void timer(int) {}
    virtual void focusLost() {}
    virtual void command(int) {}
    // A menu of the soft-key bar is about to open: the place to set its radio marks.
    virtual void menuOpening(menu&) {}
    // The user asked to close the window; the default closes it.
    virtual bool closeRequested() { return true; }
    // The window is going away (after closeRequested agreed, or close()).
    virtual void destroyed() {}
};

// A one-line text field placed over the client area, for in-place entry. It draws itself after
// the application's paint and takes the keyboard while it has the focus.
class editBox {
public:
    virtual ~editBox() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& utf8) = 0;
    virtual void selectAll() = 0;
    virtual void focus() = 0;
    virtual rect bounds() const = 0;
};

// Something shown over the window until it ends, with a nested event loop: message boxes and
// the program's dialogs.
class modalDialog {
public:
    virtual ~modalDialog() = default;
    virtual void paint(deviceContext& dc, int32_t width, int32_t height) = 0;
    virtual void stylusDown(int32_t, int32_t) {}
    virtual void stylusMove(int32_t, int32_t) {} // while pressed since a stylusDown
    virtual void stylusUp(int32_t, int32_t) {}
    virtual void keyDown(int) {}
    virtual void textInput(const std::string&) {}
    // Set to end the dialog; runModal returns result.
    bool finished = false;
    int result = 0;
};

struct windowConfig {
    int32_t screenWidth = 480; // the pocket computer's screen, bars included
    int32_t screenHeight = 640;
    // Each screen pixel shown as zoom x zoom desktop pixels at first; 0: the largest that fits the
    // desktop. The real window may then be resized; the picture keeps whole factors.
    int32_t zoom = 1;
    std::string title = textOf(textId::programTitle);
};

class window {
public:
    virtual ~window() = default;

    static std::unique_ptr<window> createReal(const windowConfig& config, windowEvents& events);
    static std::unique_ptr<window> createHeadless(const windowConfig& config, windowEvents& events);

    // The client area: the screen without the title strip and the soft-key bar (240 x 268 for a
    // 240 x 320 screen, 480 x 536 for 480 x 640).
    virtual int32_t clientWidth() const = 0;
    virtual int32_t clientHeight() const = 0;
    // Top of the client area on the screen (the title strip's height).
    virtual int32_t clientTop() const = 0;

    // Asks for a paint of the whole client area; requests coalesce and the paint comes after the
    // input already waiting.
    virtual void invalidate() = 0;
    virtual void setTimer(int id, uint32_t milliseconds) = 0;
    virtual void killTimer(int id) = 0;
    // Dispatches every pending event (paint included) and returns; may be called from a handler.
    virtual void pumpMessages() = 0;
    // The event loop; returns the code given to postQuit.
    virtual int run() = 0;
    virtual void postQuit(int code) = 0;
    // Closes the window as the user would: closeRequested, then destroyed and quit.
    virtual void close() = 0;
    virtual void bringToFront() = 0;
    // Turns the picture by 90 degrees (the display rotation of the spectrum screen).
    virtual void setRotated(bool rotated) = 0;
    // The desktop window's title (the picture's own title strip keeps the program's name).
    virtual void setTitle(const std::string& title) = 0;
    virtual const std::string& title() const = 0;
    // Opens the right soft key's menu as a tap on the key would (nothing while a menu, box or
    // dialog is open).
    virtual void openSoftKeyMenu() = 0;
    // A message box or a dialog is open, its loop running beneath the current event.
    virtual bool modalOpen() const = 0;
    // The pointer shown over the window until set again.
    virtual void setPointerShape(pointerShape shape) = 0;
    virtual pointerShape currentPointerShape() const = 0;

    // The window's context outside a paint: what is drawn into it shows at once on
    // endDirectDrawing.
    virtual deviceContext& beginDirectDrawing() = 0;
    virtual void endDirectDrawing() = 0;

    virtual void setSoftKeyBar(const softKeyBar& bar) = 0;
    virtual const softKeyBar& currentSoftKeyBar() const = 0;

    virtual boxAnswer messageBox(const std::string& text, const std::string& caption, boxIcon icon,
                                 boxButtons buttons, bool foreground) = 0;
    virtual std::unique_ptr<editBox> createEditBox(const rect& bounds, std::shared_ptr<font> f,
                                                   const std::string& text) = 0;
    virtual int runModal(modalDialog& dialog) = 0;
};

// Shows a pointer for as long as it lives, then the one shown before.
class pointerShown {
public:
    pointerShown(window& w, pointerShape shape) : w(w), before(w.currentPointerShape()) {
        w.setPointerShape(shape);
    }
    ~pointerShown() { w.setPointerShape(before); }
    pointerShown(const pointerShown&) = delete;
    pointerShown& operator=(const pointerShown&) = delete;

private:
    window& w;
    pointerShape before;
};

// The headless backend's extra controls: what tests use to act as the user and to look.
class headlessWindow : public window {
public:
    // Input, queued as the user would produce it; dispatched by pumpMessages or run.
    virtual void injectStylusDown(int32_t x, int32_t y) = 0; // client coordinates
    virtual void injectStylusMove(int32_t x, int32_t y) = 0;
    virtual void injectStylusUp(int32_t x, int32_t y) = 0;
    virtual void injectKey(int key) = 0;                                 // with keyCtrl and keyShift as held
    virtual void injectWheel(int32_t x, int32_t y, int32_t notches) = 0; // client coordinates
    virtual void injectPointerMove(int32_t x, int32_t y) = 0;            // no button held
    virtual void injectText(const std::string& utf8) = 0;
    virtual void injectFocusLoss() = 0;
    // A tap on a soft key (the right one opens its menu; choose with chooseMenuCommand).
    virtual void pressLeftSoftKey() = 0;
    // Chooses a command of the right soft key's menu as the user would (menuOpening runs for
    // every menu on the way).
    virtual void chooseMenuCommand(int command) = 0;
    // Moves the clock; timers due meanwhile fire in order.
    virtual void advanceTime(uint32_t milliseconds) = 0;
    virtual uint64_t now() const = 0;

    // The whole screen as last presented (title strip, client area, soft-key bar).
    virtual const bitmap& screenPicture() const = 0;
    virtual int paintCount() const = 0;

    // Message boxes: every one shown is recorded; Yes/No and Yes/No/Cancel boxes take the next
    // scripted answer (No when none is left).
    struct shownBox {
        std::string text, caption;
        boxIcon icon;
        boxButtons buttons;
        bool foreground;
        int paintsBefore;     // the window's paints before the box: 0 is a box over a blank window
        pointerShape pointer; // the pointer over the box
    };
    virtual const std::vector<shownBox>& shownBoxes() const = 0;
    // Every shape the pointer took, in order: work that never paints shows its pointer here.
    virtual const std::vector<pointerShape>& pointerChanges() const = 0;
    virtual void scriptAnswer(boxAnswer answer) = 0;
    // Modal dialogs: called with each dialog when it starts; the script acts on it (through
    // injected input or its own members) and must finish it.
    virtual void scriptDialogs(std::function<void(modalDialog&)> script) = 0;
    // The open edit box with the focus, or nullptr.
    virtual editBox* focusedEditBox() = 0;
};

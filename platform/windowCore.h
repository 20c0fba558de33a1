#pragma once
// The parts of the main window that the SDL and the headless backends share: the input queue and
// its dispatch, timers, the screen layout (title strip, client area, soft-key bar), and everything
// the platform draws itself over the application's picture: the bars, the soft-key menus, message
// boxes and edit boxes. A backend supplies the clock, the system's input, the presentation of the
// finished picture and, for the real one, blocking waits and nested loops.

#include "platform/window.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What differs between the backends.
class windowBackend {
public:
    virtual ~windowBackend() = default;
    // Milliseconds on the backend's clock (the real one, or the headless virtual one).
    virtual uint64_t clockNow() const = 0;
    // Moves the system's waiting input into the window's queue without blocking.
    virtual void collectInput() = 0;
    // Blocks until input arrives, a paint is requested or the timeout passes (never for headless).
    virtual void waitForInput(uint32_t timeoutMilliseconds) = 0;
    // Shows the composed screen picture.
    virtual void show(const bitmap& screen) = 0;
    virtual void raise() = 0;
    // The screen turned: the picture is now width x height.
    virtual void screenSizeChanged(int32_t width, int32_t height) = 0;
    // Ends a waitForInput from any thread (a paint was requested).
    virtual void wake() = 0;
    // The desktop window's title changed.
    virtual void titleChanged(const std::string&) {}
    // The pointer over the window is to take this shape.
    virtual void pointerChanged(pointerShape) {}
};

// Input in screen coordinates, as queued by the backends.
struct inputEvent {
    enum class kind {
        stylusDown,
        stylusMove,
        stylusUp,
        key,
        text,
        focusLoss,
        close,
        command,
        wheel,
        pointerMove
    };
    kind type = kind::key;
    int32_t x = 0, y = 0;
    int key = 0; // the key code, the command or the wheel's notches
    std::string text;
};

class editBoxImpl;
struct openMenu;
struct openBox;

class windowCore {
public:
    // nestedLoops: menus, message boxes and dialogs run their own event loop until they end (the
    // real window); without, menus stay open across calls and boxes are answered by the backend.
    windowCore(const windowConfig& config, windowEvents& events, windowBackend& backend, bool nestedLoops);
    ~windowCore();
    windowCore(const windowCore&) = delete;
    windowCore& operator=(const windowCore&) = delete;

    // The first picture and the first paint request, once the backend is ready.
    void start();

    int32_t screenWidth() const;
    int32_t screenHeight() const;
    int32_t clientWidth() const { return screenWidth(); }
    int32_t clientHeight() const;
    int32_t clientTop() const { return barHeight; }
    rect clientRect() const;
    rect softKeyRect() const;
    rect leftKeyRect() const;
    rect rightKeyRect() const;

    void invalidate(); // from any thread
    void setTimer(int id, uint32_t milliseconds);
    void killTimer(int id);
    // The time of the next timer, or UINT64_MAX when none runs.
    uint64_t nextTimerDue() const;
    // Milliseconds from now until then, UINT32_MAX when none runs.
    uint32_t timeUntilNextTimer() const;
    void pumpMessages() { pump(nullptr); }
    // Dispatches pending input, due timers and the paint; stops early once stop() holds.
    void pump(const std::function<bool()>& stop);
    // Waits and pumps until done() holds, the window is gone or quit was posted.
    void modalLoop(const std::function<bool()>& done);
    int run();
    void postQuit(int code);
    void close();
    bool alive() const { return living; }
    void setRotated(bool rotated);
    void setTitle(const std::string& title);
    const std::string& title() const { return desktopTitle; }
    // The right soft key's menu, as a tap opens it; nothing while anything is open over the window.
    void openSoftKeyMenu();

    deviceContext& beginDirectDrawing();
    void endDirectDrawing();

    void setSoftKeyBar(const softKeyBar& bar);
    const softKeyBar& currentSoftKeyBar() const { return bar; }

    // A message box with its own loop until a button is chosen.
    boxAnswer modalMessageBox(const std::string& text, const std::string& caption, boxIcon icon,
                              boxButtons buttons, bool foreground);
    std::unique_ptr<editBox> createEditBox(const rect& bounds, std::shared_ptr<font> f,
                                           const std::string& text);
    // Runs a dialog in a nested loop until it finishes.
    int modalDialogLoop(modalDialog& dialog);
    // The headless way: the script acts, then the input it queued is dispatched; a dialog that is
    // still running then is ended with 0. Returns the result and whether the script ended it.
    int scriptedDialog(modalDialog& dialog, const std::function<void(modalDialog&)>& script,
                       bool& endedByScript);

    void queueInput(inputEvent event);
    // Opens the soft-key menu and the submenus on the way to the command and chooses it.
    void chooseMenuCommand(int command);
    int openMenuCount() const;
    bool modalOpen() const { return activeBox() || activeDialog(); }
    void setPointerShape(pointerShape shape);
    pointerShape currentPointerShape() const { return pointer; }
    void bringToFront() { backend.raise(); }

    // Draws the box over the window once and takes it away again, as a box is seen before it is
    // answered: for the headless window, which answers boxes from its script.
    void presentBoxOnce(const std::string& text, const std::string& caption, boxIcon icon,
                        boxButtons buttons);
    // Every context the window draws with tells the watcher of its texts; nullptr stops that.
    void watchTexts(textWatcher* watcher) { textsWatched = watcher; }

    const bitmap& picture() const { return screenBitmap; }
    int paintCount() const { return paints; }
    editBox* focusedEditBox();

    // Called by the edit boxes.
    void editBoxGone(editBoxImpl* box);
    void editBoxFocused(editBoxImpl* box);
    void requestPresent() { presentPending = true; }

private:
    struct timerEntry {
        int id;
        uint32_t interval;
        uint64_t due;
        uint64_t order;
    };
    struct dialogLevel {
        modalDialog* dialog;
        uint64_t firstEditSerial; // edit boxes made before the dialog lie under it
    };
    enum class pressTarget { none, client, leftKey, rightKey, editBox, menu, box, dialog };

    int32_t px(double n) const; // a size of the platform's drawing, scaled to the screen
    void layout();
    void route(const inputEvent& event);
    void routeNormal(const inputEvent& event);
    void routeDialog(modalDialog& dialog, const inputEvent& event);
    void routeMenu(const inputEvent& event);
    void routeBox(openBox& box, const inputEvent& event);
    void routePointer(const inputEvent& event);
    bool editBoxTakes(const inputEvent& event);
    editBoxImpl* editBoxAt(int32_t x, int32_t y) const;
    bool editBoxVisible(const editBoxImpl* box) const;
    modalDialog* activeDialog() const;
    openBox* activeBox() const;
    point toClient(int32_t x, int32_t y) const;
    bool fireDueTimer(uint64_t moment);
    void paintNow();
    void present();
    void compose();
    void destroy();
    void prepareContext(deviceContext& dc) const;
    // Gives the box its words (the window's title where the caption is empty) and lays it out.
    void layoutBox(openBox& box, const std::string& text, const std::string& caption, boxIcon icon,
                   boxButtons buttons);
    int dialogEnded(modalDialog& dialog);
    // Edit boxes, message boxes and dialogs take the keyboard from the window itself.
    void takeFocusFromWindow();
    void giveFocusBack();
    void modalStarts();

    void openRightMenu();
    void openSubmenu(size_t level, size_t item);
    void closeMenus();
    void chooseMenuItem(size_t level, size_t item);
    void placeMenu(openMenu& m, const rect* parentBox, const rect* parentItem);
    void menuKey(int key);

    windowConfig config;
    std::string desktopTitle;
    windowEvents& events;
    windowBackend& backend;
    bool nestedLoops;

    int32_t barHeight = 26;
    double scale = 1.0; // sizes of the platform's own drawing, 1 on a 320-high screen
    bool turned = false;
    bool living = true;
    bool destroying = false; // destroy() is running or has run
    bool quit = false;
    int quitCode = 0;
    int paints = 0;
    bool presentPending = false;
    pointerShape pointer = pointerShape::arrow;
    std::atomic<bool> paintPending{false};

    bitmap screenBitmap;
    bitmap clientBitmap;
    std::unique_ptr<deviceContext> directContext;

    std::deque<inputEvent> queue;
    std::vector<timerEntry> timers;
    uint64_t timerOrder = 0;

    softKeyBar bar;
    uint64_t barGeneration = 0;
    std::vector<std::unique_ptr<openMenu>> menus;
    std::vector<openBox*> boxes;
    std::vector<dialogLevel> dialogs;
    std::vector<editBoxImpl*> editBoxes;
    editBoxImpl* focused = nullptr;
    bool mainHasFocus = true;
    uint64_t nextEditSerial = 1;

    pressTarget press = pressTarget::none;
    bool keyPressed = false; // the soft key under a press is shown pressed while the stylus stays on it
    editBoxImpl* pressedEditBox = nullptr;

    std::shared_ptr<font> defaultFont, barFont, menuFont, boxFont, boxCaptionFont;
    textWatcher* textsWatched = nullptr;
};

// Both backends' window: every call of the interface goes to the shared core.
template <class base> class windowOnCore : public base {
public:
    windowOnCore(const windowConfig& config, windowEvents& events, windowBackend& backend, bool nestedLoops)
        : core(config, events, backend, nestedLoops) {}

    int32_t clientWidth() const override { return core.clientWidth(); }
    int32_t clientHeight() const override { return core.clientHeight(); }
    int32_t clientTop() const override { return core.clientTop(); }
    void invalidate() override { core.invalidate(); }
    void setTimer(int id, uint32_t milliseconds) override { core.setTimer(id, milliseconds); }
    void killTimer(int id) override { core.killTimer(id); }
    void pumpMessages() override { core.pumpMessages(); }
    int run() override { return core.run(); }
    void postQuit(int code) override { core.postQuit(code); }
    void close() override { core.close(); }
    void bringToFront() override { core.bringToFront(); }
    void setRotated(bool rotated) override { core.setRotated(rotated); }
    void setTitle(const std::string& title) override { core.setTitle(title); }
    const std::string& title() const override { return core.title(); }
    void openSoftKeyMenu() override { core.openSoftKeyMenu(); }
    bool modalOpen() const override { return core.modalOpen(); }
    void setPointerShape(pointerShape shape) override { core.setPointerShape(shape); }
    pointerShape currentPointerShape() const override { return core.currentPointerShape(); }
    deviceContext& beginDirectDrawing() override { return core.beginDirectDrawing(); }
    void endDirectDrawing() override { core.endDirectDrawing(); }
    void setSoftKeyBar(const softKeyBar& bar) override { core.setSoftKeyBar(bar); }
    const softKeyBar& currentSoftKeyBar() const override { return core.currentSoftKeyBar(); }
    std::unique_ptr<editBox> createEditBox(const rect& bounds, std::shared_ptr<font> f,
                                           const std::string& text) override {
        return core.createEditBox(bounds, std::move(f), text);
    }

    windowCore core;
};

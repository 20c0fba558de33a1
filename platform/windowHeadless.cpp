// The headless window: the same core as the real one, driven by a test or the command line. Input
// is injected into the queue, time is a virtual clock that only advanceTime moves, message boxes
// are recorded and answered from a script, and dialogs are handed to a script.

#include "platform/windowHeadless.h"

#include "platform/windowCore.h"

#include <cstdio>
#include <deque>

namespace {

// One object plays both sides: it is the backend that the core calls and the window that a test
// drives. Injected input is only queued and takes effect at the next pump, be it from
// pumpMessages, advanceTime or pressLeftSoftKey. Waiting, waking and showing do nothing here, so
// results are read from the recorded lists, the counters and the core's picture. The free
// functions at the end reach the state that the interface does not offer.
class headlessWindowImpl final : private windowBackend, public windowOnCore<headlessWindow> {
public:
    headlessWindowImpl(const windowConfig& config, windowEvents& events)
        : windowOnCore<headlessWindow>(config, events, *this, false) {
        // Started in the body, when all members exist, because start already calls back into this
        // object as the backend.
        core.start();
    }

    boxAnswer messageBox(const std::string& text, const std::string& caption, boxIcon icon,
                         boxButtons buttons, bool foreground) override {
        if (foreground)
            raise();
        // Recorded before any answer is chosen, with the number of paints and the pointer shape at
        // that moment.
        shown.push_back(
            {text, caption, icon, buttons, foreground, core.paintCount(), core.currentPointerShape()});
        if (drawingBoxes)
            core.presentBoxOnce(text, caption, icon, buttons);
        // A box with only an OK button takes no scripted answer, so the next one is kept for a
        // later box. When the script has run out, the answer is no.
        if (buttons == boxButtons::ok)
            return boxAnswer::ok;
        if (answers.empty())
            return boxAnswer::no;
        boxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The core reports only real changes, so setting the same shape twice adds one entry.
    void pointerChanged(pointerShape shape) override { pointers.push_back(shape); }

    int runModal(modalDialog& dialog) override {
        bool endedByScript = false;
        int result = core.scriptedDialog(dialog, script, endedByScript);
        // The core has ended the dialog with 0 by now; the count lets a test notice it.
        if (!endedByScript) {
            ++unfinished;
            std::fprintf(stderr,
                         "headless window: a dialog was still running after its script; ended with 0\n");
        }
        return result;
    }

    void injectStylusDown(int32_t x, int32_t y) override { inject(inputEvent::kind::stylusDown, x, y); }
    void injectStylusMove(int32_t x, int32_t y) override { inject(inputEvent::kind::stylusMove, x, y); }
    void injectStylusUp(int32_t x, int32_t y) override { inject(inputEvent::kind::stylusUp, x, y); }
    void injectKey(int key) override { core.queueInput({inputEvent::kind::key, 0, 0, key, {}}); }
    void injectWheel(int32_t x, int32_t y, int32_t notches) override {
        // Queued directly because inject has no place for the notches; y is shifted by the title
        // strip in the same way.
        core.queueInput({inputEvent::kind::wheel, x, y + core.clientTop(), notches, {}});
    }
    void injectPointerMove(int32_t x, int32_t y) override { inject(inputEvent::kind::pointerMove, x, y); }
    void injectText(const std::string& utf8) override {
        core.queueInput({inputEvent::kind::text, 0, 0, 0, utf8});
    }
    void injectFocusLoss() override { core.queueInput({inputEvent::kind::focusLoss, 0, 0, 0, {}}); }

    // A tap in the middle of the left key, dispatched at once with whatever was queued before it.
    void pressLeftSoftKey() override {
        // The key's rectangle is already in screen coordinates, so inject, which adds the title
        // strip, is not used. On a 240 x 320 screen the tap lands at 60, 307.
        rect key = core.leftKeyRect();
        int32_t x = (key.left + key.right) / 2, y = (key.top + key.bottom) / 2;
        core.queueInput({inputEvent::kind::stylusDown, x, y, 0, {}});
        core.queueInput({inputEvent::kind::stylusUp, x, y, 0, {}});
        core.pumpMessages();
    }

    void chooseMenuCommand(int command) override { core.chooseMenuCommand(command); }

    // Timers fire at their due times in order; input they cause is dispatched before the next one.
    void advanceTime(uint32_t milliseconds) override {
        // With the clock at 0 and a 30 ms timer, advancing by 100 fires it at 30, 60 and 90 and
        // leaves the clock at 100.
        uint64_t target = clock + milliseconds;
        // Input and timers that are already due are handled at the old time first.
        core.pumpMessages();
        while (core.alive()) {
            uint64_t next = core.nextTimerDue();
            // A timer due exactly at the target still fires, and with no timer left the next due
            // time is UINT64_MAX, which ends the loop.
            if (next > target)
                break;
            // The clock does not step back for a timer that is overdue.
            clock = std::max(clock, next);
            core.pumpMessages();
        }
        clock = target;
        core.pumpMessages();
    }
    uint64_t now() const override { return clock; }

    const bitmap& screenPicture() const override { return core.picture(); }
    int paintCount() const override { return core.paintCount(); }
    const std::vector<shownBox>& shownBoxes() const override { return shown; }
    const std::vector<pointerShape>& pointerChanges() const override { return pointers; }
    void scriptAnswer(boxAnswer answer) override { answers.push_back(answer); }
    void scriptDialogs(std::function<void(modalDialog&)> s) override { script = std::move(s); }
    editBox* focusedEditBox() override { return core.focusedEditBox(); }

    int unfinished = 0;
    int raises = 0;
    bool drawingBoxes = false;

private:
    // Client coordinates from the test, screen coordinates in the queue.
    void inject(inputEvent::kind type, int32_t x, int32_t y) {
        core.queueInput({type, x, y + core.clientTop(), 0, {}});
    }

    uint64_t clockNow() const override { return clock; }
    void collectInput() override {}
    void waitForInput(uint32_t) override {}
    void show(const bitmap&) override {}
    // Counts foreground message boxes as well as calls of bringToFront.
    void raise() override { ++raises; }
    void screenSizeChanged(int32_t, int32_t) override {}
    void wake() override {}

    uint64_t clock = 0;
    std::vector<shownBox> shown;
    std::vector<pointerShape> pointers;
    std::deque<boxAnswer> answers;
    // Kept for every later dialog until it is replaced; when empty, a dialog gets only the input
    // already queued.
    std::function<void(modalDialog&)> script;
};

} // namespace

// The config is copied but the events are held by reference, so they must outlive the window.
std::unique_ptr<window> window::createHeadless(const windowConfig& config, windowEvents& events) {
    return std::make_unique<headlessWindowImpl>(config, events);
}

namespace {

// The headless window's own state behind its interface; nullptr for another window.
headlessWindowImpl* implOf(const headlessWindow& w) {
    // The cast removes const so that the queries and the setters below can share this function.
    return dynamic_cast<headlessWindowImpl*>(const_cast<headlessWindow*>(&w));
}

} // namespace

// For another kind of window the result is 0, the same as when every dialog was ended properly.
int headlessUnfinishedDialogs(const headlessWindow& w) {
    auto* impl = implOf(w);
    return impl ? impl->unfinished : 0;
}

int headlessRaiseCount(const headlessWindow& w) {
    auto* impl = implOf(w);
    return impl ? impl->raises : 0;
}

int headlessOpenMenus(const headlessWindow& w) {
    auto* impl = implOf(w);
    return impl ? impl->core.openMenuCount() : 0;
}

// The watcher is not owned and reaches the contexts prepared after this call, so it must live
// until it is replaced or set to nullptr.
void headlessWatchTexts(headlessWindow& w, textWatcher* watcher) {
    if (auto* impl = implOf(w))
        impl->core.watchTexts(watcher);
}

// Off at first, and it affects only boxes shown after the call; they are recorded either way.
void headlessDrawBoxes(headlessWindow& w, bool drawing) {
    if (auto* impl = implOf(w))
        impl->drawingBoxes = drawing;
}

// The main window's core, which both backends run on: the screen layout, the event loop with
// its timers and paint requests, the window's life, direct drawing and the dialogs' loops. The
// backends differ only in where input, time and the finished picture come from and go to; the
// menus, message boxes, edit boxes, input routing and composing live in windowMenus.cpp,
// windowMessageBox.cpp, windowEditBox.cpp, windowInput.cpp and windowCompose.cpp.

#include "platform/windowInternal.h"

#include <algorithm>
#include <cmath>

// Input, timers and paint requests meet in pump, which passes queued events to route, fires due
// timers and then paints, at most once per call. Drawing lands in clientBitmap, and present
// composes the screen picture and hands it to the backend. Two flags put work off: paintPending
// asks the application to draw again, while presentPending only has the screen composed again.
// modalLoop and run repeat pump until the window dies, a quit is posted or their own condition
// holds.
windowCore::windowCore(const windowConfig& configIn, windowEvents& events, windowBackend& backend,
                       bool nestedLoops)
    : config(configIn), desktopTitle(configIn.title), events(events), backend(backend),
      nestedLoops(nestedLoops) {
    config.screenWidth = std::max<int32_t>(config.screenWidth, 64);
    config.screenHeight = std::max<int32_t>(config.screenHeight, 64);
    config.zoom = std::clamp<int32_t>(config.zoom, 1, 16);
    // The bars are 26 pixels on a 320-pixel screen and grow with the screen's long side.
    int32_t longSide = std::max(config.screenWidth, config.screenHeight);
    // Adding 80 rounds to the nearest pixel: a long side of 640 gives (8320 + 80) / 160 = 52, and
    // one of 64 gives 5, which is raised to 8.
    barHeight = std::max(8, (longSide * 13 + 80) / 160);
    scale = longSide / 320.0;
    defaultFont = createFont({"Tahoma", 13, 400, fontEdges::crisp});
    barFont = createFont({"Tahoma", px(13), 700, fontEdges::smooth});
    menuFont = createFont({"Tahoma", px(13), 400, fontEdges::smooth});
    boxFont = menuFont;
    boxCaptionFont = barFont;
    layout();
}

windowCore::~windowCore() {
    // Edit boxes belong to whoever created them and may outlive the window, and their destructors
    // call their owner.
    for (editBoxImpl* box : editBoxes)
        box->detach();
}

int32_t windowCore::screenWidth() const {
    return turned ? config.screenHeight : config.screenWidth;
}
int32_t windowCore::screenHeight() const {
    return turned ? config.screenWidth : config.screenHeight;
}
int32_t windowCore::clientHeight() const {
    // On a 640 x 64 screen the two 52-pixel bars would leave -40, so the client area becomes
    // empty.
    return std::max(0, screenHeight() - 2 * barHeight);
}
rect windowCore::clientRect() const {
    return rect::at(0, barHeight, clientWidth(), clientHeight());
}
rect windowCore::softKeyRect() const {
    return {0, barHeight + clientHeight(), screenWidth(), screenHeight()};
}

rect windowCore::leftKeyRect() const {
    rect r = softKeyRect();
    // Both halves use the same midpoint, so at a width of 241 the left key ends and the right key
    // starts at 120.
    r.right = r.width() / 2;
    return r;
}

rect windowCore::rightKeyRect() const {
    rect r = softKeyRect();
    r.left = r.width() / 2;
    return r;
}

int32_t windowCore::px(double n) const {
    // At least one pixel, so that thin lines survive on small screens: at scale 0.2, px(1) would
    // round to 0.
    return int32_t(std::max(1L, std::lround(n * scale)));
}

void windowCore::layout() {
    screenBitmap.resize(screenWidth(), screenHeight());
    // The new bitmap starts black, so whoever changes the layout must also ask for a paint.
    clientBitmap = bitmap(clientWidth(), clientHeight(), black);
}

void windowCore::start() {
    present();
    invalidate();
}

// ---- timers, the loop, paint

void windowCore::invalidate() {
    // Only the request that sets the flag wakes the backend; later ones merge with it until pump
    // takes it.
    if (!paintPending.exchange(true))
        backend.wake();
}

void windowCore::setTimer(int id, uint32_t milliseconds) {
    // An id has one timer at a time, so setting it again restarts it with the new interval.
    killTimer(id);
    if (!living)
        return;
    // With an interval of 0 the timer would still be due after firing while the clock stands
    // still, and pump would not come to an end.
    uint32_t interval = std::max<uint32_t>(milliseconds, 1);
    timers.push_back({id, interval, backend.clockNow() + interval, ++timerOrder});
}

void windowCore::killTimer(int id) {
    std::erase_if(timers, [id](const timerEntry& t) { return t.id == id; });
}

uint64_t windowCore::nextTimerDue() const {
    uint64_t next = UINT64_MAX;
    for (auto& t : timers)
        next = std::min(next, t.due);
    return next;
}

uint32_t windowCore::timeUntilNextTimer() const {
    uint64_t next = nextTimerDue(), now = backend.clockNow();
    if (next == UINT64_MAX)
        return UINT32_MAX;
    // The cap is one below UINT32_MAX, which means that no timer runs.
    return next <= now ? 0 : uint32_t(std::min<uint64_t>(next - now, UINT32_MAX - 1));
}

bool windowCore::fireDueTimer(uint64_t moment) {
    timerEntry* due = nullptr;
    // The earliest due timer wins, and order settles ties in favour of the one set first.
    for (auto& t : timers)
        if (t.due <= moment && (!due || t.due < due->due || (t.due == due->due && t.order < due->order)))
            due = &t;
    if (!due)
        return false;
    // Rescheduled before the handler runs, so a nested pump does not fire it again; a timer fires
    // at most once per pump, as missed ticks of a slow handler coalesce.
    due->due = backend.clockNow() + due->interval;
    // The id is copied because the handler may set or kill timers, which moves the entries that
    // due points into.
    int id = due->id;
    events.timer(id);
    return true;
}

void windowCore::pump(const std::function<bool()>& stop) {
    backend.collectInput();
    // Read once, so timers that fall due while handlers run wait for the next pump.
    uint64_t moment = backend.clockNow();
    bool painted = false;
    while (living) {
        if (stop && stop())
            break;
        if (!queue.empty()) {
            // The event leaves the queue before it is routed, as its handler may pump again or
            // destroy the window, which clears the queue.
            inputEvent event = std::move(queue.front());
            queue.pop_front();
            route(event);
            continue;
        }
        if (fireDueTimer(moment))
            continue;
        // One paint per pump: a paint handler that asks for another gets it on the next pump.
        if (!painted && paintPending.exchange(false)) {
            painted = true;
            paintNow();
            continue;
        }
        break;
    }
    // Changes that need no paint, such as typing in an edit box, are shown here; a present during
    // the loop has already cleared the flag.
    if (presentPending && living)
        present();
}

void windowCore::modalLoop(const std::function<bool()>& done) {
    if (!nestedLoops) {
        pump(done);
        return;
    }
    while (living && !quit && !done()) {
        pump(done);
        // Checked again before blocking, or the loop could sleep although the pump has just met
        // its condition. A posted quit stays set, so the outer loops end too.
        if (!living || quit || done())
            break;
        backend.waitForInput(timeUntilNextTimer());
    }
}

int windowCore::run() {
    while (living && !quit) {
        pump(nullptr);
        if (!living || quit)
            break;
        if (!nestedLoops) {
            // Headless: nothing more can happen until the test acts again.
            if (queue.empty())
                break;
            continue;
        }
        backend.waitForInput(timeUntilNextTimer());
    }
    int code = quit ? quitCode : 0;
    quit = false; // taken, as the loop takes its quit message
    return code;
}

void windowCore::postQuit(int code) {
    quit = true;
    quitCode = code;
    backend.wake();
}

void windowCore::close() {
    if (!living || destroying)
        return;
    if (!events.closeRequested())
        return;
    destroy();
}

void windowCore::destroy() {
    if (destroying)
        return;
    // Set before the handler runs, so a close or destroy from inside it does nothing. living stays
    // true until it returns, so that pumping still works there.
    destroying = true;
    menus.clear();
    press = pressTarget::none;
    // The application says goodbye while the window still shows its boxes: it may ask to save.
    events.destroyed();
    living = false;
    timers.clear();
    queue.clear();
    // A quit code that was posted earlier or by the handler is kept.
    if (!quit)
        postQuit(0);
}

void windowCore::prepareContext(deviceContext& dc) const {
    dc.watchText(textsWatched);
    dc.selectBrush(lightGreyBrush());
    dc.selectPen(blackPen());
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setBackgroundColour(white);
    dc.setTextColour(black);
    dc.selectFont(defaultFont);
}

void windowCore::paintNow() {
    if (clientHeight() > 0) {
        ++paints;
        {
            deviceContext dc(clientBitmap);
            prepareContext(dc);
            events.paint(dc, clientWidth(), clientHeight());
        }
        // A copy, because a paint handler may open or end dialogs and so change the vector. Older
        // dialogs are painted first and newer ones over them.
        std::vector<dialogLevel> shown = dialogs;
        for (auto& level : shown) {
            if (level.dialog->finished)
                continue;
            deviceContext dc(clientBitmap);
            prepareContext(dc);
            level.dialog->paint(dc, clientWidth(), clientHeight());
        }
    }
    present();
}

void windowCore::present() {
    presentPending = false;
    compose();
    backend.show(screenBitmap);
}

deviceContext& windowCore::beginDirectDrawing() {
    // The returned context lasts until endDirectDrawing, the next call here or a rotation.
    directContext = std::make_unique<deviceContext>(clientBitmap);
    prepareContext(*directContext);
    return *directContext;
}

void windowCore::endDirectDrawing() {
    directContext.reset();
    if (living)
        present();
}

void windowCore::setRotated(bool rotatedNow) {
    if (rotatedNow == turned)
        return;
    turned = rotatedNow;
    menus.clear();
    press = pressTarget::none;
    // Dropped before layout replaces the bitmap it draws on.
    directContext.reset();
    layout();
    backend.screenSizeChanged(screenWidth(), screenHeight());
    requestPresent();
    invalidate();
}

void windowCore::setTitle(const std::string& title) {
    if (title == desktopTitle)
        return;
    desktopTitle = title;
    backend.titleChanged(desktopTitle);
}

void windowCore::setPointerShape(pointerShape shape) {
    if (shape == pointer)
        return;
    pointer = shape;
    backend.pointerChanged(pointer);
}

void windowCore::setSoftKeyBar(const softKeyBar& newBar) {
    bar = newBar;
    ++barGeneration;
    // Open menus and a press on a soft key belong to the old bar and end with it; a press in the
    // client area goes on.
    menus.clear();
    if (press == pressTarget::leftKey || press == pressTarget::rightKey || press == pressTarget::menu)
        press = pressTarget::none;
    requestPresent();
}

// ---- dialogs

int windowCore::modalDialogLoop(modalDialog& dialog) {
    if (!living) {
        dialog.finished = true;
        return dialog.result = 0;
    }
    // The serial marks which edit boxes lie beneath: if the next is 3, boxes 1 and 2 are under the
    // dialog and its own first box gets 3.
    dialogs.push_back({&dialog, nextEditSerial});
    modalStarts();
    invalidate();
    modalLoop([&dialog] { return dialog.finished; });
    if (!dialog.finished) {
        dialog.finished = true; // the window went away under it
        dialog.result = 0;
    }
    return dialogEnded(dialog);
}

int windowCore::scriptedDialog(modalDialog& dialog, const std::function<void(modalDialog&)>& script,
                               bool& endedByScript) {
    dialogs.push_back({&dialog, nextEditSerial});
    modalStarts();
    invalidate();
    auto done = [&dialog] { return dialog.finished; };
    // The first pump paints the dialog and delivers earlier input, which may already end it; the
    // second delivers what the script queued.
    pump(done);
    if (script && !dialog.finished)
        script(dialog);
    pump(done);
    // Read before the forced ending below, which sets finished as well.
    endedByScript = dialog.finished;
    if (!dialog.finished) {
        dialog.finished = true;
        dialog.result = 0;
    }
    return dialogEnded(dialog);
}

int windowCore::dialogEnded(modalDialog& dialog) {
    std::erase_if(dialogs, [&dialog](const dialogLevel& level) { return level.dialog == &dialog; });
    // A press that began in the dialog must not carry on in what lies beneath it.
    if (press == pressTarget::dialog)
        press = pressTarget::none;
    giveFocusBack();
    invalidate();
    return dialog.result;
}

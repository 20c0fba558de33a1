// Input routing: every queued event goes to the front-most of a message box, the open menus, a
// dialog or the window itself, with edit boxes taking the presses on them and the typing; and
// which of them has the keyboard.

#include "platform/windowInternal.h"

#include <algorithm>

// Only stores the event. Input joins at the back, while chooseMenuItem puts its command at the
// front, so a chosen command overtakes waiting input.
void windowCore::queueInput(inputEvent event) {
    queue.push_back(std::move(event));
}

// Screen to client coordinates: y loses the bar above the client area, and both are clamped into
// it, so a drag that leaves the area still reports its edge. With barHeight 20 and a client height
// of 300, y = 5 gives 0 and y = 400 gives 299. The inner max keeps the upper bound at 0 for an
// empty area, as std::clamp needs a bound no lower than the first.
point windowCore::toClient(int32_t x, int32_t y) const {
    return {std::clamp(x, 0, std::max(0, clientWidth() - 1)),
            std::clamp(y - barHeight, 0, std::max(0, clientHeight() - 1))};
}

// ---- focus

void windowCore::takeFocusFromWindow() {
    // One loss is reported once: a nested second box or dialog finds the flag already down.
    if (!mainHasFocus)
        return;
    // Cleared before the callback, so that a call coming back here from focusLost stops at the
    // check above.
    mainHasFocus = false;
    if (living)
        events.focusLost();
}

// Must be called after the closing box or dialog has left its list, or the list is not empty and
// the window stays without the keyboard. With two nested boxes, closing the inner one changes
// nothing.
void windowCore::giveFocusBack() {
    if (focused == nullptr && boxes.empty() && dialogs.empty())
        mainHasFocus = true;
}

// Drops any press under way, so a release that arrives during the modal loop cannot complete a
// press begun underneath.
void windowCore::modalStarts() {
    press = pressTarget::none;
    keyPressed = false;
    pressedEditBox = nullptr;
    menus.clear();
    takeFocusFromWindow();
}

// ---- input routing

modalDialog* windowCore::activeDialog() const {
    // The latest dialog comes first. A finished one may still be on the list while its loop
    // unwinds; it is passed over and the running one beneath gets the input.
    for (auto level = dialogs.rbegin(); level != dialogs.rend(); ++level)
        if (!level->dialog->finished)
            return level->dialog;
    return nullptr;
}

openBox* windowCore::activeBox() const {
    // An answered box stays listed until modalMessageBox erases it. Skipping it keeps later events
    // from changing its answer.
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        if (!(*box)->answered)
            return *box;
    return nullptr;
}

// Only the top-most unfinished dialog decides. If its firstEditSerial is 5, boxes 3 and 4 are
// covered and box 5 is visible; with no such dialog every box is visible.
bool windowCore::editBoxVisible(const editBoxImpl* box) const {
    // A dialog covers the edit boxes opened before it.
    for (auto level = dialogs.rbegin(); level != dialogs.rend(); ++level)
        if (!level->dialog->finished)
            return box->serial >= level->firstEditSerial;
    return true;
}

// Takes screen coordinates. The box's bounds are in client coordinates, so y is shifted for them
// but not for clientRect. Searching from the back lets the later box in the list win where two
// overlap.
editBoxImpl* windowCore::editBoxAt(int32_t x, int32_t y) const {
    for (auto box = editBoxes.rbegin(); box != editBoxes.rend(); ++box) {
        rect b = (*box)->bounds();
        if (editBoxVisible(*box) && b.contains(x, y - barHeight) && clientRect().contains(x, y))
            return *box;
    }
    return nullptr;
}

editBox* windowCore::focusedEditBox() {
    return focused;
}

void windowCore::route(const inputEvent& event) {
    if (!living)
        return;
    using kind = inputEvent::kind;
    // Closing, commands and focus loss act whatever is open over the window; stylus, key and text
    // events fall through to the front-most receiver below.
    switch (event.type) {
    case kind::close:
        close();
        return;
    case kind::command:
        events.command(event.key);
        return;
    // Forgets every press, including a button held in any box, since the release may never arrive
    // here.
    case kind::focusLoss:
        menus.clear();
        press = pressTarget::none;
        keyPressed = false;
        pressedEditBox = nullptr;
        for (openBox* box : boxes)
            box->pressedButton = -1;
        requestPresent();
        events.focusLost();
        return;
    case kind::wheel:
    case kind::pointerMove:
        routePointer(event);
        return;
    default:
        break;
    }
    if (openBox* box = activeBox())
        routeBox(*box, event);
    else if (!menus.empty())
        routeMenu(event);
    else if (modalDialog* dialog = activeDialog())
        routeDialog(*dialog, event);
    else
        routeNormal(event);
}

// The wheel and the bare pointer: the application's only while nothing is open over the window;
// over the menus the pointer moves their highlight.
void windowCore::routePointer(const inputEvent& event) {
    if (activeBox() || activeDialog())
        return;
    // routeMenu has no case for the wheel, so turning it over open menus does nothing.
    if (!menus.empty()) {
        routeMenu(event);
        return;
    }
    point p = toClient(event.x, event.y);
    // For a wheel event, key carries the amount turned. Its position is clamped, not tested,
    // whereas bare movement counts only inside the client area and with no press under way.
    if (event.type == inputEvent::kind::wheel) {
        if (event.key != 0)
            events.wheel(p.x, p.y, event.key);
    } else if (press == pressTarget::none && clientRect().contains(event.x, event.y)) {
        events.pointerMove(p.x, p.y);
    }
}

// Presses on an edit box place its caret; typing and the editing keys go to the focused box.
bool windowCore::editBoxTakes(const inputEvent& event) {
    using kind = inputEvent::kind;
    // True means the event is used up; on false the caller offers it to the window or the dialog.
    switch (event.type) {
    case kind::stylusDown:
        if (editBoxImpl* box = editBoxAt(event.x, event.y)) {
            press = pressTarget::editBox;
            // Set before focus() and read again after it through the member: modalStarts and a
            // focus loss null it, and then the tap must not go ahead.
            pressedEditBox = box;
            box->focus();
            if (pressedEditBox)
                pressedEditBox->tapAt(event.x, false);
            return true;
        }
        return false;
    // The press, not the position, decides: moves and the release stay with the edit box even
    // after the stylus has left it.
    case kind::stylusMove:
        if (press != pressTarget::editBox)
            return false;
        if (pressedEditBox)
            pressedEditBox->tapAt(event.x, true);
        return true;
    case kind::stylusUp:
        if (press != pressTarget::editBox)
            return false;
        press = pressTarget::none;
        pressedEditBox = nullptr;
        return true;
    case kind::key:
        return focused && editBoxVisible(focused) && focused->key(event.key);
    case kind::text:
        if (!focused || !editBoxVisible(focused))
            return false;
        focused->type(event.text);
        return true;
    default:
        return false;
    }
}

void windowCore::routeNormal(const inputEvent& event) {
    if (editBoxTakes(event))
        return;
    using kind = inputEvent::kind;
    switch (event.type) {
    case kind::stylusDown: {
        press = pressTarget::none;
        if (clientRect().contains(event.x, event.y)) {
            // Set before the callback: if the handler opens a message box, modalStarts resets
            // press, and setting it afterwards would bring the dead press back.
            press = pressTarget::client;
            point p = toClient(event.x, event.y);
            events.stylusDown(p.x, p.y);
        } else if (leftKeyRect().contains(event.x, event.y) || rightKeyRect().contains(event.x, event.y)) {
            press = leftKeyRect().contains(event.x, event.y) ? pressTarget::leftKey : pressTarget::rightKey;
            keyPressed = true;
            requestPresent();
        }
        break;
    }
    case kind::stylusMove:
        if (press == pressTarget::client) {
            point p = toClient(event.x, event.y);
            events.stylusMove(p.x, p.y);
        } else if (press == pressTarget::leftKey || press == pressTarget::rightKey) {
            rect key = press == pressTarget::leftKey ? leftKeyRect() : rightKeyRect();
            bool on = key.contains(event.x, event.y);
            // Repaints only when the stylus crosses the key's edge, not at every move.
            if (on != keyPressed) {
                keyPressed = on;
                requestPresent();
            }
        }
        break;
    case kind::stylusUp: {
        // The press is copied and cleared first, because the callbacks and openRightMenu can run a
        // loop that routes further input through these same fields.
        pressTarget was = press;
        press = pressTarget::none;
        bool wasOnKey = keyPressed;
        keyPressed = false;
        if (was == pressTarget::client) {
            point p = toClient(event.x, event.y);
            events.stylusUp(p.x, p.y);
        } else if (was == pressTarget::leftKey) {
            requestPresent();
            // The key fires only if the stylus was on it at the last move and still is at the
            // release; sliding off cancels it. A leftCommand of 0 sends nothing.
            if (wasOnKey && leftKeyRect().contains(event.x, event.y) && bar.leftCommand != 0)
                events.command(bar.leftCommand);
        } else if (was == pressTarget::rightKey) {
            requestPresent();
            if (wasOnKey && rightKeyRect().contains(event.x, event.y))
                openRightMenu();
        }
        break;
    }
    case kind::key:
        events.keyDown(event.key);
        break;
    default:
        break; // text with no edit box to take it
    }
}

void windowCore::routeDialog(modalDialog& dialog, const inputEvent& event) {
    // Edit boxes come first here too, limited by editBoxVisible to those the dialog does not
    // cover. The soft keys have no branch, so presses on them are ignored while a dialog runs.
    if (!editBoxTakes(event)) {
        using kind = inputEvent::kind;
        switch (event.type) {
        case kind::stylusDown:
            press = pressTarget::none;
            if (clientRect().contains(event.x, event.y)) {
                press = pressTarget::dialog;
                point p = toClient(event.x, event.y);
                dialog.stylusDown(p.x, p.y);
            }
            break;
        case kind::stylusMove:
            if (press == pressTarget::dialog) {
                point p = toClient(event.x, event.y);
                dialog.stylusMove(p.x, p.y);
            }
            break;
        case kind::stylusUp:
            if (press == pressTarget::dialog) {
                point p = toClient(event.x, event.y);
                dialog.stylusUp(p.x, p.y);
            }
            press = pressTarget::none;
            break;
        case kind::key:
            dialog.keyDown(event.key);
            break;
        case kind::text:
            dialog.textInput(event.text);
            break;
        default:
            break;
        }
    }
    // The dialog has no way to ask for a paint of its own.
    invalidate();
}

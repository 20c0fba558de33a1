#pragma once
// The structural changes an event asks for (a new editor, a screen over the current one, another
// project), kept until the event has returned and then run in the order asked: the line or menu
// that asked is still on the stack while the event runs, and the change would delete it.

#include <deque>
#include <functional>

class deferredChanges {
public:
    // Runs change after the current event; a change asked by a running change runs after the
    // ones asked before it.
    void defer(std::function<void()> change) { queue.push_back(std::move(change)); }
    bool pending() const { return !queue.empty(); }
    // Runs every change asked, in order, until none is left. Asked again while a change runs (a
    // message box's loop dispatching another event), it leaves the rest to the run going on.
    void runAll();
    // Drops the changes not run yet, unrun.
    void clear() { queue.clear(); }

private:
    std::deque<std::function<void()>> queue;
    bool running = false;
};

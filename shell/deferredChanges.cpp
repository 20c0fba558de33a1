#include "shell/deferredChanges.h"

#include <utility>

void deferredChanges::runAll() {
    if (running)
        return;
    running = true;
    while (!queue.empty()) {
        // Taken out first: the change may ask for more, which go to the back.
        std::function<void()> next = std::move(queue.front());
        queue.pop_front();
        next();
    }
    running = false;
}

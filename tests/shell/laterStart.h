#pragma once
// A later start of the program while the first one runs: the later start waits for the running
// program's next check of its socket, so it starts on a thread of its own while the program's
// time goes on.

#include "platform/windowHeadless.h"
#include "shell/singleInstance.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Whether the later start found the program; the program's window has gone on 300 ms at a time
// until the later start ended.
inline bool startLaterWhileRunning(headlessWindow& window, const std::string& name,
                                   const std::string& folder = {}, const std::string& file = {}) {
    std::atomic<bool> found{false}, done{false};
    std::thread later([&] {
        singleInstance start(name, folder, file);
        found = start.anotherIsRunning();
        done = true;
    });
    while (!done) {
        window.advanceTime(300);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    later.join();
    return found;
}

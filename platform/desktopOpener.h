#pragma once
// Opening a file or an address with the desktop's handler (xdg-open, without a shell in between),
// and how the opener ended. The program opens through a desktopOpener it is given: the desktop's
// own, or in tests one that records what it was asked and starts nothing.

#include "base/result.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// How the desktop's opener ended: it hands the file to a handler and ends, or ends with an error
// code of its own (1 bad arguments, 2 no such file, 3 no handler tool, 4 the handler failed).
// Written by the thread that reaps the opener, read by anyone.
class desktopOpening {
public:
    // True once the opener has ended.
    bool ended() const { return finished.load(std::memory_order_acquire); }
    // The opener's exit code once it has ended (-1 when a signal ended it).
    int exitCode() const { return code.load(std::memory_order_acquire); }

    void end(int exitCode) {
        code.store(exitCode, std::memory_order_release);
        finished.store(true, std::memory_order_release);
    }

private:
    std::atomic<int> code{0};
    std::atomic<bool> finished{false};
};

class desktopOpener {
public:
    virtual ~desktopOpener() = default;
    // A failure carrying the system's error number when the opener cannot be started (the caller
    // words the message); with a watch, the caller can later see how it ended.
    virtual result<void> open(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch) = 0;

    // The desktop's handler, through openWithDesktop.
    static std::unique_ptr<desktopOpener> createReal();
};

// Starts xdg-open with the one argument; what the desktop's opener does.
result<void> openWithDesktop(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch = nullptr);

// How a recorded opening goes: a spawn error makes the opening fail with that error number; otherwise it
// ends at once with the exit code.
struct recordedOpeningOutcome {
    int spawnError = 0;
    int exitCode = 0;
};

// Starts nothing: keeps each file or address it is asked to open, in order, and its openings go
// as told (by default they end well).
class recordingDesktopOpener final : public desktopOpener {
public:
    result<void> open(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch) override;

    const std::vector<std::string>& opened() const { return asked; }
    void setOutcome(recordedOpeningOutcome outcome) { next = outcome; }

private:
    std::vector<std::string> asked;
    recordedOpeningOutcome next;
};

// What an opener's exit code says, in the opener's own terms; empty for 0.
std::string desktopOpeningProblem(int exitCode);

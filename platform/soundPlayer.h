#pragma once
// Plays PCM WAV files asynchronously, once or looping; a new sound replaces the one playing.
// On a machine without sound output it plays silence rather than failing.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class soundPlayer {
public:
    virtual ~soundPlayer() = default;
    // False when the file cannot be read as a PCM WAV file (nothing plays then).
    virtual bool play(const std::string& wavPath, bool loop) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
    // Why the last sound played cannot be heard (no output device, or one that refused the
    // sound's format), in the audio system's words; empty when it is heard or was refused.
    virtual std::string problem() const = 0;

    static std::unique_ptr<soundPlayer> createReal();
    // Records requests instead of playing.
    static std::unique_ptr<soundPlayer> createHeadless();
};

// What the headless player last heard.
struct headlessPlayerState {
    std::string lastPath;
    bool lastLoop = false;
    bool isPlaying = false;
    int playCount = 0;
    int stopCount = 0;
    // What a test makes the headless player report as the output's problem.
    std::string outputProblem;
};
const headlessPlayerState& headlessPlayerRecord();
void setHeadlessOutputProblem(const std::string& problem); // tests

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

// Opens a file or an address with the desktop's handler (xdg-open), without a shell in between.
// False, with errno telling why, when it cannot be started; with a watch, the caller can later
// see how the opener ended. The headless backend records instead (and its openings end well).
bool openWithDesktop(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch = nullptr);
void setDesktopOpenRecorder(std::function<void(const std::string&)> recorder); // tests
// How the recorded openings go (tests): a spawn error makes openWithDesktop fail with that errno;
// otherwise the opening ends with the exit code.
struct recordedOpeningOutcome {
    int spawnError = 0;
    int exitCode = 0;
};
void setRecordedOpeningOutcome(recordedOpeningOutcome outcome); // tests
// What an opener's exit code says, in the opener's own terms; empty for 0.
std::string desktopOpeningProblem(int exitCode);

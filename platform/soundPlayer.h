#pragma once
// Plays PCM WAV files asynchronously, once or looping; a new sound replaces the one playing.
// On a machine without sound output it plays silence rather than failing.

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

// Opens a file or an address with the desktop's handler (xdg-open), without a shell in between.
// False when it cannot be started. The headless backend records instead.
bool openWithDesktop(const std::string& pathOrUrl);
void setDesktopOpenRecorder(std::function<void(const std::string&)> recorder); // tests

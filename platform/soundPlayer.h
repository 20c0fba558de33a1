#pragma once
// Plays PCM WAV files asynchronously, once or looping; a new sound replaces the one playing.
// On a machine without sound output it plays silence rather than failing.

#include "base/result.h"

#include <memory>
#include <string>
#include <utility>

// A sound taken for playing. unheard says why it plays in silence (no output device, or one that
// refused the sound's format), in the audio system's words; empty when it is heard.
struct soundPlaying {
    std::string unheard;
};

class soundPlayer {
public:
    virtual ~soundPlayer() = default;
    // A failure when the file cannot be read as a PCM WAV file (nothing plays then).
    virtual result<soundPlaying> play(const std::string& wavPath, bool loop) = 0;
    // Plays the file once from startSeconds into it (0 at or before its start; nothing is heard
    // from a point at or past its end).
    virtual result<soundPlaying> playFrom(const std::string& wavPath, double startSeconds) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
    // Seconds into the sound playing that the output has reached; 0 when nothing plays.
    virtual double position() const = 0;

    static std::unique_ptr<soundPlayer> createReal();
    // A headless player (below) for callers that never look at its record.
    static std::unique_ptr<soundPlayer> createHeadless();
};

// What a headless player last heard.
struct headlessPlayerState {
    std::string lastPath;
    bool lastLoop = false;
    double lastStartSeconds = 0; // where playFrom started; 0 for play
    bool isPlaying = false;
    int playCount = 0;
    int stopCount = 0;
};

// Plays nothing and keeps no time: a sound plays until it is stopped or replaced, and stands at
// the position it started from until a test moves it. It checks the file as the real player does
// and keeps its own record of what it was asked; a refused file is recorded as the last request
// but not counted as a play.
class headlessSoundPlayer final : public soundPlayer {
public:
    result<soundPlaying> play(const std::string& wavPath, bool loop) override;
    result<soundPlaying> playFrom(const std::string& wavPath, double startSeconds) override;
    void stop() override;
    bool playing() const override { return state.isPlaying; }
    double position() const override { return state.isPlaying ? at : 0; }
    // Where the sound playing has got to, as a test says.
    void setPosition(double seconds) { at = seconds; }

    const headlessPlayerState& record() const { return state; }
    // Why each sound it plays is not heard, as a real player without an output device says.
    void setOutputProblem(std::string problem) { outputProblem = std::move(problem); }

private:
    result<soundPlaying> take(const std::string& wavPath, bool loop, double startSeconds);

    headlessPlayerState state;
    std::string outputProblem;
    double at = 0;
};

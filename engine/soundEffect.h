#pragma once
// The effect contract: every link of a track's chain makes or transforms the track's sound.
// Rendering calls run(), which does what every effect does alike (reports progress, corrects the
// negative window fields) and hands the buffer to the effect's own process().

#include "base/texts.h"
#include "engine/sampleBuffer.h"
#include "engine/soundStream.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class renderContext;

enum effectTypeCode : uint8_t {
    typeGenerate = 0,
    typeAmplify = 1,
    typeAcceleration = 2,
    typeRepeat = 3,
    typeNoise = 4,
    typeReverse = 5,
    typeWavFile = 6,
    typeRecord = 7,
    typeEqualizer = 8,
};
inline constexpr uint8_t effectTypeCount = 9;

// What an effect type is, whatever its parameters: its type code, whether it makes sound, and
// the name its line and the progress window show.
struct effectIdentity {
    uint8_t typeCode;
    bool isSource;
    textId displayName;
};

class soundEffect {
public:
    virtual ~soundEffect() = default;
    soundEffect(const soundEffect&) = delete;
    soundEffect& operator=(const soundEffect&) = delete;

    // Runs the effect on the track's buffer. False when it failed, after telling the user why
    // (unless the effect's own description says it stays silent).
    bool run(sampleBuffer& buffer, renderContext& context);
    // Whether the effect, as its parameters stand, can work a stretch at a time (see stream()).
    virtual bool streams() const { return false; }
    // How many times, at most, each stretch of the effect's stream reads the sound before it.
    virtual uint64_t readsPerStretch() const { return 1; }
    // The effect as a stage over the sound before it, for an effect that streams(): it checks and
    // corrects what run() does and reports the same failures, then returns the stream of its
    // sound; nullptr when it failed.
    std::unique_ptr<soundStream> stream(std::unique_ptr<soundStream> input, renderContext& context);
    // The effect's payload at the stream's position; true when every field went through.
    virtual bool save(std::FILE* file) const = 0;
    virtual bool load(std::FILE* file) = 0;
    // Length in milliseconds of the track's sound after this effect, given the length before it.
    virtual uint32_t outputLength(uint32_t inputMs) const;
    // Whether a sound that ends with this effect plays in a loop.
    virtual bool loopsPlayback() const { return false; }

    const char* displayName() const { return textOf(name).c_str(); }

    uint8_t typeCode;
    bool enabled = true;
    bool isSource;
    int32_t lengthMs;

protected:
    soundEffect(const effectIdentity& identity, uint32_t lengthMs)
        : typeCode(identity.typeCode), isSource(identity.isSource), lengthMs(static_cast<int32_t>(lengthMs)),
          name(identity.displayName) {}

    // The fields that must not be negative when the effect starts: (start, length) and, for a
    // window into a file, (fileStart, length). Each pair is corrected as a whole.
    struct windowFields {
        int32_t* start = nullptr;
        int32_t* length = nullptr;
        int32_t* fileStart = nullptr;
    };
    virtual windowFields correctedFields() { return {}; }
    // False when the effect has nothing to do and reports nothing (a repeat of no copies).
    virtual bool hasWork() const { return true; }
    // False when the sound is one the effect cannot work on; it then fails without a word,
    // before any correction.
    virtual bool accepts(uint64_t /*sampleCount*/) const { return true; }

private:
    // Progress, acceptance and the window corrections, shared by run() and stream().
    bool prepare(uint64_t sampleCount, renderContext& context);
    virtual bool process(sampleBuffer& buffer, renderContext& context) = 0;
    // The stream of an effect that streams(), after prepare().
    virtual std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> /*input*/, renderContext&) {
        return nullptr;
    }

    textId name;
};

// A window in samples: (ms * rate) / 1000, as every effect maps its millisecond parameters onto
// the buffer. The product is taken in 64 bits: in 32 it wraps past about 97 s at 44100 Hz.
inline uint64_t msToSamples(uint32_t ms, uint32_t rate) {
    return (uint64_t(ms) * rate) / 1000;
}
// The end of the window (startMs, lengthMs), both already corrected to 0 and up.
inline uint64_t windowEnd(int32_t startMs, int32_t lengthMs, uint32_t rate) {
    return msToSamples(static_cast<uint32_t>(startMs) + static_cast<uint32_t>(lengthMs), rate);
}
// The 32-bit product the effects used before; the fields that are not corrected (the
// acceleration's window, the repeat's period) still map their negative values with it, so that
// projects holding such values keep their sound.
inline uint32_t wrappedMsToSamples(uint32_t ms, uint32_t rate) {
    return (ms * rate) / 1000;
}

#pragma once
// The effect contract: every link of a track's chain makes or transforms the track's sound.

#include "engine/sampleBuffer.h"

#include <cstdint>
#include <cstdio>
#include <memory>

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

class soundEffect {
public:
    virtual ~soundEffect() = default;
    soundEffect(const soundEffect&) = delete;
    soundEffect& operator=(const soundEffect&) = delete;

    // Runs the effect on the track's buffer at the sampleRate setting. False when it failed,
    // after telling the user why (unless the effect's own description says it stays silent).
    virtual bool process(sampleBuffer& buffer) = 0;
    // The effect's payload at the stream's position; true when every field went through.
    virtual bool save(std::FILE* file) const = 0;
    virtual bool load(std::FILE* file) = 0;
    // Length in milliseconds of the track's sound after this effect, given the length before it.
    virtual uint32_t outputLength(uint32_t inputMs);

    const char* displayName() const;

    uint8_t typeCode;
    bool enabled = true;
    bool isSource;
    int32_t lengthMs;

protected:
    soundEffect(uint8_t typeCode, bool isSource, uint32_t lengthMs)
        : typeCode(typeCode), isSource(isSource), lengthMs(static_cast<int32_t>(lengthMs)) {}
};

// Constructs the effect of a type code 0 to 8 with its defaults; nullptr for any other code.
std::unique_ptr<soundEffect> createEffect(uint8_t typeCode, uint32_t lengthMs);

// The display name of a type code ("Генератор", ...), or nullptr for an unknown code.
const char* effectDisplayName(uint8_t typeCode);

// A window in samples: (ms * rate) / 1000 in 32-bit unsigned arithmetic, as every effect maps its
// millisecond parameters onto the buffer.
inline uint32_t msToSamples(uint32_t ms, uint32_t rate) {
    return (ms * rate) / 1000;
}
inline uint32_t windowEnd(int32_t startMs, int32_t lengthMs, uint32_t rate) {
    return msToSamples(static_cast<uint32_t>(startMs) + static_cast<uint32_t>(lengthMs), rate);
}

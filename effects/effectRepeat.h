#pragma once
// The repeat: count copies of the whole sound, periodMs apart, each at strength percent of the one
// before. A count below 1 leaves the sound alone and marks the rendered sound for looping playback.

#include "engine/soundEffect.h"

class effectRepeat : public soundEffect {
public:
    // The length argument is the period.
    explicit effectRepeat(uint32_t periodMs)
        : soundEffect(typeRepeat, false, 0), periodMs(static_cast<int32_t>(periodMs)) {}

    bool process(sampleBuffer& buffer) override;
    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;
    // Raises a count below 1 to 1 (the stored value changes).
    uint32_t outputLength(uint32_t inputMs) override;

    int32_t count = 2;
    int32_t periodMs;
    int32_t strength = 100;
};

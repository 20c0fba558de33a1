#pragma once
// The repeat: count copies of the whole sound, periodMs apart, each at strength percent of the one
// before. A count below 1 leaves the sound alone and marks the rendered sound for looping playback.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"

class effectRepeat : public soundEffect {
public:
    // The length argument is the period.
    explicit effectRepeat(uint32_t periodMs)
        : soundEffect(effectIdentityOf(typeRepeat), 0), periodMs(static_cast<int32_t>(periodMs)) {}

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;
    // Counts a count below 1 as one copy; the stored count stays as it is.
    uint32_t outputLength(uint32_t inputMs) const override;
    // An endless repeat (a count below 1) plays the sound in a loop.
    bool loopsPlayback() const override { return count < 1; }
    bool streams() const override { return true; }
    // A stretch reads one stretch from every copy.
    uint64_t readsPerStretch() const override { return count < 1 ? 1 : uint64_t(count); }

    int32_t count = 2;
    int32_t periodMs;
    int32_t strength = 100;

protected:
    bool hasWork() const override { return count >= 1; }

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
    std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> input,
                                            renderContext& context) override;
};

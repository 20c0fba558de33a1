#pragma once
// The noise source: adds strength percent of the samples of "noise.pcm" beside the program (raw
// signed 16-bit mono), or of pseudo-random values when that file cannot be opened; the sound ends
// with the noise.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"

#include <string>

class effectNoise : public soundEffect {
public:
    explicit effectNoise(uint32_t lengthMs)
        : soundEffect(effectIdentityOf(typeNoise), lengthMs ? lengthMs : 3000) {}

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;

    int32_t strength = 50;
    int32_t startMs = 0;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
};

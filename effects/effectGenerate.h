#pragma once
// The tone generator: plays its curve as one period of a waveform at frequencyHz and strength
// percent, from startMs for lengthMs. A source; the sound is cut at the tone's end.

#include "effects/formCurve.h"
#include "engine/soundEffect.h"

class effectGenerate : public soundEffect {
public:
    explicit effectGenerate(uint32_t lengthMs);

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;

    int32_t frequencyHz = 1000;
    int32_t strength = 100;
    formCurve curve;
    int32_t startMs = 0;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
};

#pragma once
// The tone generator: plays its curve as one period of a waveform at frequencyHz and strength
// percent, from startMs for lengthMs. A source; the sound is cut at the tone's end.

#include "effects/formCurve.h"
#include "engine/soundEffect.h"

#include <cstddef>

// Writes the phases of count samples, from phase on, each the one before plus step in double, and
// leaves phase at the next one: the same values as adding one at a time gives, without each
// sample waiting for the addition before it.
void fillPhases(double* phases, size_t count, double& phase, double step);
// Moves phase on by count such steps, as fillPhases would leave it.
void advancePhase(double& phase, uint64_t count, double step);

class effectGenerate : public soundEffect {
public:
    explicit effectGenerate(uint32_t lengthMs);

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;
    bool streams() const override { return true; }

    int32_t frequencyHz = 1000;
    int32_t strength = 100;
    formCurve curve;
    int32_t startMs = 0;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }

private:
    // Holds the frequency between 1 Hz and half the rate.
    void correctFrequency(uint32_t rate, renderContext& context);
    bool process(sampleBuffer& buffer, renderContext& context) override;
    std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> input,
                                            renderContext& context) override;
};

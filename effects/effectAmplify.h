#pragma once
// The amplifier: multiplies every sample by 1 + (curve / 32768) * (strength / 100), the curve
// stretched over the window; before it the first entry applies, after it the last.

#include "effects/envelopeEffect.h"

class effectAmplify : public envelopeEffect {
public:
    explicit effectAmplify(uint32_t lengthMs) : envelopeEffect(typeAmplify, lengthMs, 50) {}
    bool streams() const override { return true; }

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
    std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> input,
                                            renderContext& context) override;
};

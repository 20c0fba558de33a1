#pragma once
// The acceleration: replays the sound at a speed of 1 + strength * curve / 65536000 input samples
// per output sample, the curve stretched over the window; it bends the pitch and changes the length.

#include "effects/envelopeEffect.h"

class effectAcceleraton : public envelopeEffect {
public:
    explicit effectAcceleraton(uint32_t lengthMs) : envelopeEffect(typeAcceleration, lengthMs, 25) {}

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
};

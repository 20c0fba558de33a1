#pragma once
// The fields and payload shared by the amplifier and the acceleration: a curve stretched over the
// window [startMs, startMs + lengthMs) and read as an envelope of depth strength.

#include "effects/formCurve.h"
#include "engine/soundEffect.h"

class envelopeEffect : public soundEffect {
public:
    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;

    int32_t strength;
    formCurve curve;
    int32_t startMs = 0;

protected:
    envelopeEffect(effectTypeCode typeCode, uint32_t lengthMs, int32_t strength);
};

#pragma once
// The recording source: records lengthMs from the microphone while the track renders and adds it
// at startMs. A longer sound keeps its length.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"

class effectRecord : public soundEffect {
public:
    explicit effectRecord(uint32_t lengthMs)
        : soundEffect(effectIdentityOf(typeRecord), lengthMs ? lengthMs : 5000) {}

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;

    int32_t startMs = 0;

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
};

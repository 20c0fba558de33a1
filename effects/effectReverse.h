#pragma once
// The reverse: plays the window [startMs, startMs + lengthMs) backwards in place.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"

// The payload of a window effect: startMs then lengthMs. The recording stores the same two fields.
bool saveWindow(std::FILE* file, int32_t startMs, int32_t lengthMs);
bool loadWindow(std::FILE* file, int32_t& startMs, int32_t& lengthMs);

class effectReverse : public soundEffect {
public:
    explicit effectReverse(uint32_t lengthMs) : soundEffect(effectIdentityOf(typeReverse), lengthMs) {}

    bool save(std::FILE* file) const override { return saveWindow(file, startMs, lengthMs); }
    bool load(std::FILE* file) override { return loadWindow(file, startMs, lengthMs); }

    int32_t startMs = 0;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }

private:
    bool process(sampleBuffer& buffer, renderContext& context) override;
};

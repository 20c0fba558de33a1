#pragma once
// The noise source: adds strength percent of the samples of "noise.pcm" beside the program (raw
// signed 16-bit mono), or of pseudo-random values when that file cannot be opened; the sound ends
// with the noise.

#include "engine/soundEffect.h"

#include <string>

// Shared by every noise effect for the whole run.
extern bool noiseWarningShown;
extern uint32_t noiseSamplesRead;
// Where the noise file is looked for; tests point it elsewhere. Empty means beside the program.
extern std::string noiseFilePathOverride;
std::string noiseFilePath();

class effectNoise : public soundEffect {
public:
    explicit effectNoise(uint32_t lengthMs) : soundEffect(typeNoise, true, lengthMs ? lengthMs : 3000) {}

    bool process(sampleBuffer& buffer) override;
    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;

    int32_t strength = 50;
    int32_t startMs = 0;
};

#pragma once
// The equalizer: filters the window [startMs, startMs + lengthMs) in blocks of 1024 samples that
// overlap by half, each weighted by a triangle and scaled in frequency by the curve read as a gain
// (-32768 silences, 0 keeps, 32767 nearly doubles), curve pair k at frequency k/512 of half the
// sample rate.

#include "effects/formCurve.h"
#include "engine/soundEffect.h"

inline constexpr int equalizerBlock = 1024;

// The triangular window of one block.
void fillTriangleWindow(float* window);
// Weights, transforms, scales by the curve and transforms back one block of 1024 floats.
void equalizeBlock(float* block, const float* window, const formCurve& curve);

// Filters samples[0..n) in place, the blocks shared out over up to the given number of threads (at
// least one); the result is the same for any number. Throws std::bad_alloc when the threads' work
// memory cannot be had.
void equalizeSamples(float* samples, size_t n, const formCurve& curve, size_t threads);
// The threads worth starting for n samples on this machine: one on a single core.
size_t equalizerThreads(size_t n);

class effectEqualizer : public soundEffect {
public:
    explicit effectEqualizer(uint32_t lengthMs);

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;
    bool streams() const override { return true; }

    int32_t startMs = 0;
    int32_t strength = 100; // stored, not used by the filter
    formCurve curve;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs}; }
    // The filter needs at least one block of sound.
    bool accepts(uint64_t sampleCount) const override { return sampleCount >= uint64_t(equalizerBlock); }

private:
    // The window's first sample a and its length n in a sound of count samples; false when the
    // window starts after the sound, which is then left as it is.
    bool placeWindow(uint64_t count, uint32_t rate, uint64_t& a, uint64_t& n) const;
    bool process(sampleBuffer& buffer, renderContext& context) override;
    std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> input,
                                            renderContext& context) override;
};

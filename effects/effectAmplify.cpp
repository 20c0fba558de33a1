#include "effects/effectAmplify.h"

#include "engine/renderContext.h"

bool effectAmplify::process(sampleBuffer& buffer, renderContext& context) {
    double k = strength * (0.01 / 32768);
    uint32_t rate = context.sampleRate;
    auto startSample = static_cast<int64_t>(msToSamples(static_cast<uint32_t>(startMs), rate));
    auto endSample = static_cast<int64_t>(windowEnd(startMs, lengthMs, rate));
    size_t count = buffer.size();
    for (size_t i = 0; i < count; ++i) {
        double g = curveValueAt(curve, double(i), startSample, endSample);
        float factor = static_cast<float>(g * k) + 1.0f;
        buffer[i] = factor * buffer[i];
    }
    return true;
}

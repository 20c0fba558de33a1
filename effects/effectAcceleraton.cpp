#include "effects/effectAcceleraton.h"

#include "engine/renderContext.h"

#include <new>

bool effectAcceleraton::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    auto startSample = static_cast<int32_t>(msToSamples(static_cast<uint32_t>(startMs), rate));
    auto endSample = static_cast<int32_t>(windowEnd(startMs, lengthMs, rate));
    const size_t count = buffer.size();
    const float* input = buffer.data();
    auto at = [&](size_t k) { return k < count ? double(input[k]) : 0.0; };

    sampleBuffer output;
    try {
        output.reserve(count);
        double x = 0.0;
        while (count > 0) {
            double g = curveValueAt(curve, x, startSample, endSample);
            double next = (strength * g) * (1.0 / 65536000) + x + 1.0;
            // A speed of zero or below never reaches the end: the sound ends where it stands.
            if (!(next > x))
                break;
            x = next;
            auto k = static_cast<size_t>(x);
            double f = x - double(k);
            if (output.size() == output.capacity() &&
                (output.size() >= UINT32_MAX ||
                 uint64_t(output.size()) * 2 * sizeof(float) > context.freeMemory()))
                throw std::bad_alloc();
            output.push_back(static_cast<float>((1 - f) * at(k) + f * at(k + 1)));
            if (!(x < double(count)))
                break;
        }
    } catch (const std::bad_alloc&) {
        buffer.clear();
        buffer.shrink_to_fit();
        return context.reportOutOfMemory();
    }
    output.shrink_to_fit();
    buffer.swap(output);
    return true;
}

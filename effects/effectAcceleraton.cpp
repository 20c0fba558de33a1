#include "effects/effectAcceleraton.h"

#include "engine/renderContext.h"

#include <algorithm>

namespace {

// The window's samples. Its fields are not corrected, and negative ones keep the window the
// 32-bit products have always given them.
void windowSamples(int32_t startMs, int32_t lengthMs, uint32_t rate, int64_t& start, int64_t& end) {
    if (startMs < 0 || lengthMs < 0) {
        auto endMs = static_cast<uint32_t>(startMs) + static_cast<uint32_t>(lengthMs);
        start = static_cast<int32_t>(wrappedMsToSamples(static_cast<uint32_t>(startMs), rate));
        end = static_cast<int32_t>(wrappedMsToSamples(endMs, rate));
        return;
    }
    start = static_cast<int64_t>(msToSamples(static_cast<uint32_t>(startMs), rate));
    end = static_cast<int64_t>(windowEnd(startMs, lengthMs, rate));
}

constexpr uint64_t bytesOf(uint64_t samples) {
    return samples * sizeof(float);
}

} // namespace

bool effectAcceleraton::process(sampleBuffer& buffer, renderContext& context) {
    int64_t startSample = 0, endSample = 0;
    windowSamples(startMs, lengthMs, context.sampleRate, startSample, endSample);
    const size_t count = buffer.size();
    const float* input = buffer.data();
    auto at = [&](size_t k) { return k < count ? double(input[k]) : 0.0; };

    // The output starts with room for as many samples as the input and doubles when full; each
    // block it takes is checked first, the old one counted while the sound moves over.
    sampleBuffer output;
    if (!context.fits(bytesOf(count)) || !reserveBuffer(output, count))
        return context.reportOutOfMemory();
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
        if (output.size() == output.capacity()) {
            uint64_t capacity = output.capacity();
            if (capacity >= maxSampleCount)
                return context.reportTooLong();
            uint64_t larger = std::min<uint64_t>(std::max<uint64_t>(2 * capacity, 1), maxSampleCount);
            if (!context.fits(bytesOf(larger) + bytesOf(capacity)) || !reserveBuffer(output, larger))
                return context.reportOutOfMemory();
        }
        output.push_back(static_cast<float>((1 - f) * at(k) + f * at(k + 1)));
        if (!(x < double(count)))
            break;
    }
    buffer.swap(output);
    sampleBuffer().swap(output); // the input goes before the output is trimmed
    context.shrink(buffer);
    return true;
}

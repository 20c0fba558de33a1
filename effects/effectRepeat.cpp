#include "effects/effectRepeat.h"

#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <cmath>

bool effectRepeat::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    auto copies = static_cast<uint32_t>(count);
    auto periodField = static_cast<uint32_t>(periodMs);
    uint64_t oldCount = buffer.size();
    uint64_t period = 0, added = 0;
    if (periodMs < 0) {
        // The period is not corrected; a negative one keeps the lengths its 32-bit products have
        // always given it.
        period = wrappedMsToSamples(periodField, rate);
        added = ((copies - 1) * periodField * rate) / 1000;
    } else {
        // (copies - 1) * period * rate / 1000, rounded once as before; a product beyond 64 bits is
        // far beyond any sound that can be held.
        period = msToSamples(periodField, rate);
        uint64_t product = 0;
        if (__builtin_mul_overflow(uint64_t(copies - 1), uint64_t(periodField) * rate, &product))
            return context.reportOutOfMemory();
        added = product / 1000;
    }
    uint64_t newCount = oldCount + added;

    sampleBuffer result;
    if (!context.allocate(result, newCount))
        return context.reportOutOfMemory();

    const float* old = buffer.data();
    float* out = result.data();
    float gain = 1.0f;
    if (period == 0) {
        // Every copy lands on the first one, so add them up as one. The sum stops changing once
        // the gain has died out or overflowed; at -100 % the copies cancel in pairs.
        float total = 0.0f;
        if (strength == -100)
            total = float(copies % 2);
        for (uint32_t c = 0; c < copies && strength != -100 && gain != 0.0f && std::isfinite(total); ++c) {
            float next = gain + total;
            if (next == total && std::fabs(float(strength)) >= 100.0f)
                break; // the gains no longer fall and no longer count
            total = next;
            gain = (float(strength) * gain) * 0.01f;
        }
        uint64_t n = oldCount < newCount ? oldCount : newCount;
        for (uint64_t j = 0; j < n; ++j)
            out[j] = total * old[j];
    } else {
        // Every copy is cut at the end of the new buffer: with a negative period the wrapped
        // length may end before the last copy does.
        uint64_t offset = 0;
        for (uint32_t c = 0; c < copies && offset < newCount && gain != 0.0f; ++c) {
            uint64_t room = newCount - offset;
            uint64_t n = room < oldCount ? room : oldCount;
            float* target = out + offset;
            for (uint64_t j = 0; j < n; ++j)
                target[j] = gain * old[j] + target[j];
            offset += period;
            gain = (float(strength) * gain) * 0.01f;
        }
    }
    buffer.swap(result);
    return true;
}

bool effectRepeat::save(std::FILE* file) const {
    return writeI32(file, count) && writeI32(file, periodMs) && writeI32(file, strength);
}

bool effectRepeat::load(std::FILE* file) {
    return readI32(file, count) && readI32(file, periodMs) && readI32(file, strength);
}

uint32_t effectRepeat::outputLength(uint32_t inputMs) const {
    uint32_t copies = count < 1 ? 1 : static_cast<uint32_t>(count);
    return inputMs + static_cast<uint32_t>(periodMs) * (copies - 1);
}

/*
 * Flips the samples of a window in place, and stores the start and length pair of a window
 * payload, start first.
 */
#include "effects/effectReverse.h"

#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>

bool saveWindow(std::FILE* file, int32_t startMs, int32_t lengthMs) {
    return writeI32(file, startMs) && writeI32(file, lengthMs);
}

bool loadWindow(std::FILE* file, int32_t& startMs, int32_t& lengthMs) {
    return readI32(file, startMs) && readI32(file, lengthMs);
}

bool effectReverse::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    uint64_t count = buffer.size();
    uint64_t end = std::min(windowEnd(startMs, lengthMs, rate), count);
    // Held to end - 1, begin cannot pass end: with 1000 samples and a start at 5000 it is 999, one
    // sample, so nothing moves.
    uint64_t begin = std::min(end - 1, msToSamples(static_cast<uint32_t>(startMs), rate));
    if (end == 0 || end - begin < 2)
        return true; // fewer than two samples in the window
    std::reverse(buffer.begin() + ptrdiff_t(begin), buffer.begin() + ptrdiff_t(end));
    return true;
}

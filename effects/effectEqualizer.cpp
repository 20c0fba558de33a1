#include "effects/effectEqualizer.h"

#include "effects/complexFft.h"
#include "effects/effectTable.h"
#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

effectEqualizer::effectEqualizer(uint32_t lengthMs) : soundEffect(effectIdentityOf(typeEqualizer), lengthMs) {
    fillFormCurve(curve, 'l');
}

void fillTriangleWindow(float* window) {
    for (int i = 0; i < equalizerBlock; ++i)
        window[i] = i < 512 ? float(2 * i) / 1023.0f : 2.0f - float(2 * i) / 1023.0f;
}

void equalizeBlock(float* block, const float* window, const formCurve& curve) {
    for (int i = 0; i < equalizerBlock; ++i)
        block[i] *= window[i];
    complexFft(block, 512, fftDirection::forward);
    for (int i = 0; i < 512; ++i) {
        float gain = ((float(curve[2 * i]) + float(curve[2 * i + 1])) * 0.5f + 32768.0f) * (1.0f / 32768.0f);
        // Even pairs walk up from point 0, odd pairs down from point 511.
        float* point = (i % 2 == 0) ? block + i : block + (1023 - i);
        point[0] *= gain;
        point[1] *= gain;
    }
    complexFft(block, 512, fftDirection::inverse);
}

namespace {

// Filters s[0..n) in place through the work blocks. Every block is read before the samples it
// covers are written.
void filterWindow(float* s, size_t n, const formCurve& curve, std::vector<float>& work) {
    float* window = work.data();
    float* prev = window + equalizerBlock;
    float* cur = prev + equalizerBlock;
    fillTriangleWindow(window);

    auto fill = [&](float* block, size_t from) {
        size_t available = n - from < size_t(equalizerBlock) ? n - from : size_t(equalizerBlock);
        std::copy(s + from, s + from + available, block);
        std::fill(block + available, block + equalizerBlock, 0.0f);
    };

    fill(prev, 0);
    equalizeBlock(prev, window, curve);
    std::copy(prev, prev + std::min<size_t>(512, n), s);

    for (size_t off = 512; off < n; off += 512) {
        fill(cur, off);
        equalizeBlock(cur, window, curve);
        for (size_t i = 0; i < 512 && off + i < n; ++i)
            s[off + i] = cur[i] + prev[512 + i];
        std::swap(prev, cur);
    }
}

// The triangle and the two overlapping blocks.
constexpr size_t workFloats = 3 * size_t(equalizerBlock);

} // namespace

bool effectEqualizer::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    uint64_t count = buffer.size();
    uint64_t a = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t length = msToSamples(static_cast<uint32_t>(lengthMs), rate);
    if (a >= count)
        return true; // the window starts after the sound
    uint64_t n = a + length <= count ? length : count - a;
    std::vector<float> work;
    if (!context.fits(workFloats * sizeof(float)))
        return context.reportOutOfMemory();
    try {
        work.resize(workFloats);
    } catch (const std::bad_alloc&) {
        return context.reportOutOfMemory();
    }
    filterWindow(buffer.data() + a, size_t(n), curve, work);
    return true;
}

bool effectEqualizer::save(std::FILE* file) const {
    return writeI32(file, startMs) && writeI32(file, lengthMs) && writeI32(file, strength) &&
           writeCurve(file, curve);
}

bool effectEqualizer::load(std::FILE* file) {
    return readI32(file, startMs) && readI32(file, lengthMs) && readI32(file, strength) &&
           readCurve(file, curve);
}

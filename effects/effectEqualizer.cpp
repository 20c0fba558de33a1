#include "effects/effectEqualizer.h"

#include "effects/complexFft.h"
#include "effects/effectTable.h"
#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <new>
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

// Filters s[0..n) in place. Every block is read before the samples it covers are written.
void filterWindow(float* s, size_t n, const formCurve& curve) {
    std::vector<float> window, prev, cur;
    try {
        window.resize(equalizerBlock);
        prev.resize(equalizerBlock);
        cur.resize(equalizerBlock);
    } catch (const std::bad_alloc&) {
        return; // the sound stays as it was
    }
    fillTriangleWindow(window.data());

    auto fill = [&](std::vector<float>& block, size_t from) {
        size_t available = n - from < size_t(equalizerBlock) ? n - from : size_t(equalizerBlock);
        std::copy(s + from, s + from + available, block.begin());
        std::fill(block.begin() + available, block.end(), 0.0f);
    };

    fill(prev, 0);
    equalizeBlock(prev.data(), window.data(), curve);
    std::copy(prev.begin(), prev.begin() + std::min<size_t>(512, n), s);

    for (size_t off = 512; off < n; off += 512) {
        fill(cur, off);
        equalizeBlock(cur.data(), window.data(), curve);
        for (size_t i = 0; i < 512 && off + i < n; ++i)
            s[off + i] = cur[i] + prev[512 + i];
        prev.swap(cur);
    }
}

} // namespace

bool effectEqualizer::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    uint64_t count = buffer.size();
    uint64_t a = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t length = msToSamples(static_cast<uint32_t>(lengthMs), rate);
    if (a >= count)
        return true; // the window starts after the sound
    uint64_t n = a + length <= count ? length : count - a;
    filterWindow(buffer.data() + a, n, curve);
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

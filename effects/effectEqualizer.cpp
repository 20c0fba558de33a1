#include "effects/effectEqualizer.h"

#include "effects/complexFft.h"
#include "effects/effectTable.h"
#include "effects/floatVector.h"
#include "engine/binaryIo.h"
#include "engine/parallelJobs.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>
#include <vector>

effectEqualizer::effectEqualizer(uint32_t lengthMs) : soundEffect(effectIdentityOf(typeEqualizer), lengthMs) {
    fillFormCurve(curve, 'l');
}

void fillTriangleWindow(float* window) {
    for (int i = 0; i < equalizerBlock; ++i)
        window[i] = i < 512 ? float(2 * i) / 1023.0f : 2.0f - float(2 * i) / 1023.0f;
}

namespace {

// The curve lies over 0 to half the rate, so its pair k scales bin k of the real spectrum of the
// 1024 samples (the bin at half the rate takes the last pair's gain). The samples are transformed
// as 512 complex points, sample 2m the real and 2m + 1 the imaginary part of point m; point k and
// its partner 512 - k give the spectra E and O of the even and the odd samples, and the real
// spectrum is X[k] = E[k] + w^k O[k], X[512 + k] = E[k] - w^k O[k], w = e^(2 pi i / 1024). Scaling
// bin k by g[k] and bin 512 + k by g[512 - k] (its mirror) and going back to E and O gives
//   E' = a E + b w^k O, O' = b w^-k E + a O, a = (g[k] + g[512 - k]) / 2, b = (g[k] - g[512 - k]) / 2:
// a flat curve (b = 0) leaves the points as they were, a closed one (a = b = 0) clears them.
struct spectrumGains {
    float a[257];
    float br[257], bi[257]; // b w^k
};

void fillGains(spectrumGains& gains, const formCurve& curve) {
    float g[513];
    for (int i = 0; i < 512; ++i)
        g[i] = ((float(curve[2 * i]) + float(curve[2 * i + 1])) * 0.5f + 32768.0f) * (1.0f / 32768.0f);
    g[512] = g[511];
    for (int k = 0; k <= 256; ++k) {
        double angle = 2.0 * std::numbers::pi * double(k) / 1024.0;
        float b = (g[k] - g[512 - k]) * 0.5f;
        gains.a[k] = (g[k] + g[512 - k]) * 0.5f;
        gains.br[k] = b * float(std::cos(angle));
        gains.bi[k] = b * float(std::sin(angle));
    }
}

// Point k and its partner 512 - k from their old values, in floats or four at a time: the same
// operations in the same order either way, so the result is the same to the bit.
template <class value>
void scalePair(value& pr, value& pi, value& qr, value& qi, value a, value br, value bi) {
    value er = (pr + qr) * 0.5f, ei = (pi - qi) * 0.5f;
    value orr = (pi + qi) * 0.5f, oi = (qr - pr) * 0.5f;
    // E' = a E + b w^k O, O' = b w^-k E + a O.
    value fr = a * er + (br * orr - bi * oi), fi = a * ei + (br * oi + bi * orr);
    value gr = (br * er + bi * ei) + a * orr, gi = (br * ei - bi * er) + a * oi;
    // Point k = E' + i O', its partner conj(E') + i conj(O').
    pr = fr - gi;
    pi = fi + gr;
    qr = fr + gi;
    qi = gr - fi;
}

// Scales the packed spectrum of one block as its real spectrum, bin by bin.
void scaleSpectrum(float* points, const spectrumGains& gains) {
    // Point 0 is its own partner: E[0] and O[0] are its real and imaginary parts, and w^0 = 1.
    {
        float e = points[0], o = points[1];
        points[0] = gains.a[0] * e + gains.br[0] * o;
        points[1] = gains.br[0] * e + gains.a[0] * o;
    }
    // Points k to k + 3 with their partners 512 - k down to 509 - k, while the two do not meet.
    int k = 1;
    for (; k + 3 < 509 - k; k += 4) {
        float* p = points + 2 * k;
        float* q = points + 2 * (509 - k);
        float4 p0 = load4(p), p1 = load4(p + 4), q0 = load4(q), q1 = load4(q + 4);
        float4 pr = __builtin_shufflevector(p0, p1, 0, 2, 4, 6),
               pi = __builtin_shufflevector(p0, p1, 1, 3, 5, 7);
        float4 qr = __builtin_shufflevector(q0, q1, 6, 4, 2, 0),
               qi = __builtin_shufflevector(q0, q1, 7, 5, 3, 1);
        scalePair(pr, pi, qr, qi, load4(gains.a + k), load4(gains.br + k), load4(gains.bi + k));
        store4(p, __builtin_shufflevector(pr, pi, 0, 4, 1, 5));
        store4(p + 4, __builtin_shufflevector(pr, pi, 2, 6, 3, 7));
        store4(q, __builtin_shufflevector(qr, qi, 3, 7, 2, 6));
        store4(q + 4, __builtin_shufflevector(qr, qi, 1, 5, 0, 4));
    }
    for (; k < 256; ++k) {
        float* p = points + 2 * k;
        float* q = points + 2 * (512 - k);
        scalePair(p[0], p[1], q[0], q[1], gains.a[k], gains.br[k], gains.bi[k]);
    }
    // Point 256 is its own partner with b = 0.
    points[512] *= gains.a[256];
    points[513] *= gains.a[256];
}

void equalizeWithGains(float* block, const float* window, const spectrumGains& gains) {
    for (int i = 0; i < equalizerBlock; ++i)
        block[i] *= window[i];
    complexFft(block, 512, fftDirection::forward);
    scaleSpectrum(block, gains);
    complexFft(block, 512, fftDirection::inverse);
}

} // namespace

void equalizeBlock(float* block, const float* window, const formCurve& curve) {
    spectrumGains gains;
    fillGains(gains, curve);
    equalizeWithGains(block, window, gains);
}

namespace {

constexpr size_t half = equalizerBlock / 2;

// The samples are filtered in segments of 512: segment k is the first half of block k (samples
// [512k, 512k + 1024)) added to the second half of block k - 1. The blocks are independent, so
// runs of segments go to threads of their own; a run reads the segments just before and after it
// from copies taken before any thread writes.
struct segmentRun {
    size_t first = 0, end = 0;     // segments [first, end)
    const float* before = nullptr; // a copy of segment first - 1 zero past the sound, or none
    const float* after = nullptr;  // the same of segment end
};

// Segment k of s[0..n) into target, zero past the sound.
void copySegment(float* target, const float* s, size_t n, size_t k) {
    size_t from = k * half;
    size_t available = from >= n ? 0 : std::min(n - from, half);
    std::copy(s + from, s + from + available, target);
    std::fill(target + available, target + half, 0.0f);
}

// One run, in place. Every block is read before the samples it covers are written.
void filterRun(float* s, size_t n, const segmentRun& run, const formCurve& curve, float* work) {
    float* window = work;
    float* prev = window + equalizerBlock;
    float* cur = prev + equalizerBlock;
    fillTriangleWindow(window);
    spectrumGains gains;
    fillGains(gains, curve);

    auto fillHalf = [&](float* target, size_t k) {
        const float* copy = k + 1 == run.first ? run.before : k == run.end ? run.after : nullptr;
        if (copy) {
            std::copy(copy, copy + half, target);
            return;
        }
        copySegment(target, s, n, k);
    };
    auto fill = [&](float* block, size_t k) {
        fillHalf(block, k);
        fillHalf(block + half, k + 1);
    };

    if (run.first > 0) {
        fill(prev, run.first - 1);
        equalizeWithGains(prev, window, gains);
    }
    for (size_t k = run.first; k < run.end; ++k) {
        fill(cur, k);
        equalizeWithGains(cur, window, gains);
        size_t off = k * half;
        size_t count = std::min(n - off, half);
        if (k == 0)
            std::copy(cur, cur + count, s);
        else
            for (size_t i = 0; i < count; ++i)
                s[off + i] = cur[i] + prev[half + i];
        std::swap(prev, cur);
    }
}

// The triangle and the two overlapping blocks of one run, and with more than one run the copies
// of the segments around it.
constexpr size_t workFloats = 3 * size_t(equalizerBlock);
constexpr size_t copyFloats = 2 * half;
// Fewer segments than this per thread cost more to start than they save.
constexpr size_t segmentsPerThread = 64;
// The most runs a sound is divided into.
constexpr size_t mostParts = 16;

size_t workFor(size_t parts) {
    return parts * workFloats + (parts > 1 ? parts * copyFloats : 0);
}

// Filters s[0..n) in place, over the given number of threads; the result is the same however it
// is divided.
void filterWindow(float* s, size_t n, const formCurve& curve, size_t parts, std::vector<float>& work) {
    size_t segments = (n + half - 1) / half;
    std::array<segmentRun, mostParts> runs;
    float* copies = work.data() + parts * workFloats;
    for (size_t t = 0; t < parts; ++t) {
        segmentRun& run = runs[t];
        run.first = segments * t / parts;
        run.end = segments * (t + 1) / parts;
        if (parts == 1)
            continue;
        float* before = copies + t * copyFloats;
        float* after = before + half;
        if (run.first > 0) {
            copySegment(before, s, n, run.first - 1);
            run.before = before;
        }
        copySegment(after, s, n, run.end);
        run.after = after;
    }
    // Each run has work memory of its own, whichever thread takes it.
    runJobs(parts, 1, parts, [&](uint64_t t, size_t, size_t) {
        filterRun(s, n, runs[t], curve, work.data() + t * workFloats);
    });
}

size_t partsFor(size_t n, size_t threads) {
    size_t segments = (n + half - 1) / half;
    return std::max<size_t>(1, std::min({threads, segments, mostParts}));
}

} // namespace

size_t equalizerThreads(size_t n) {
    return threadsForJobs(((n + half - 1) / half) / segmentsPerThread);
}

void equalizeSamples(float* samples, size_t n, const formCurve& curve, size_t threads) {
    size_t parts = partsFor(n, threads);
    std::vector<float> work(workFor(parts));
    filterWindow(samples, n, curve, parts, work);
}

bool effectEqualizer::placeWindow(uint64_t count, uint32_t rate, uint64_t& a, uint64_t& n) const {
    a = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t length = msToSamples(static_cast<uint32_t>(lengthMs), rate);
    if (a >= count)
        return false;
    n = a + length <= count ? length : count - a;
    return true;
}

bool effectEqualizer::process(sampleBuffer& buffer, renderContext& context) {
    uint64_t a = 0, n = 0;
    if (!placeWindow(buffer.size(), context.sampleRate, a, n))
        return true;
    size_t threads = equalizerThreads(size_t(n));
    if (!context.fits(workFor(partsFor(size_t(n), threads)) * sizeof(float)))
        return context.reportOutOfMemory();
    try {
        equalizeSamples(buffer.data() + a, size_t(n), curve, threads);
    } catch (const std::bad_alloc&) {
        return context.reportOutOfMemory();
    }
    return true;
}

namespace {

// The window [start, start + width) of the sound before it, filtered as filterRun does, a stretch
// at a time: output segment k needs blocks k - 1 and k, so a stretch takes its input from one
// segment before it to two after.
class equalizedStream : public soundStream {
public:
    equalizedStream(std::unique_ptr<soundStream> input, uint64_t start, uint64_t width,
                    const formCurve& curve)
        : soundStream(input->length()), input(std::move(input)), start(start), width(width) {
        fillTriangleWindow(window);
        fillGains(gains, curve);
    }

private:
    void make(uint64_t from, float* out, size_t n) const override {
        uint64_t end = from + n, stop = start + width;
        if (from < start)
            input->read(from, out, size_t(std::min(end, start) - from));
        if (end > stop) {
            uint64_t after = std::max(from, stop);
            input->read(after, out + (after - from), size_t(end - after));
        }
        if (end > start && from < stop) {
            uint64_t first = std::max(from, start) - start;
            filter(first, std::min(end, stop) - start, out + (first + start - from));
        }
    }

    // Blocks taken from one reading of the input.
    static constexpr uint64_t blocksPerRead = 8;

    // Window samples [first, end) into out.
    void filter(uint64_t first, uint64_t end, float* out) const {
        float held[(blocksPerRead + 1) * half];
        uint64_t heldFrom = UINT64_MAX; // the first segment held
        float blocks[2][equalizerBlock];
        float* prev = blocks[0];
        float* cur = blocks[1];
        uint64_t lastSegment = (end - 1) / half;
        uint64_t firstSegment = first / half;
        for (uint64_t k = firstSegment > 0 ? firstSegment - 1 : 0; k <= lastSegment; ++k) {
            if (heldFrom == UINT64_MAX || k >= heldFrom + blocksPerRead) {
                heldFrom = k;
                uint64_t at = k * half;
                size_t inside = size_t(std::min<uint64_t>(std::size(held), width - std::min(width, at)));
                input->read(start + at, held, inside);
                std::fill(held + inside, std::end(held), 0.0f);
            }
            std::copy_n(held + (k - heldFrom) * half, equalizerBlock, cur);
            equalizeWithGains(cur, window, gains);
            if (k >= firstSegment) {
                uint64_t segmentStart = k * half;
                uint64_t from = std::max(first, segmentStart);
                uint64_t to = std::min({end, segmentStart + half, width});
                for (uint64_t q = from; q < to; ++q) {
                    size_t i = size_t(q - segmentStart);
                    out[q - first] = k == 0 ? cur[i] : cur[i] + prev[half + i];
                }
            }
            std::swap(prev, cur);
        }
    }

    std::unique_ptr<soundStream> input;
    uint64_t start, width;
    float window[equalizerBlock];
    spectrumGains gains;
};

} // namespace

std::unique_ptr<soundStream> effectEqualizer::makeStream(std::unique_ptr<soundStream> input,
                                                         renderContext& context) {
    uint64_t a = 0, n = 0;
    if (!placeWindow(input->length(), context.sampleRate, a, n))
        return input;
    return std::make_unique<equalizedStream>(std::move(input), a, n, curve);
}

bool effectEqualizer::save(std::FILE* file) const {
    return writeI32(file, startMs) && writeI32(file, lengthMs) && writeI32(file, strength) &&
           writeCurve(file, curve);
}

bool effectEqualizer::load(std::FILE* file) {
    return readI32(file, startMs) && readI32(file, lengthMs) && readI32(file, strength) &&
           readCurve(file, curve);
}

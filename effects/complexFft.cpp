#include "effects/complexFft.h"

#include "effects/floatVector.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Stages with up to this many twiddle factors take them from a table and run block by block, so
// that the array is swept once per stage instead of once per factor. A stage's factors depend only
// on its size and direction; the table holds them as the recurrence below produces them, so every
// butterfly computes the same floats either way.
constexpr size_t tabledTwiddles = 2048;

uint32_t reverseBits(uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// The bit-reversal swaps of 512 points, in the order the loop over the points makes them.
constexpr size_t equalizerPoints = 512;

struct swapList {
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    swapList() {
        const int bits = std::countr_zero(equalizerPoints);
        for (size_t k = 1; k + 1 < equalizerPoints; ++k) {
            size_t r = reverseBits(uint32_t(k)) >> (32 - bits);
            if (r > k)
                pairs.emplace_back(uint16_t(k), uint16_t(r));
        }
    }
};

const swapList& equalizerSwaps() {
    static const swapList swaps;
    return swaps;
}

struct twiddle {
    float wpr, wpi;
};

// The recurrence's step for a stage of size mmax (in floats).
twiddle stageStep(size_t mmax, float sign) {
    float theta = 6.2831855f / (sign * float(mmax));
    auto wtemp = static_cast<float>(std::sin(0.5 * double(theta)));
    auto wpi = static_cast<float>(std::sin(double(theta)));
    return {-2.0f * wtemp * wtemp, wpi};
}

void advance(float& wr, float& wi, twiddle step) {
    float oldWr = wr;
    wr = wr * step.wpr - wi * step.wpi + wr;
    wi = wi * (step.wpr + 1.0f) + oldWr * step.wpi;
}

// Two complex points at a time: (re0, im0, re1, im1).
using pair4 = float4;

// A stage of butterflies, eight floats (four complex points) at a time where the processor has
// 256-bit vectors: every element goes through the same operations in the same order as four at a
// time, so the result is the same to the bit.
typedef float pair8 __attribute__((vector_size(32)));

__attribute__((target("avx"))) void wideStage(float* data, size_t size, size_t mmax, const float* pairR,
                                              const float* pairI) {
    const size_t istep = 2 * mmax;
    for (size_t base = 0; base < size; base += istep) {
        float* top = data + base;
        float* bottom = top + mmax;
        for (size_t f = 0; f < mmax; f += 8) {
            pair8 b, a, r, i;
            std::memcpy(&b, bottom + f, sizeof b);
            std::memcpy(&r, pairR + f, sizeof r);
            std::memcpy(&i, pairI + f, sizeof i);
            pair8 swapped = __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
            pair8 t = b * r + swapped * i;
            std::memcpy(&a, top + f, sizeof a);
            pair8 low = a - t, high = a + t;
            std::memcpy(bottom + f, &low, sizeof low);
            std::memcpy(top + f, &high, sizeof high);
        }
    }
}

bool hasWideVectors() {
    static const bool wide = __builtin_cpu_supports("avx");
    return wide;
}

struct twiddleTable {
    // The stage with f factors starts at entry f - 1. Besides the factors themselves each entry is
    // kept as (wr, wr) and (-wi, wi), so that a butterfly on two interleaved points is
    // b * (wr, wr) + swap(b) * (-wi, wi): the same products and sums as the scalar form.
    float r[2 * tabledTwiddles], i[2 * tabledTwiddles];
    float rr[4 * tabledTwiddles], ii[4 * tabledTwiddles];

    explicit twiddleTable(float sign) {
        for (size_t factors = 1; factors <= tabledTwiddles; factors *= 2) {
            twiddle step = stageStep(2 * factors, sign);
            float wr = 1.0f, wi = 0.0f;
            for (size_t q = 0; q < factors; ++q) {
                size_t e = factors - 1 + q;
                r[e] = wr;
                i[e] = wi;
                rr[2 * e] = rr[2 * e + 1] = wr;
                ii[2 * e] = -wi;
                ii[2 * e + 1] = wi;
                advance(wr, wi, step);
            }
        }
    }
};

const twiddleTable& tableFor(bool inverse) {
    static const twiddleTable forward(1.0f), backward(-1.0f);
    return inverse ? backward : forward;
}

} // namespace

void complexFft(float* data, size_t n, fftDirection direction) {
    const bool inverse = direction == fftDirection::inverse;
    const size_t size = 2 * n;

    // Bit-reversal reordering: complex point k changes place with the point whose index is k's
    // bits reversed.
    const int bits = std::countr_zero(n);
    if (n == equalizerPoints) {
        // The equalizer's size, every block: its swaps are listed once.
        for (const auto& [k, r] : equalizerSwaps().pairs) {
            std::swap(data[2 * r], data[2 * k]);
            std::swap(data[2 * r + 1], data[2 * k + 1]);
        }
    } else {
        for (size_t k = 1; k + 1 < n; ++k) {
            size_t r = reverseBits(uint32_t(k)) >> (32 - bits);
            if (r > k) {
                std::swap(data[2 * r], data[2 * k]);
                std::swap(data[2 * r + 1], data[2 * k + 1]);
            }
        }
    }

    const float sign = inverse ? -1.0f : 1.0f;
    const twiddleTable& table = tableFor(inverse);
    for (size_t mmax = 2; size > mmax; mmax *= 2) {
        const size_t istep = 2 * mmax;
        const size_t factors = mmax / 2;

        auto butterfly = [data](size_t a, float wr, float wi, size_t offset) {
            size_t b = a + offset;
            float tr = wr * data[b] - wi * data[b + 1];
            float ti = wr * data[b + 1] + wi * data[b];
            data[b] = data[a] - tr;
            data[b + 1] = data[a + 1] - ti;
            data[a] = data[a] + tr;
            data[a + 1] = data[a + 1] + ti;
        };

        if (factors <= tabledTwiddles) {
            const float* tableR = table.r + factors - 1;
            const float* tableI = table.i + factors - 1;
            if (factors == 1) {
                // Two blocks of two points at a time, each butterfly with the factor (1, 0).
                const pair4 one = {tableR[0], tableR[0], tableR[0], tableR[0]};
                const pair4 zero = {-tableI[0], tableI[0], -tableI[0], tableI[0]};
                size_t base = 0;
                for (; base + 8 <= size; base += 8) {
                    pair4 first = load4(data + base), second = load4(data + base + 4);
                    pair4 a = __builtin_shufflevector(first, second, 0, 1, 4, 5);
                    pair4 b = __builtin_shufflevector(first, second, 2, 3, 6, 7);
                    pair4 t = b * one + __builtin_shufflevector(b, b, 1, 0, 3, 2) * zero;
                    pair4 top = a + t, bottom = a - t;
                    store4(data + base, __builtin_shufflevector(top, bottom, 0, 1, 4, 5));
                    store4(data + base + 4, __builtin_shufflevector(top, bottom, 2, 3, 6, 7));
                }
                for (; base < size; base += istep)
                    butterfly(base, tableR[0], tableI[0], mmax);
                continue;
            }
            const float* pairR = table.rr + 2 * (factors - 1);
            const float* pairI = table.ii + 2 * (factors - 1);
            if (factors >= 4 && hasWideVectors()) {
                wideStage(data, size, mmax, pairR, pairI);
                continue;
            }
            for (size_t base = 0; base < size; base += istep) {
                float* top = data + base;
                float* bottom = top + mmax;
                for (size_t f = 0; f < 2 * factors; f += 4) {
                    pair4 b = load4(bottom + f);
                    pair4 swapped = __builtin_shufflevector(b, b, 1, 0, 3, 2);
                    pair4 t = b * load4(pairR + f) + swapped * load4(pairI + f);
                    pair4 a = load4(top + f);
                    store4(bottom + f, a - t);
                    store4(top + f, a + t);
                }
            }
        } else {
            twiddle step = stageStep(mmax, sign);
            float wr = 1.0f, wi = 0.0f;
            for (size_t m = 0; m < mmax; m += 2) {
                for (size_t i = m; i < size; i += istep)
                    butterfly(i, wr, wi, mmax);
                advance(wr, wi, step);
            }
        }
    }

    if (inverse) {
        float scale = 1.0f / float(n);
        for (size_t i = 0; i < size; ++i)
            data[i] *= scale;
    }
}

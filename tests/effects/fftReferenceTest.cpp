// The transform is restructured for speed (tabled twiddles, blocks, two points per vector); it
// must still compute exactly the floats of the plain in-place algorithm written out below.

#include "effects/complexFft.h"

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Works in place on n interleaved complex points, n a power of two: bit-reversal first, then
// log2(n) butterfly passes. The order and grouping of the float operations matter as much as the
// formula, because the test compares bits.
void plainFft(float* data, size_t n, bool inverse) {
    float* d = data - 1; // 1-based, as the butterflies are usually written
    const size_t size = 2 * n;
    size_t j = 1;
    for (size_t i = 1; i < size; i += 2) {
        if (j > i) {
            std::swap(d[j], d[i]);
            std::swap(d[j + 1], d[i + 1]);
        }
        // Adds one to j as a bit-reversed counter, carrying from the top bit down. For n = 8, j
        // runs 1, 9, 5, so points 1 and 4 change places while point 2 stays.
        size_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    const float sign = inverse ? -1.0f : 1.0f;
    size_t mmax = 2;
    while (size > mmax) {
        size_t istep = 2 * mmax;
        float theta = 6.2831855f / (sign * float(mmax));
        auto wtemp = static_cast<float>(std::sin(0.5 * double(theta)));
        auto wpi = static_cast<float>(std::sin(double(theta)));
        // cos(theta) - 1 written as -2 sin²(theta / 2), which keeps its precision when theta is
        // small. With mmax = 4, wpr is about -1 and wpi 1, turning w from (1, 0) to about (0, 1).
        float wpr = -2.0f * wtemp * wtemp;
        float wr = 1.0f, wi = 0.0f;
        for (size_t m = 1; m < mmax; m += 2) {
            for (size_t i = m; i <= size; i += istep) {
                size_t k = i + mmax;
                float tr = wr * d[k] - wi * d[k + 1];
                float ti = wr * d[k + 1] + wi * d[k];
                d[k] = d[i] - tr;
                d[k + 1] = d[i + 1] - ti;
                d[i] = d[i] + tr;
                d[i + 1] = d[i + 1] + ti;
            }
            // The update of wi needs wr from before this step.
            float oldWr = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * (wpr + 1.0f) + oldWr * wpi;
        }
        mmax = istep;
    }
    if (inverse) {
        float scale = 1.0f / float(n);
        for (size_t i = 0; i < size; ++i)
            data[i] *= scale;
    }
}

TEST(complexFftTest, computesTheFloatsOfThePlainAlgorithm) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
    for (size_t n = 2; n <= 65536; n *= 2) {
        for (bool inverse : {false, true}) {
            std::vector<float> input(2 * n);
            for (float& v : input)
                v = value(random);
            std::vector<float> fast = input, plain = input;
            complexFft(fast.data(), n, inverse ? fftDirection::inverse : fftDirection::forward);
            plainFft(plain.data(), n, inverse);
            // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 fails.
            EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0)
                << "n " << n << (inverse ? " inverse" : " forward");
        }
    }
}

} // namespace

// The complex FFT against a plain DFT, and the equalizer's block filter and window handling.

#include "base/usableCores.h"
#include "effects/complexFft.h"
#include "effects/effectEqualizer.h"
#include "testSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace {

using cplx = std::complex<double>;

// The transform as the header defines it, summed directly in double.
std::vector<cplx> plainDft(const std::vector<cplx>& x, bool inverse) {
    const size_t n = x.size();
    const double sign = inverse ? -1.0 : 1.0;
    std::vector<cplx> out(n);
    for (size_t k = 0; k < n; ++k) {
        cplx sum = 0;
        for (size_t m = 0; m < n; ++m)
            sum += x[m] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double((m * k) % n) / double(n));
        out[k] = inverse ? sum / double(n) : sum;
    }
    return out;
}

std::vector<float> interleave(const std::vector<cplx>& x) {
    std::vector<float> data;
    for (auto& c : x) {
        data.push_back(float(c.real()));
        data.push_back(float(c.imag()));
    }
    return data;
}

std::vector<cplx> randomPoints(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<cplx> x(n);
    for (auto& c : x)
        c = cplx(value(random), value(random));
    return x;
}

double norm2(const std::vector<cplx>& x) {
    double sum = 0;
    for (auto& c : x)
        sum += std::norm(c);
    return std::sqrt(sum);
}

// Single precision throughout: rounding grows with the log n passes, and the twiddle factors come
// from a float recurrence whose error grows with the number of steps in the last pass (n / 2).
double fftTolerance(size_t n) {
    return 1e-6 * (std::log2(double(n)) + std::sqrt(double(n)));
}

// Largest distance between the transformed floats and the reference points.
double largestError(const std::vector<float>& data, const std::vector<cplx>& expected) {
    double worst = 0;
    for (size_t k = 0; k < expected.size(); ++k)
        worst = std::max(worst, std::abs(cplx(data[2 * k], data[2 * k + 1]) - expected[k]));
    return worst;
}

TEST(complexFftTest, impulseAtPointOneGivesPositiveExponentials) {
    std::vector<float> data(16, 0.0f);
    data[2] = 1.0f; // point 1 = (1, 0)
    complexFft(data.data(), 8, fftDirection::forward);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(data[2 * k], std::cos(2 * std::numbers::pi * k / 8), 1e-6);
        EXPECT_NEAR(data[2 * k + 1], std::sin(2 * std::numbers::pi * k / 8), 1e-6);
    }
    EXPECT_NEAR(data[2], 0.70710678, 1e-6);
    EXPECT_NEAR(data[3], 0.70710678, 1e-6);
}

TEST(complexFftTest, inverseOfAnImpulseAtPointOneGivesNegativeExponentialsOverN) {
    std::vector<float> data(16, 0.0f);
    data[2] = 1.0f;
    complexFft(data.data(), 8, fftDirection::inverse);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(data[2 * k], std::cos(2 * std::numbers::pi * k / 8) / 8, 1e-7);
        EXPECT_NEAR(data[2 * k + 1], -std::sin(2 * std::numbers::pi * k / 8) / 8, 1e-7);
    }
}

class complexFftSizeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(complexFftSizeTest, matchesPlainDftBothWays) {
    const size_t n = GetParam();
    auto x = randomPoints(n, unsigned(n));
    const double tolerance = fftTolerance(n) * norm2(x);

    auto data = interleave(x);
    complexFft(data.data(), n, fftDirection::forward);
    EXPECT_LE(largestError(data, plainDft(x, false)), tolerance);

    data = interleave(x);
    complexFft(data.data(), n, fftDirection::inverse);
    EXPECT_LE(largestError(data, plainDft(x, true)), tolerance / double(n));
}

INSTANTIATE_TEST_SUITE_P(powersOfTwo, complexFftSizeTest, ::testing::Values(2, 4, 8, 16, 32, 256, 512, 2048));

class complexFftRoundTripTest : public ::testing::TestWithParam<size_t> {};

TEST_P(complexFftRoundTripTest, forwardThenInverseReturnsTheInput) {
    const size_t n = GetParam();
    auto x = randomPoints(n, unsigned(n) + 1);
    auto data = interleave(x);
    complexFft(data.data(), n, fftDirection::forward);
    complexFft(data.data(), n, fftDirection::inverse);
    EXPECT_LE(largestError(data, x), 4 * fftTolerance(n));
}

// The spectrum analysis goes up to 64k points.
INSTANTIATE_TEST_SUITE_P(powersOfTwo, complexFftRoundTripTest,
                         ::testing::Values(2, 8, 64, 1024, 4096, 16384, 65536));

TEST(complexFftTest, largeTransformMatchesSingleDftBins) {
    // A full plain DFT of 64k points is too slow; a few bins summed directly show the same.
    const size_t n = 65536;
    auto x = randomPoints(n, 7);
    auto data = interleave(x);
    complexFft(data.data(), n, fftDirection::forward);
    const double tolerance = fftTolerance(n) * norm2(x);
    for (size_t k : {size_t(0), size_t(1), size_t(2), size_t(1000), size_t(32767), size_t(32768), n - 1}) {
        cplx sum = 0;
        for (size_t m = 0; m < n; ++m)
            sum += x[m] * std::polar(1.0, 2.0 * std::numbers::pi * double((m * k) % n) / double(n));
        SCOPED_TRACE(k);
        EXPECT_LE(std::abs(cplx(data[2 * k], data[2 * k + 1]) - sum), tolerance);
    }
}

// The window, the spectrum scaling and the back transform of one block, in double: the real
// spectrum of the 1024 windowed samples, bin k (k/512 of half the rate) scaled by curve pair k, the
// bin at half the rate by the last pair, each bin above it as its mirror image below.
std::vector<double> referenceBlock(const std::vector<float>& block, const formCurve& curve) {
    auto w = [](int i) { return i < 512 ? 2.0 * i / 1023.0 : 2.0 - 2.0 * i / 1023.0; };
    std::vector<cplx> samples(1024);
    for (int i = 0; i < 1024; ++i)
        samples[i] = block[i] * w(i);
    auto spectrum = plainDft(samples, false);
    for (int bin = 0; bin < 1024; ++bin) {
        int pair = std::min(bin <= 512 ? bin : 1024 - bin, 511);
        spectrum[bin] *= ((curve[2 * pair] + curve[2 * pair + 1]) * 0.5 + 32768.0) / 32768.0;
    }
    std::vector<double> out;
    for (auto& c : plainDft(spectrum, true))
        out.push_back(c.real());
    return out;
}

std::vector<float> testBlock() {
    std::vector<float> block(equalizerBlock);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-2000.0f, 2000.0f);
    for (int i = 0; i < equalizerBlock; ++i)
        block[i] = 8000.0f * float(std::sin(i * 0.07)) + noise(random);
    return block;
}

struct curveCase {
    const char* name;
    formCurve curve;
};

void PrintTo(const curveCase& c, std::ostream* os) {
    *os << c.name;
}

formCurve uniformCurve(int16_t even, int16_t odd) {
    formCurve c;
    for (int i = 0; i < formCurveSize; ++i)
        c[i] = i % 2 == 0 ? even : odd;
    return c;
}

// Every pair closed except one, so a wrong pair-to-point mapping leaves the wrong frequency.
formCurve onlyPairOpen(int pair) {
    formCurve c = uniformCurve(-32768, -32768);
    c[2 * pair] = 0;
    c[2 * pair + 1] = 0;
    return c;
}

std::vector<curveCase> blockCases() {
    std::vector<curveCase> cases = {
        {"flat", uniformCurve(0, 0)},
        {"closed", uniformCurve(-32768, -32768)},
        {"halfByAveragedPair", uniformCurve(-32768, 0)},
        {"nearlyDouble", uniformCurve(32767, 32767)},
        {"pair0", onlyPairOpen(0)},
        {"pair1", onlyPairOpen(1)},
        {"pair2", onlyPairOpen(2)},
        {"pair3", onlyPairOpen(3)},
        {"pair510", onlyPairOpen(510)},
        {"pair511", onlyPairOpen(511)},
    };
    formCurve sine;
    fillFormCurve(sine, 's');
    cases.push_back({"sine", sine});
    formCurve mixed;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (auto& v : mixed)
        v = int16_t(value(random));
    cases.push_back({"random", mixed});
    return cases;
}

class equalizeBlockTest : public ::testing::TestWithParam<curveCase> {};

TEST_P(equalizeBlockTest, matchesWindowedSpectrumScaledByTheCurve) {
    std::vector<float> window(equalizerBlock);
    fillTriangleWindow(window.data());
    auto block = testBlock();
    auto expected = referenceBlock(block, GetParam().curve);
    equalizeBlock(block.data(), window.data(), GetParam().curve);
    double worst = 0;
    for (int i = 0; i < equalizerBlock; ++i)
        worst = std::max(worst, std::fabs(block[i] - expected[i]));
    EXPECT_LE(worst, 0.05);
}

INSTANTIATE_TEST_SUITE_P(curves, equalizeBlockTest, ::testing::ValuesIn(blockCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(equalizerWindowTest, triangleRisesAndFallsAndHalvesSumToAConstant) {
    std::vector<float> w(equalizerBlock);
    fillTriangleWindow(w.data());
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_NEAR(w[511], 0.999, 1e-3);
    EXPECT_NEAR(w[512], 0.999, 1e-3);
    EXPECT_NEAR(w[1022], 0.002, 1e-4);
    EXPECT_EQ(w[1023], 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(w[i] + w[i + 512], 2.0 - 1024.0 / 1023.0, 1e-6) << i;
}

class equalizerTest : public engineTest {
protected:
    // Distinct values everywhere, so a sample written to the wrong place shows.
    static sampleBuffer testSound(size_t count) {
        sampleBuffer s(count);
        for (size_t i = 0; i < count; ++i)
            s[i] = 6000.0f * float(std::sin(double(i) * 0.013)) + float(i % 101) * 20.0f + 100.0f;
        return s;
    }
};

struct windowCase {
    const char* name;
    size_t count;
    int32_t startMs;
    int32_t lengthMs;
    size_t first;  // window start in samples at 22050 Hz
    size_t length; // window length in samples, cut at the end of the sound
};

void PrintTo(const windowCase& c, std::ostream* os) {
    *os << c.name;
}

class equalizerWindowCaseTest : public equalizerTest, public ::testing::WithParamInterface<windowCase> {};

// With the flat curve the filter only applies the overlapped triangles: the first 512 samples of
// the window are faded in, the rest scaled by the constant sum of two halves.
TEST_P(equalizerWindowCaseTest, flatCurveFadesInAndScalesOnlyTheWindow) {
    const windowCase& c = GetParam();
    effectEqualizer eq(static_cast<uint32_t>(c.lengthMs));
    eq.startMs = c.startMs;
    sampleBuffer original = testSound(c.count);
    sampleBuffer sound = original;

    ASSERT_TRUE(eq.run(sound, render));
    ASSERT_EQ(sound.size(), c.count);
    EXPECT_TRUE(messages.shown.empty());
    for (size_t i = 0; i < c.count; ++i) {
        if (i < c.first || i >= c.first + c.length) {
            ASSERT_EQ(sound[i], original[i]) << "outside the window at " << i;
            continue;
        }
        size_t k = i - c.first;
        double factor = k < 512 ? double(float(2 * k) / 1023.0f) : 2.0 - 1024.0 / 1023.0;
        ASSERT_NEAR(sound[i], original[i] * factor, 0.02) << "inside the window at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(windows, equalizerWindowCaseTest,
                         ::testing::Values(windowCase{"wholeSound", 4096, 0, 1000, 0, 4096},
                                           windowCase{"exactlyOneBlock", 1024, 0, 3000, 0, 1024},
                                           windowCase{"middle", 8000, 50, 100, 1102, 2205},
                                           windowCase{"shorterThanHalfABlock", 8000, 100, 10, 2205, 220},
                                           windowCase{"betweenHalfAndWholeBlock", 8000, 0, 40, 0, 882},
                                           windowCase{"runsPastTheEnd", 5000, 200, 1000, 4410, 590},
                                           windowCase{"startsAtTheEnd", 2205, 100, 100, 2205, 0},
                                           windowCase{"startsBeyondTheEnd", 2048, 1000, 500, 2048, 0},
                                           windowCase{"emptyWindow", 4096, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The blocks one after another, as the filter is defined: segment k is the first half of block k
// added to the second half of block k - 1.
std::vector<float> equalizedOneByOne(const std::vector<float>& s, const formCurve& curve) {
    std::vector<float> window(1024), out(s.size());
    fillTriangleWindow(window.data());
    std::vector<float> prev;
    for (size_t off = 0; off < s.size(); off += 512) {
        std::vector<float> cur(1024, 0.0f);
        for (size_t i = 0; i < 1024 && off + i < s.size(); ++i)
            cur[i] = s[off + i];
        equalizeBlock(cur.data(), window.data(), curve);
        for (size_t i = 0; i < 512 && off + i < s.size(); ++i)
            out[off + i] = prev.empty() ? cur[i] : cur[i] + prev[512 + i];
        prev = cur;
    }
    return out;
}

// However the blocks are shared out, every sample is what the blocks one after another give: a
// run that read a neighbour's samples after that neighbour wrote them, or lost a block at its
// edge, shows here.
TEST(equalizerThreadsTest, anyNumberOfThreadsGivesTheSameSound) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-20000.0f, 20000.0f);
    // 37 segments and a partial one.
    std::vector<float> sound(37 * 512 + 300);
    for (float& s : sound)
        s = level(random);
    formCurve curve{};
    for (int i = 0; i < formCurveSize; ++i)
        curve[i] = int16_t(i % 3 == 0 ? -30000 : i % 7 * 4000);
    const std::vector<float> expected = equalizedOneByOne(sound, curve);

    for (size_t threads : {1u, 2u, 3u, 5u, 16u, 100u}) {
        SCOPED_TRACE(threads);
        std::vector<float> filtered = sound;
        equalizeSamples(filtered.data(), filtered.size(), curve, threads);
        ASSERT_EQ(filtered, expected);
    }
}

TEST(equalizerThreadsTest, shortSoundsAndSingleCoresUseOneThread) {
    EXPECT_EQ(equalizerThreads(1024), 1u);
    EXPECT_LE(equalizerThreads(44100 * 60), usableCores());
}

// A power-of-two transform in double, a check on the filter independent of the one it uses.
void referenceFft(std::vector<cplx>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len *= 2)
        for (size_t base = 0; base < n; base += len)
            for (size_t q = 0; q < len / 2; ++q) {
                cplx w = std::polar(1.0, 2.0 * std::numbers::pi * double(q) / double(len));
                cplx a = x[base + q], b = w * x[base + q + len / 2];
                x[base + q] = a + b;
                x[base + q + len / 2] = a - b;
            }
}

TEST(equalizerReferenceTest, transformIsTheDft) {
    auto x = randomPoints(64, 9);
    auto fast = x;
    referenceFft(fast);
    auto plain = plainDft(x, false);
    for (size_t k = 0; k < x.size(); ++k)
        EXPECT_LE(std::abs(fast[k] - plain[k]), 1e-12) << k;
}

// The gain of curve pair k as the filter reads it, with the constant of the overlapped triangles.
double pairGainDb(const formCurve& curve, int pair) {
    double gain = ((curve[2 * pair] + curve[2 * pair + 1]) * 0.5 + 32768.0) / 32768.0;
    return 20.0 * std::log10(gain * (2.0 - 1024.0 / 1023.0));
}

// A dip of the given depth in decibels around one pair, smooth so that a band sees one gain.
formCurve notchCurve(int centrePair, double depthDb, double widthPairs) {
    formCurve c;
    for (int i = 0; i < formCurveSize; ++i) {
        double d = (i / 2 - centrePair) / widthPairs;
        double gain = std::pow(10.0, -depthDb * std::exp(-0.5 * d * d) / 20.0);
        c[i] = int16_t(std::lround(gain * 32768.0 - 32768.0));
    }
    return c;
}

curveCase shape(const char* name, char code) {
    formCurve c;
    fillFormCurve(c, code);
    return {name, c};
}

class equalizerResponseTest : public ::testing::TestWithParam<curveCase> {};

// White noise through the filter: the output's power over its input's in a narrow band round
// each of a row of frequencies, estimated from Hann-windowed 1024-point spectra of both, is the
// curve's gain at that frequency, curve pair k standing for k/512 of half the sample rate.
TEST_P(equalizerResponseTest, whiteNoiseIsScaledByTheCurveAtEachFrequency) {
    const formCurve& curve = GetParam().curve;
    const size_t frame = 1024, blocks = 400;
    std::vector<float> sound(blocks * frame);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> level(-10000.0f, 10000.0f);
    for (float& s : sound)
        s = level(random);
    std::vector<float> filtered = sound;
    equalizeSamples(filtered.data(), filtered.size(), curve, equalizerThreads(filtered.size()));

    // Power per analysis bin; bin k of the 1024-point frames is curve pair k.
    std::vector<double> powerIn(frame / 2), powerOut(frame / 2);
    std::vector<cplx> in(frame), out(frame);
    for (size_t at = frame; at + 2 * frame <= sound.size(); at += frame / 2) {
        for (size_t i = 0; i < frame; ++i) {
            double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frame));
            in[i] = hann * sound[at + i];
            out[i] = hann * filtered[at + i];
        }
        referenceFft(in);
        referenceFft(out);
        for (size_t k = 0; k < frame / 2; ++k) {
            powerIn[k] += std::norm(in[k]);
            powerOut[k] += std::norm(out[k]);
        }
    }
    for (int centre = 8; centre < 512; centre += 24) {
        double sumIn = 0, sumOut = 0;
        for (int k = centre - 2; k <= centre + 2; ++k) {
            sumIn += powerIn[size_t(k)];
            sumOut += powerOut[size_t(k)];
        }
        double measured = 10.0 * std::log10(sumOut / sumIn);
        EXPECT_NEAR(measured, pairGainDb(curve, centre), 1.0) << "band round pair " << centre;
    }
}

INSTANTIATE_TEST_SUITE_P(curves, equalizerResponseTest,
                         ::testing::Values(shape("falling", 'P'), shape("rising", 'p'),
                                           curveCase{"notch", notchCurve(200, 24.0, 30.0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(equalizerTest, closedCurveSilencesTheWindowOnly) {
    effectEqualizer eq(100);
    eq.startMs = 50;
    eq.curve = uniformCurve(-32768, -32768);
    sampleBuffer original = testSound(6000);
    sampleBuffer sound = original;
    ASSERT_TRUE(eq.run(sound, render));
    for (size_t i = 0; i < sound.size(); ++i) {
        if (i >= 1102 && i < 1102 + 2205)
            ASSERT_NEAR(sound[i], 0.0f, 1e-3) << i;
        else
            ASSERT_EQ(sound[i], original[i]) << i;
    }
}

TEST_F(equalizerTest, emptySoundFails) {
    effectEqualizer eq(100);
    sampleBuffer sound;
    EXPECT_FALSE(eq.run(sound, render));
    EXPECT_TRUE(sound.empty());
}

// windowClampTest shows which fields are corrected; the corrected empty window filters nothing.
TEST_F(equalizerTest, correctedNegativeWindowLeavesTheSound) {
    effectEqualizer eq(0);
    eq.startMs = -5;
    eq.lengthMs = -7;
    sampleBuffer original = testSound(2048);
    sampleBuffer sound = original;
    ASSERT_TRUE(eq.run(sound, render));
    EXPECT_EQ(sound, original);
}

TEST_F(equalizerTest, windowInSamplesFollowsTheSampleRate) {
    render.sampleRate = 11025;
    effectEqualizer eq(100); // 1102 samples from 1102
    eq.startMs = 100;
    eq.curve = uniformCurve(-32768, -32768);
    sampleBuffer original = testSound(4000);
    sampleBuffer sound = original;
    ASSERT_TRUE(eq.run(sound, render));
    EXPECT_EQ(sound[1101], original[1101]);
    EXPECT_NEAR(sound[1102], 0.0f, 1e-3);
    EXPECT_NEAR(sound[2203], 0.0f, 1e-3);
    EXPECT_EQ(sound[2204], original[2204]);
}

TEST(equalizerEffectTest, constructorDefaults) {
    effectEqualizer eq(0);
    EXPECT_EQ(eq.typeCode, 8);
    EXPECT_FALSE(eq.isSource);
    EXPECT_TRUE(eq.enabled);
    EXPECT_EQ(eq.lengthMs, 0);
    EXPECT_EQ(eq.startMs, 0);
    EXPECT_EQ(eq.strength, 100);
    EXPECT_EQ(eq.curve, uniformCurve(0, 0));
    EXPECT_STREQ(eq.displayName(), "Эквалайзер");
    EXPECT_EQ(effectEqualizer(750).lengthMs, 750);
}

std::vector<unsigned char> fileBytes(std::FILE* file) {
    std::rewind(file);
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

uint32_t littleEndian32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(equalizerEffectTest, payloadHoldsStartLengthStrengthAndCurve) {
    effectEqualizer eq(1500);
    eq.startMs = 250;
    eq.strength = -3;
    for (int i = 0; i < formCurveSize; ++i)
        eq.curve[i] = int16_t(i * 61 - 30000);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(eq.save(file));
    auto bytes = fileBytes(file);
    ASSERT_EQ(bytes.size(), 12u + 2 * formCurveSize);
    EXPECT_EQ(littleEndian32(bytes, 0), 250u);
    EXPECT_EQ(littleEndian32(bytes, 4), 1500u);
    EXPECT_EQ(littleEndian32(bytes, 8), uint32_t(-3));
    EXPECT_EQ(int16_t(bytes[12 + 2 * 5] | bytes[13 + 2 * 5] << 8), eq.curve[5]);

    std::rewind(file);
    effectEqualizer loaded(0);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.startMs, 250);
    EXPECT_EQ(loaded.lengthMs, 1500);
    EXPECT_EQ(loaded.strength, -3);
    EXPECT_EQ(loaded.curve, eq.curve);
    std::fclose(file);
}

TEST(equalizerEffectTest, truncatedPayloadFailsToLoad) {
    effectEqualizer eq(1500);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(eq.save(file));
    auto bytes = fileBytes(file);
    std::fclose(file);
    for (size_t keep : {size_t(0), size_t(6), size_t(12), bytes.size() - 1}) {
        std::FILE* cut = std::tmpfile();
        ASSERT_NE(cut, nullptr);
        std::fwrite(bytes.data(), 1, keep, cut);
        std::rewind(cut);
        effectEqualizer loaded(0);
        EXPECT_FALSE(loaded.load(cut)) << keep;
        std::fclose(cut);
    }
}

} // namespace

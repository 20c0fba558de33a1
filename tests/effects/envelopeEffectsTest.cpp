#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "testSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Sample i holds i: after the acceleration every sample tells the position it was read at.
sampleBuffer ramp(size_t count, float first = 0.0f) {
    sampleBuffer buffer(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = first + float(i);
    return buffer;
}

sampleBuffer wave(size_t count) {
    sampleBuffer buffer(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = float(std::sin(i * 0.05) * 20000.0);
    return buffer;
}

void expectOutOfMemoryShown(const recordingMessages& messages) {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!\n", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
}

class amplifierTest : public engineTest {};

TEST_F(amplifierTest, noDepthOrAFlatCurveLeavesTheSound) {
    struct flatCase {
        int32_t strength;
        char shape;
    };
    const std::vector<flatCase> cases = {{0, 'p'}, {0, 'm'}, {50, 'l'}, {-1000, 'l'}, {1000, 'x'}};
    const sampleBuffer input = wave(22050);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strength " << c.strength << " shape '" << c.shape << "'");
        effectAmplify amplifier(500);
        amplifier.strength = c.strength;
        fillFormCurve(amplifier.curve, c.shape);
        sampleBuffer buffer = input;
        ASSERT_TRUE(amplifier.run(buffer, render));
        EXPECT_EQ(buffer, input);
    }
}

TEST_F(amplifierTest, fullDepthSquareSilencesTheFirstHalfAndDoublesTheSecond) {
    effectAmplify amplifier(1000);
    amplifier.strength = 100;
    fillFormCurve(amplifier.curve, 'm');
    sampleBuffer buffer(33075, 1000.0f); // half a second more than the window

    ASSERT_TRUE(amplifier.run(buffer, render));

    ASSERT_EQ(buffer.size(), 33075u);
    const float low = 1000.0f * (1.0f - 32767.0f / 32768.0f);
    const float high = 1000.0f * (1.0f + 32767.0f / 32768.0f);
    // Entries below 511 cover the samples up to 11003; entry 512 starts at 11025.
    for (size_t i = 0; i <= 11003; ++i)
        ASSERT_NEAR(buffer[i], low, 1e-3) << "sample " << i;
    for (size_t i = 11003; i < 11025; ++i)
        ASSERT_TRUE(buffer[i] >= low - 1e-3 && buffer[i] <= high + 1e-3) << "sample " << i;
    for (size_t i = 11025; i < buffer.size(); ++i)
        ASSERT_NEAR(buffer[i], high, 1e-3) << "sample " << i;
}

TEST_F(amplifierTest, defaultEnvelopeFollowsTheWindow) {
    effectAmplify amplifier(1000);
    amplifier.startMs = 1000; // samples 22050 to 44100
    sampleBuffer buffer(3 * 22050, 1.0f);

    ASSERT_TRUE(amplifier.run(buffer, render));

    auto gain = [](double entry) { return float(entry * 50 * (0.01 / 32768)) + 1.0f; };
    EXPECT_FLOAT_EQ(buffer[0], gain(-32767));
    EXPECT_FLOAT_EQ(buffer[22049], gain(-32767));
    EXPECT_FLOAT_EQ(buffer[22050], gain(-32767));
    EXPECT_FLOAT_EQ(buffer[33075], 1.0f); // halfway: entry 512 of the saw is 0
    EXPECT_FLOAT_EQ(buffer[44100], gain(32704));
    EXPECT_FLOAT_EQ(buffer.back(), gain(32704));
    for (size_t i = 22051; i < 44100; ++i)
        ASSERT_GE(buffer[i], buffer[i - 1]) << "sample " << i;
}

TEST_F(amplifierTest, emptySoundStaysEmpty) {
    effectAmplify amplifier(1000);
    sampleBuffer buffer;
    EXPECT_TRUE(amplifier.run(buffer, render));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(messages.shown.empty());
}

class accelerationTest : public engineTest {};

TEST_F(accelerationTest, noDepthShiftsBySampleAndEndsOnTheMissingNeighbour) {
    effectAcceleraton acceleration(1000);
    acceleration.strength = 0;
    const sampleBuffer input = ramp(1000, 1.0f);
    sampleBuffer buffer = input;

    ASSERT_TRUE(acceleration.run(buffer, render));

    ASSERT_EQ(buffer.size(), input.size());
    for (size_t j = 0; j + 1 < input.size(); ++j)
        ASSERT_EQ(buffer[j], input[j + 1]) << "sample " << j;
    // The last sample is read at the position just past the sound.
    EXPECT_EQ(buffer.back(), 0.0f);
}

// Mean step between neighbouring output samples, that is the speed of the playback.
double speedAround(const sampleBuffer& buffer, size_t from, size_t to) {
    return (double(buffer[to]) - double(buffer[from])) / double(to - from);
}

TEST_F(accelerationTest, squareCurvePlaysSlowerThenFaster) {
    effectAcceleraton acceleration(1000);
    acceleration.strength = 1000; // speed 0.5 on the low half of the curve, 1.5 on the high half
    acceleration.startMs = 500;   // window from 11025 to 33075
    fillFormCurve(acceleration.curve, 'm');
    sampleBuffer buffer = ramp(44100);

    ASSERT_TRUE(acceleration.run(buffer, render));

    // 22050 input samples at 0.5 and 22050 at 1.5: 44100 + 14700 output samples.
    EXPECT_NEAR(double(buffer.size()), 58800.0, 60.0);
    ASSERT_GT(buffer.size(), 58000u);
    const double slow = 1 - 1000.0 * 32767 / 65536000;
    const double fast = 1 + 1000.0 * 32767 / 65536000;
    EXPECT_NEAR(speedAround(buffer, 100, 20000), slow, 1e-4);   // before the window
    EXPECT_NEAR(speedAround(buffer, 23000, 43000), slow, 1e-4); // the window's first half
    EXPECT_NEAR(speedAround(buffer, 45000, 50000), fast, 1e-4); // its second half
    // The last two samples may lean on the missing neighbour past the end; the one before is
    // read between 1.5 and 3 samples before the end.
    size_t end = buffer.size() - 3;
    EXPECT_NEAR(speedAround(buffer, end - 6000, end), fast, 1e-4); // after the window
    EXPECT_NEAR(buffer[end], 44100 - 2 * fast, fast);
}

TEST_F(accelerationTest, emptySoundStaysEmpty) {
    effectAcceleraton acceleration(1000);
    sampleBuffer buffer;
    EXPECT_TRUE(acceleration.run(buffer, render));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(messages.shown.empty());
}

// The window stays as it is (windowClampTest shows that); the sound still plays through it.
TEST_F(accelerationTest, uncorrectedNegativeWindowStillPlays) {
    effectAcceleraton acceleration(0);
    acceleration.startMs = -5;
    acceleration.lengthMs = -100;
    sampleBuffer buffer = ramp(2000);
    ASSERT_TRUE(acceleration.run(buffer, render));
    EXPECT_FALSE(buffer.empty());
}

TEST_F(accelerationTest, speedThatStopsEndsTheSoundWhereItStands) {
    effectAcceleraton acceleration(1000);
    acceleration.strength = -3000;
    acceleration.curve.fill(32767); // speed 1 - 1.5 everywhere: the position never advances
    sampleBuffer buffer = ramp(1000);
    ASSERT_TRUE(acceleration.run(buffer, render));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(messages.shown.empty());

    // On a square the first half plays at 2.5 and the speed falls to zero inside the jump.
    fillFormCurve(acceleration.curve, 'm');
    buffer = ramp(22050);
    ASSERT_TRUE(acceleration.run(buffer, render));
    ASSERT_FALSE(buffer.empty());
    // About 4400 samples up to the jump, then steps that shrink towards the standstill.
    EXPECT_GT(buffer.size(), 4400u);
    EXPECT_LT(buffer.size(), 5000u);
    EXPECT_GT(buffer.back(), 11003.0f);
    EXPECT_LT(buffer.back(), 11025.0f);
}

uint64_t noMemory() {
    return 0;
}

TEST_F(accelerationTest, outOfMemoryLeavesTheSoundAsItWas) {
    render.memory = noMemory;
    effectAcceleraton acceleration(1000);
    acceleration.strength = 1000;
    acceleration.curve.fill(-32767); // half speed: the output outgrows the input
    sampleBuffer buffer = ramp(1000);

    EXPECT_FALSE(acceleration.run(buffer, render));

    EXPECT_EQ(buffer, ramp(1000));
    expectOutOfMemoryShown(messages);
}

// The amplifier and the acceleration share one payload: window, strength, then the curve.
TEST(envelopePayload, savesWindowStrengthAndCurveAndReadsThemBack) {
    effectAmplify saved(1234);
    saved.startMs = -7;
    saved.strength = 321;
    fillFormCurve(saved.curve, 'q');
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(saved.save(file));

    std::vector<unsigned char> bytes(12 + 2048 + 1);
    std::rewind(file);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), 12u + 2048u);
    const std::vector<unsigned char> head = {0xF9, 0xFF, 0xFF, 0xFF, 0xD2, 0x04, 0, 0, 0x41, 0x01, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    int16_t entry1023 = int16_t(bytes[12 + 2046] | (bytes[12 + 2047] << 8));
    EXPECT_EQ(entry1023, saved.curve[1023]);

    effectAcceleraton loaded(0);
    std::rewind(file);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.startMs, -7);
    EXPECT_EQ(loaded.lengthMs, 1234);
    EXPECT_EQ(loaded.strength, 321);
    EXPECT_EQ(loaded.curve, saved.curve);

    // A payload cut inside the curve does not load.
    std::FILE* cut = std::tmpfile();
    ASSERT_NE(cut, nullptr);
    std::fwrite(bytes.data(), 1, 12 + 1000, cut);
    std::rewind(cut);
    EXPECT_FALSE(loaded.load(cut));
    std::fclose(cut);
    std::fclose(file);
}

} // namespace

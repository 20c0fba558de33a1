#include "effects/effectGenerate.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class generatorTest : public engineTest {
protected:
    // The tone of a generator at its defaults but for the length, alone on an empty track.
    sampleBuffer tone(int32_t lengthMs) {
        effectGenerate reference(0);
        reference.lengthMs = lengthMs;
        sampleBuffer buffer;
        EXPECT_TRUE(reference.run(buffer, render));
        return buffer;
    }

    // The frequency as the payload stores it.
    static int32_t savedFrequency(const effectGenerate& generator) {
        std::FILE* file = std::tmpfile();
        EXPECT_NE(file, nullptr);
        if (!file)
            return 0;
        EXPECT_TRUE(generator.save(file));
        int32_t value = 0;
        std::fseek(file, 12, SEEK_SET);
        EXPECT_EQ(std::fread(&value, sizeof value, 1, file), 1u);
        std::fclose(file);
        return value;
    }
};

TEST_F(generatorTest, defaultToneIsThreeSecondsOfFullScaleSine) {
    effectGenerate generator(0);
    sampleBuffer buffer;
    ASSERT_TRUE(generator.run(buffer, render));

    ASSERT_EQ(buffer.size(), 66150u);
    EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()), 32766.0f);
    EXPECT_EQ(*std::min_element(buffer.begin(), buffer.end()), -32766.0f);
    // 1000 Hz at 22050 Hz steps 46.44 entries per sample, from phase 0.
    EXPECT_EQ(buffer[0], 0.0f);
    EXPECT_EQ(buffer[1], float(generator.curve[46]));
    EXPECT_EQ(buffer[2], float(generator.curve[92]));
    EXPECT_FALSE(render.paramsCorrected);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(generatorTest, lateStartPadsWithSilenceAndStartsAtPhaseZero) {
    effectGenerate generator(1000);
    generator.startMs = 500;
    sampleBuffer buffer;
    ASSERT_TRUE(generator.run(buffer, render));

    ASSERT_EQ(buffer.size(), 33075u);
    for (size_t i = 0; i < 11025; ++i)
        ASSERT_EQ(buffer[i], 0.0f) << "sample " << i;
    sampleBuffer alone = tone(1000);
    ASSERT_EQ(alone.size(), 22050u);
    for (size_t j = 0; j < alone.size(); ++j)
        ASSERT_EQ(buffer[11025 + j], alone[j]) << "tone sample " << j;
}

TEST_F(generatorTest, mixesIntoALongerSoundAndCutsItAtTheToneEnd) {
    sampleBuffer buffer(5 * 22050, 1000.0f);
    effectGenerate generator(1000);
    ASSERT_TRUE(generator.run(buffer, render));

    sampleBuffer alone = tone(1000);
    ASSERT_EQ(buffer.size(), 22050u);
    for (size_t j = 0; j < buffer.size(); ++j)
        ASSERT_EQ(buffer[j], alone[j] + 1000.0f) << "sample " << j;
}

struct frequencyCase {
    uint32_t rate;
    int32_t frequencyHz;
    int32_t expected;
    bool corrected;
};

TEST_F(generatorTest, frequencyIsKeptBetweenOneAndHalfTheRate) {
    const std::vector<frequencyCase> cases = {
        {44100, 30000, 22050, true},  {44100, 0, 1, true},        {44100, -5, 22050, true},
        {44100, 22050, 22050, false}, {44100, 1, 1, false},       {11025, 5513, 5512, true},
        {11025, 5512, 5512, false},   {22050, 1000, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequencyHz << " Hz at " << c.rate << " Hz");
        render.sampleRate = c.rate;
        render.paramsCorrected = false;
        effectGenerate generator(10);
        generator.frequencyHz = c.frequencyHz;
        sampleBuffer buffer;
        ASSERT_TRUE(generator.run(buffer, render));
        EXPECT_EQ(generator.frequencyHz, c.expected);
        EXPECT_EQ(render.paramsCorrected, c.corrected);
        EXPECT_EQ(savedFrequency(generator), c.expected);
        EXPECT_EQ(buffer.size(), c.rate / 100);
    }
}

TEST_F(generatorTest, halfTheRateOnASineIsSilent) {
    // A step of exactly 512 entries only ever reads the sine's two zero crossings.
    effectGenerate generator(0);
    generator.frequencyHz = 11025;
    sampleBuffer buffer;
    ASSERT_TRUE(generator.run(buffer, render));
    ASSERT_EQ(buffer.size(), 66150u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float s) { return s == 0.0f; }));
    EXPECT_FALSE(render.paramsCorrected);
}

TEST_F(generatorTest, strengthScalesAndInvertsTheWave) {
    sampleBuffer full = tone(1000);
    for (auto [strength, factor] : std::vector<std::pair<int32_t, float>>{{50, 0.5f}, {-100, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << "strength " << strength);
        effectGenerate generator(1000);
        generator.strength = strength;
        sampleBuffer buffer;
        ASSERT_TRUE(generator.run(buffer, render));
        ASSERT_EQ(buffer.size(), full.size());
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ(buffer[i], factor * full[i]) << "sample " << i;
    }
}

TEST_F(generatorTest, zeroLengthOnlyMovesTheEndToTheStart) {
    for (size_t before : {size_t(0), size_t(5 * 22050)}) {
        SCOPED_TRACE(testing::Message() << before << " samples before");
        effectGenerate generator(1000);
        generator.startMs = 200;
        generator.lengthMs = 0;
        sampleBuffer buffer(before, 7.0f);
        ASSERT_TRUE(generator.run(buffer, render));
        ASSERT_EQ(buffer.size(), 4410u);
        float expected = before ? 7.0f : 0.0f;
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [&](float s) { return s == expected; }));
    }
}

// windowClampTest shows which fields are corrected; here the tone is the corrected window's.
TEST_F(generatorTest, correctedNegativeTimesGiveTheCorrectedTone) {
    struct timesCase {
        int32_t startMs, lengthMs;
        size_t samples;
    };
    const std::vector<timesCase> cases = {{-500, 1000, 22050}, {100, -1, 2205}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startMs << " length " << c.lengthMs);
        effectGenerate generator(1000);
        generator.startMs = c.startMs;
        generator.lengthMs = c.lengthMs;
        sampleBuffer buffer;
        ASSERT_TRUE(generator.run(buffer, render));
        EXPECT_EQ(buffer.size(), c.samples);
    }
    // The corrected start of 0 gives the tone from its first sample.
    effectGenerate late(1000);
    late.startMs = -500;
    sampleBuffer buffer;
    ASSERT_TRUE(late.run(buffer, render));
    EXPECT_EQ(buffer, tone(1000));
}

uint64_t threeAndAHalfMegabytes() {
    return 3670016;
}

TEST_F(generatorTest, outOfMemoryLeavesTheBufferAsItWas) {
    render.memory = threeAndAHalfMegabytes;
    effectGenerate generator(60000); // 1 323 000 samples, more than 3.5 MB
    sampleBuffer buffer = {1.0f, 2.0f, 3.0f};

    EXPECT_FALSE(generator.run(buffer, render));

    EXPECT_EQ(buffer, (sampleBuffer{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Недостаточно памяти!\nОсвободите память, уменьшите длину или "
                                      "качество звука.\n(Свободно 3,512 Мб)");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
}

} // namespace

// The phases come in runs computed at once; each must be the value adding the step one sample at
// a time gives, across the binades of the phase, for steps that round up, round down, land halfway
// between two units, or are too small to move the phase at all.
struct phaseCase {
    double start, step;
};

TEST(tonePhaseTest, phasesAreTheRunningSumOfTheStep) {
    std::vector<phaseCase> cases;
    for (double hz : {1.0, 440.0, 1000.0, 1001.0, 3333.0, 11025.0})
        for (double rate : {11025.0, 22050.0, 44100.0})
            cases.push_back({0.0, hz / rate * 1024.0});
    cases.push_back({0.0, 1.0 / 3.0});
    cases.push_back({0.0, 0x1p-1074});
    // Halfway between two units of 2^-32 above 2^20: from an odd multiple of the unit the first
    // sum rounds up to even, every later one down.
    cases.push_back({0x1p20 + 0x1p-32, 1.0 + 0x1p-33});
    cases.push_back({0x1p20 + 3 * 0x1p-32, 1.0 + 0x1p-33});
    cases.push_back({0x1p20, 1.0 + 0x1p-33});
    for (const phaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " by " << c.step);
        std::vector<double> phases(1 << 21);
        double phase = c.start;
        // Pieces of several sizes: each carries on where the last one left the phase.
        size_t done = 0;
        for (size_t piece : {size_t(4096), size_t(7), size_t(1), phases.size()}) {
            size_t n = std::min(piece, phases.size() - done);
            fillPhases(phases.data() + done, n, phase, c.step);
            done += n;
        }
        double expected = c.start;
        for (size_t i = 0; i < phases.size(); ++i) {
            ASSERT_EQ(phases[i], expected) << "sample " << i;
            expected += c.step;
        }
        EXPECT_EQ(phase, expected);
    }
}

// Sounds past the 32-bit wrap: ms * rate passes 2^32 at 97392 ms at 44100 Hz (194784 ms at 22050,
// 389568 ms at 11025), where 32-bit products wrapped to a few samples. Every effect that maps
// milliseconds onto samples puts its window at its real place and makes the sound its real
// length; a sound that cannot be held fails with the memory message.

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// 97392 * 44100 = 4294987200, 2^32 + 19904: the first length that wrapped, to 19 samples.
constexpr uint64_t firstWrapped = 4294987;
// 97391 * 44100 = 4294943100, the last length below 2^32.
constexpr uint64_t lastUnwrapped = 4294943;

// Sample i holds i, so every sample tells where it came from.
sampleBuffer ramp(size_t count) {
    sampleBuffer buffer(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = float(i);
    return buffer;
}

// The value a test WAV file holds at sample i: distinct over any short stretch.
float fileValue(size_t i) {
    return float(int(i % 20011) - 10000);
}

uint64_t unlimitedMemory() {
    return UINT64_MAX;
}

uint64_t oneGigabyte() {
    return uint64_t(1) << 30;
}

void expectOutOfMemoryShown(const recordingMessages& messages) {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!\n", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
}

// Whatever the memory: the length is what a WAV file cannot hold.
void expectTooLongShown(const recordingMessages& messages) {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Звук слишком длинный для WAV файла (больше 4 ГБ).");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
}

class longSoundTest : public engineTest {
protected:
    // count samples of fileValue at rate as the WAV file name in the WAV folder.
    void writeWav(const std::string& name, size_t count, uint32_t rate) {
        std::vector<float> s(count);
        for (size_t i = 0; i < count; ++i)
            s[i] = fileValue(i);
        ASSERT_TRUE(wavFile::write(path(name + ".wav"), s.data(), rate, uint32_t(count)));
    }
};

enum class sourceKind { generator, noise, wavFile };

struct sourceCase {
    const char* name;
    sourceKind kind;
    uint32_t rate;
    int32_t startMs, lengthMs;
    uint64_t start, end; // the samples the source covers; the sound ends at end
};

// A source's window: the sound before it stays silent, the source starts at its first sample and
// the sound ends where the window does.
TEST_F(longSoundTest, sourcesPlaceAndEndTheirSoundAtTheRealSample) {
    const std::vector<sourceCase> cases = {
        {"generator below the wrap", sourceKind::generator, 44100, 0, 97391, 0, lastUnwrapped},
        {"generator at the wrap", sourceKind::generator, 44100, 0, 97392, 0, firstWrapped},
        {"generator of two minutes", sourceKind::generator, 44100, 0, 120000, 0, 5292000},
        {"generator starting below, ending past", sourceKind::generator, 44100, 97391, 1, lastUnwrapped,
         firstWrapped},
        // 194794 * 22050 = 4295207700.
        {"generator starting past at 22050", sourceKind::generator, 22050, 194784, 10, firstWrapped, 4295207},
        {"empty generator past at 11025", sourceKind::generator, 11025, 389568, 0, firstWrapped,
         firstWrapped},
        {"noise at the wrap", sourceKind::noise, 44100, 0, 97392, 0, firstWrapped},
        {"noise starting past", sourceKind::noise, 22050, 194784, 10, firstWrapped, 4295207},
        {"WAV file at the wrap", sourceKind::wavFile, 44100, 0, 97392, 0, firstWrapped},
        // 97402 * 44100 = 4295428200.
        {"WAV file starting past", sourceKind::wavFile, 44100, 97392, 10, firstWrapped, 4295428},
    };
    for (const sourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        render.sampleRate = c.rate;
        std::unique_ptr<soundEffect> effect;
        switch (c.kind) {
        case sourceKind::generator: {
            auto generator = std::make_unique<effectGenerate>(0);
            fillFormCurve(generator->curve, 'm'); // -32767 at phase 0
            generator->startMs = c.startMs;
            effect = std::move(generator);
            break;
        }
        case sourceKind::noise: {
            auto noise = std::make_unique<effectNoise>(0);
            noise->startMs = c.startMs;
            effect = std::move(noise);
            break;
        }
        case sourceKind::wavFile: {
            writeWav("clip", 100, c.rate);
            auto file = std::make_unique<effectWavFile>(0, "clip");
            file->startMs = c.startMs;
            effect = std::move(file);
            break;
        }
        }
        effect->lengthMs = c.lengthMs;
        sampleBuffer sound;

        ASSERT_TRUE(effect->run(sound, render));

        ASSERT_EQ(sound.size(), c.end);
        EXPECT_TRUE(
            std::all_of(sound.begin(), sound.begin() + long(c.start), [](float s) { return s == 0.0f; }));
        if (c.end == c.start)
            continue;
        switch (c.kind) {
        case sourceKind::generator:
            EXPECT_EQ(sound[c.start], -32767.0f);
            break;
        case sourceKind::noise:
            EXPECT_TRUE(
                std::any_of(sound.begin() + long(c.start), sound.end(), [](float s) { return s != 0.0f; }));
            break;
        case sourceKind::wavFile:
            for (size_t j = 0; j < 99 && c.start + j < c.end; ++j)
                ASSERT_EQ(sound[c.start + j], fileValue(j)) << "sample " << j;
            break;
        }
        // The noise warns that its file is missing; nothing else is said.
        for (const shownMessage& m : messages.shown)
            EXPECT_EQ(m.icon, messageIcon::warning) << m.text;
    }
}

struct fileStartCase {
    int32_t fileStartMs;
    uint64_t firstSample; // of the file
};

// The reader's start sample is the file's rate times the start: past the wrap it lies millions of
// samples into the file, not at its beginning.
TEST_F(longSoundTest, wavFileIsReadFromItsRealStartSample) {
    render.sampleRate = 44100;
    writeWav("long", firstWrapped + 1000, 44100);
    const std::vector<fileStartCase> cases = {
        {97391, lastUnwrapped}, {97392, firstWrapped}, {97392 + 10, 4295428}, {97392 + 1000, 4339087}};
    for (const fileStartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.fileStartMs << " ms");
        effectWavFile effect(1, "long"); // 44 samples
        effect.fileStartMs = c.fileStartMs;
        sampleBuffer sound;
        ASSERT_TRUE(effect.run(sound, render));
        ASSERT_EQ(sound.size(), 44u);
        size_t inFile = firstWrapped + 1000 > c.firstSample ? firstWrapped + 1000 - c.firstSample : 0;
        for (size_t j = 0; j < sound.size(); ++j)
            ASSERT_EQ(sound[j], j + 1 < inFile ? fileValue(c.firstSample + j) : 0.0f) << "sample " << j;
    }
}

struct windowCase {
    const char* name;
    uint32_t rate;
    int32_t startMs, lengthMs;
    uint64_t start, end;
};

// A zero-length window turns the amplifier from the curve's first entry (no change) to its last
// (silence) at the window's sample.
TEST_F(longSoundTest, amplifierWindowLiesAtTheRealSample) {
    const std::vector<windowCase> cases = {
        {"below the wrap", 44100, 97391, 0, lastUnwrapped, lastUnwrapped},
        {"at the wrap", 44100, 97392, 0, firstWrapped, firstWrapped},
        {"at the wrap at 22050", 22050, 194784, 0, firstWrapped, firstWrapped},
        {"two minutes", 44100, 120000, 0, 5292000, 5292000},
    };
    for (const windowCase& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectAmplify amplifier(0);
        amplifier.strength = 100;
        amplifier.curve.fill(-32768);
        amplifier.curve[0] = 0;
        amplifier.startMs = c.startMs;
        amplifier.lengthMs = c.lengthMs;
        sampleBuffer sound(c.end + 100, 1.0f);

        ASSERT_TRUE(amplifier.run(sound, render));

        auto silentFrom = std::find_if(sound.begin(), sound.end(), [](float s) { return s != 1.0f; });
        EXPECT_EQ(uint64_t(silentFrom - sound.begin()), c.start);
        EXPECT_TRUE(std::all_of(silentFrom, sound.end(), [](float s) { return std::fabs(s) < 1e-3f; }));
    }
}

// Before the window the acceleration plays at speed 1, output j being input j + 1; from the
// zero-length window on it plays at nearly 2. Its fields are not corrected, and negative ones
// keep the window their 32-bit products always gave them.
TEST_F(longSoundTest, accelerationWindowLiesAtTheRealSample) {
    const std::vector<windowCase> cases = {
        {"below the wrap", 44100, 97391, 0, lastUnwrapped, lastUnwrapped},
        {"at the wrap", 44100, 97392, 0, firstWrapped, firstWrapped},
        {"at the wrap at 22050", 22050, 194784, 0, firstWrapped, firstWrapped},
        // (2^32 - 5) * 22050 wraps to 2^32 - 110250.
        {"uncorrected -5 ms", 22050, -5, 0, 4294857, 4294857},
        {"uncorrected -1 ms", 44100, -1, 0, 4294923, 4294923},
    };
    for (const windowCase& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectAcceleraton acceleration(0);
        acceleration.strength = 2000;
        acceleration.curve.fill(32767);
        acceleration.curve[0] = 0;
        acceleration.startMs = c.startMs;
        acceleration.lengthMs = c.lengthMs;
        sampleBuffer sound = ramp(c.start + 2000);

        ASSERT_TRUE(acceleration.run(sound, render));

        // The last 2000 input samples at nearly twice the speed.
        ASSERT_GT(sound.size(), c.start + 990);
        ASSERT_LT(sound.size(), c.start + 1010);
        EXPECT_EQ(sound[c.start - 1], float(c.start));
        EXPECT_GT(sound[c.start], float(c.start) + 1.5f);
    }
}

TEST_F(longSoundTest, reverseWindowLiesAtTheRealSamples) {
    const std::vector<windowCase> cases = {
        {"ending at the wrap", 44100, 97391, 1, lastUnwrapped, firstWrapped},
        // 97393 * 44100 = 4295031300.
        {"past the wrap", 44100, 97392, 1, firstWrapped, 4295031},
        {"past the wrap at 22050", 22050, 194784, 2, firstWrapped, 4295031},
    };
    for (const windowCase& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectReverse reverse(0);
        reverse.startMs = c.startMs;
        reverse.lengthMs = c.lengthMs;
        const sampleBuffer original = ramp(c.end + 100);
        sampleBuffer sound = original;

        ASSERT_TRUE(reverse.run(sound, render));

        sampleBuffer expected = original;
        std::reverse(expected.begin() + long(c.start), expected.begin() + long(c.end));
        EXPECT_EQ(sound, expected);
    }
}

TEST_F(longSoundTest, equalizerWindowLiesAtTheRealSamples) {
    const std::vector<windowCase> cases = {
        {"past the wrap", 44100, 97392, 100, firstWrapped, firstWrapped + 4410},
        {"past the wrap at 22050", 22050, 194784, 100, firstWrapped, firstWrapped + 2205},
    };
    for (const windowCase& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectEqualizer eq(0);
        eq.curve.fill(-32768); // silences
        eq.startMs = c.startMs;
        eq.lengthMs = c.lengthMs;
        sampleBuffer sound(c.end + 5000, 1000.0f);

        ASSERT_TRUE(eq.run(sound, render));

        EXPECT_TRUE(
            std::all_of(sound.begin(), sound.begin() + long(c.start), [](float s) { return s == 1000.0f; }));
        EXPECT_TRUE(std::all_of(sound.begin() + long(c.start), sound.begin() + long(c.end),
                                [](float s) { return std::fabs(s) < 1e-3f; }));
        EXPECT_TRUE(
            std::all_of(sound.begin() + long(c.end), sound.end(), [](float s) { return s == 1000.0f; }));
    }
}

struct repeatCase {
    const char* name;
    uint32_t rate;
    int32_t periodMs, count;
    uint64_t period, added; // in samples
};

TEST_F(longSoundTest, repeatCopiesLieAtTheRealPeriods) {
    const std::vector<repeatCase> cases = {
        {"period below the wrap", 44100, 97391, 2, lastUnwrapped, lastUnwrapped},
        {"period at the wrap", 44100, 97392, 2, firstWrapped, firstWrapped},
        // Each period fits in 32 bits; the two of them do not.
        {"copies past the wrap", 22050, 97392, 3, 2147493, firstWrapped},
    };
    const sampleBuffer input = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    for (const repeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectRepeat repeat(0);
        repeat.count = c.count;
        repeat.periodMs = c.periodMs;
        repeat.strength = 50;
        sampleBuffer sound = input;

        ASSERT_TRUE(repeat.run(sound, render));

        ASSERT_EQ(sound.size(), input.size() + c.added);
        sampleBuffer expected(sound.size(), 0.0f);
        float gain = 1.0f;
        for (int32_t copy = 0; copy < c.count; ++copy, gain *= 0.5f)
            for (size_t j = 0; j < input.size(); ++j)
                expected[uint64_t(copy) * c.period + j] = gain * input[j];
        EXPECT_EQ(sound, expected);
    }
}

struct tooLongCase {
    const char* name;
    std::function<std::unique_ptr<soundEffect>()> make;
    memoryProbe memory;
};

// A sound longer than a WAV file holds fails whatever the memory, saying so; a long one that fits
// a file fails with the memory message when the memory cannot hold it. Either way the sound stays
// as it was.
TEST_F(longSoundTest, soundsThatCannotBeHeldFailWithTheMemoryMessage) {
    writeWav("clip", 100, 44100);
    auto generator = [](int32_t lengthMs) {
        return [lengthMs]() -> std::unique_ptr<soundEffect> {
            return std::make_unique<effectGenerate>(lengthMs);
        };
    };
    const std::vector<tooLongCase> cases = {
        // 2147483647 * 44100 / 1000: 94704 million samples.
        {"longest generator", generator(INT_MAX), unlimitedMemory},
        {"longest noise", [] { return std::make_unique<effectNoise>(INT_MAX); }, unlimitedMemory},
        {"longest WAV file", [] { return std::make_unique<effectWavFile>(INT_MAX, "clip"); },
         unlimitedMemory},
        {"generator starting at the latest",
         [] {
             auto g = std::make_unique<effectGenerate>(1);
             g->startMs = INT_MAX;
             return g;
         },
         unlimitedMemory},
        // 48695 s: 2147449500 samples, just within a WAV file, 8 GB of floats.
        {"generator beyond the memory", generator(48695000), oneGigabyte},
        {"WAV file beyond the memory", [] { return std::make_unique<effectWavFile>(48695000, "clip"); },
         oneGigabyte},
    };
    render.sampleRate = 44100;
    for (const tooLongCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        render.memory = c.memory;
        auto effect = c.make();
        sampleBuffer sound = {1.0f, 2.0f};

        EXPECT_FALSE(effect->run(sound, render));

        EXPECT_EQ(sound, (sampleBuffer{1.0f, 2.0f}));
        if (c.memory == unlimitedMemory)
            expectTooLongShown(messages);
        else
            expectOutOfMemoryShown(messages);
    }
}

} // namespace

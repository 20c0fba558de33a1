// What each effect asks of the free memory before it takes a block: the whole block, and while a
// buffer moves into a larger one, the old block too. With just that much the effect works; with
// a byte less it fails with the memory message and leaves the sound as it was.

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

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

uint64_t freeBytes = 0;
uint64_t fixedFreeMemory() {
    return freeBytes;
}

// Distinct values, so that any change to the sound shows.
sampleBuffer pattern(size_t count) {
    sampleBuffer buffer(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = float(int(i * 37 % 4001) - 2000);
    return buffer;
}

class memoryGuardTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // A second of sound at the fixture's 22050 Hz for the WAV-file effect.
        sampleBuffer second = pattern(22050);
        ASSERT_TRUE(wavFile::write(path("tone.wav"), second.data(), 22050, uint32_t(second.size())));
        // A noise file, read from its start on every run, so that every run adds the same noise.
        std::vector<unsigned char> noise;
        for (size_t i = 0; i < 4000; ++i) {
            auto value = static_cast<uint16_t>(int16_t(int(i * 7919 % 30011) - 15000));
            noise.push_back(static_cast<unsigned char>(value));
            noise.push_back(static_cast<unsigned char>(value >> 8));
        }
        render.noiseFile = writeFile("noise.pcm", noise);
    }
};

struct guardCase {
    const char* name;
    std::function<std::unique_ptr<soundEffect>()> make;
    size_t samples;  // of the sound the effect works on
    uint64_t needed; // bytes
};

std::unique_ptr<soundEffect> accelerationAt(int16_t curveValue) {
    auto acceleration = std::make_unique<effectAcceleraton>(1000);
    acceleration->strength = 1000;
    acceleration->curve.fill(curveValue); // speed 1 + curveValue / 65536
    return acceleration;
}

std::unique_ptr<soundEffect> closedEqualizer() {
    auto eq = std::make_unique<effectEqualizer>(100);
    eq->curve.fill(-32768);
    return eq;
}

std::unique_ptr<soundEffect> repeatTwice() {
    auto repeat = std::make_unique<effectRepeat>(100);
    repeat->count = 2;
    return repeat;
}

const std::vector<guardCase>& guardCases() {
    constexpr uint64_t f = sizeof(float);
    static const std::vector<guardCase> cases = {
        // 100 ms are 2205 samples; growing 3 samples to 2205 moves them into a new block.
        {"generator growing the sound", [] { return std::make_unique<effectGenerate>(100); }, 3,
         (2205 + 3) * f},
        {"generator on no sound", [] { return std::make_unique<effectGenerate>(100); }, 0, 2205 * f},
        {"generator cutting a longer sound", [] { return std::make_unique<effectGenerate>(100); }, 3000, 0},
        {"noise growing the sound", [] { return std::make_unique<effectNoise>(100); }, 3, (2205 + 3) * f},
        // The stretch read from the file, 16 samples more of two bytes, then the growth.
        {"WAV file growing the sound", [] { return std::make_unique<effectWavFile>(100, "tone"); }, 3,
         (2205 + 3) * f},
        {"WAV file on a longer sound", [] { return std::make_unique<effectWavFile>(100, "tone"); }, 3000,
         (2205 + 16) * 2},
        // A new block of 3 + 2205 samples while the old sound is copied from.
        {"repeat", repeatTwice, 3, (3 + 2205) * f},
        // At speed 1 the output has the input's length: the block taken at the start.
        {"acceleration at speed 1", [] { return accelerationAt(0); }, 1000, 1000 * f},
        // At half speed the output outgrows that block and moves into one twice as large.
        {"acceleration at half speed", [] { return accelerationAt(-32767); }, 1000, (2000 + 1000) * f},
        // The triangle and two blocks of 1024 samples.
        {"equalizer", closedEqualizer, 2048, 3 * 1024 * f},
        {"amplifier", [] { return std::make_unique<effectAmplify>(100); }, 3000, 0},
        {"reverse", [] { return std::make_unique<effectReverse>(100); }, 3000, 0},
    };
    return cases;
}

TEST_F(memoryGuardTest, justEnoughMemoryWorksAndAByteLessFailsLeavingTheSound) {
    for (const guardCase& c : guardCases()) {
        SCOPED_TRACE(c.name);
        const sampleBuffer original = pattern(c.samples);

        // The sound the effect makes with all the memory there is.
        render.memory = systemFreeMemory;
        sampleBuffer reference = original;
        ASSERT_TRUE(c.make()->run(reference, render));

        render.memory = fixedFreeMemory;
        freeBytes = c.needed;
        sampleBuffer sound = original;
        EXPECT_TRUE(c.make()->run(sound, render));
        EXPECT_EQ(sound, reference);
        EXPECT_TRUE(messages.shown.empty());

        if (c.needed == 0)
            continue;
        freeBytes = c.needed - 1;
        sampleBuffer again = original; // a block of its own size, as the first one had
        EXPECT_FALSE(c.make()->run(again, render));
        EXPECT_EQ(again, original);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!\n", 0), 0u) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
        messages.shown.clear();
    }
}

struct trimCase {
    uint64_t freeMemory;
    size_t capacity;
};

// At 0.6 times the speed 1000 samples become 1667, in a block of 2000. Trimming it copies them
// into a block of their own while the larger one lives; without room for both the sound keeps
// the larger block, the same sound either way.
TEST_F(memoryGuardTest, accelerationTrimsItsOutputOnlyWhenTheCopyFits) {
    constexpr uint64_t f = sizeof(float);
    const std::vector<trimCase> cases = {
        {(2000 + 1000) * f, 2000},
        {(1667 + 2000) * f - 1, 2000},
        {(1667 + 2000) * f, 1667},
    };
    const sampleBuffer original = pattern(1000);
    render.memory = fixedFreeMemory;
    for (const trimCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeMemory << " bytes free");
        freeBytes = c.freeMemory;
        sampleBuffer sound = original;
        ASSERT_TRUE(accelerationAt(-26214)->run(sound, render));
        EXPECT_EQ(sound.size(), 1667u);
        EXPECT_EQ(sound.capacity(), c.capacity);
    }
}

} // namespace

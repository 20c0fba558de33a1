#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Small distinct integers: every sum of copies scaled by powers of two stays exact.
sampleBuffer pattern(size_t count) {
    sampleBuffer buffer(count);
    for (size_t i = 0; i < count; ++i)
        buffer[i] = float(i % 97 + 1);
    return buffer;
}

// Index of the first sample where the two differ, or -1 when they are equal.
long long firstDifference(const sampleBuffer& a, const sampleBuffer& b) {
    if (a.size() != b.size())
        return (long long)std::min(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (long long)i;
    return -1;
}

uint64_t noMemory() {
    return 0;
}

class repeatTest : public engineTest {
protected:
    // Runs the repeat as the renderer does, with an open progress window.
    bool run(effectRepeat& repeat, sampleBuffer& buffer) {
        render.renderTrackIndex = 0;
        host.progressIsOpen = true;
        return repeat.run(buffer, render);
    }

    static void configure(effectRepeat& repeat, int32_t count, int32_t periodMs, int32_t strength) {
        repeat.count = count;
        repeat.periodMs = periodMs;
        repeat.strength = strength;
    }
};

TEST_F(repeatTest, echoAddsFadingCopiesOnePeriodApart) {
    effectRepeat repeat(500);
    repeat.count = 3;
    repeat.strength = 50;
    const sampleBuffer input = pattern(22050);
    sampleBuffer buffer = input;

    ASSERT_TRUE(run(repeat, buffer));

    sampleBuffer expected(44100, 0.0f);
    for (size_t j = 0; j < input.size(); ++j) {
        expected[j] += input[j];
        expected[11025 + j] += 0.5f * input[j];
        expected[22050 + j] += 0.25f * input[j];
    }
    EXPECT_EQ(firstDifference(buffer, expected), -1);
    EXPECT_NE(host.progressText.find("Эффект: Повтор"), std::string::npos) << host.progressText;
}

TEST_F(repeatTest, negativeStrengthAlternatesTheSign) {
    effectRepeat repeat(0);
    configure(repeat, 3, 500, -100);
    const sampleBuffer input = pattern(100);
    sampleBuffer buffer = input;

    ASSERT_TRUE(run(repeat, buffer));

    sampleBuffer expected(22150, 0.0f);
    for (size_t j = 0; j < input.size(); ++j) {
        expected[j] = input[j];
        expected[11025 + j] = -input[j];
        expected[22050 + j] = input[j];
    }
    EXPECT_EQ(firstDifference(buffer, expected), -1);
}

TEST_F(repeatTest, countBelowTwoKeepsTheSound) {
    struct keepCase {
        int32_t count;
        bool reportsProgress;
    };
    const sampleBuffer input = pattern(5000);
    for (const auto& c : std::vector<keepCase>{{1, true}, {0, false}, {-1, false}, {INT32_MIN, false}}) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        host.progressText.clear();
        effectRepeat repeat(0);
        configure(repeat, c.count, 500, 50);
        sampleBuffer buffer = input;
        ASSERT_TRUE(run(repeat, buffer));
        EXPECT_EQ(buffer, input);
        EXPECT_EQ(repeat.count, c.count);
        EXPECT_EQ(!host.progressText.empty(), c.reportsProgress) << host.progressText;
    }
}

TEST_F(repeatTest, zeroPeriodScalesByTheSumOfTheGains) {
    struct stackCase {
        int32_t count, strength;
        float factor;
    };
    const std::vector<stackCase> cases = {{3, 100, 3.0f}, {3, 50, 1.75f}, {3, -100, 1.0f}, {4, -100, 0.0f}};
    const sampleBuffer input = pattern(1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " strength " << c.strength);
        effectRepeat repeat(0);
        configure(repeat, c.count, 0, c.strength);
        sampleBuffer buffer = input;
        ASSERT_TRUE(run(repeat, buffer));
        sampleBuffer expected = input;
        for (float& s : expected)
            s *= c.factor;
        EXPECT_EQ(firstDifference(buffer, expected), -1);
    }
}

struct lengthCase {
    int32_t count, periodMs;
    uint32_t inputMs, expectedMs;
};

// A count below 1 is measured as one copy; the stored count stays, so an endless repeat stays
// endless however often its length is asked for.
TEST_F(repeatTest, outputLengthAddsThePeriodsAndCountsACountBelowOneAsOneCopy) {
    const std::vector<lengthCase> cases = {{0, 500, 1234, 1234},
                                           {-3, 500, 1234, 1234},
                                           {INT32_MIN, 500, 1234, 1234},
                                           {1, 500, 1234, 1234},
                                           {3, 500, 1000, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        effectRepeat repeat(0);
        configure(repeat, c.count, c.periodMs, 100);
        EXPECT_EQ(repeat.outputLength(c.inputMs), c.expectedMs);
        EXPECT_EQ(repeat.count, c.count);
        EXPECT_EQ(repeat.loopsPlayback(), c.count < 1);
    }
}

TEST_F(repeatTest, endlessRepeatCountsAsOneCopyInTheTrackLengthAndStaysEndless) {
    soundTrack track(numbers);
    track.effects.push_back(createEffect(typeGenerate, 0));
    auto endless = std::make_unique<effectRepeat>(400);
    endless->count = 0;
    effectRepeat& repeat = *endless;
    track.effects.push_back(std::move(endless));

    EXPECT_EQ(track.outputLength(), 3000u);
    EXPECT_EQ(track.outputLength(), 3000u);
    EXPECT_EQ(repeat.count, 0);
    EXPECT_TRUE(repeat.loopsPlayback());

    // Rendered after its length was asked for, it still leaves the sound alone.
    sampleBuffer buffer = pattern(100);
    ASSERT_TRUE(run(repeat, buffer));
    EXPECT_EQ(buffer, pattern(100));
    EXPECT_TRUE(host.progressText.empty()) << host.progressText;

    // Two copies 400 ms apart, for comparison.
    repeat.count = 2;
    EXPECT_EQ(track.outputLength(), 3400u);
}

struct hostileCase {
    int32_t periodMs, count;
    size_t samples;
    int32_t strength;
};

// The expected sound of a negative period, which is never corrected and keeps its 32-bit
// products: the length is the wrapped one, copies stand the wrapped period apart and are cut at
// the end.
sampleBuffer wrappedRepeat(const sampleBuffer& input, const hostileCase& c, uint32_t rate) {
    auto copies = uint32_t(c.count);
    uint32_t n = uint32_t(input.size()) + ((copies - 1) * uint32_t(c.periodMs) * rate) / 1000;
    uint64_t period = (uint32_t(c.periodMs) * rate) / 1000;
    sampleBuffer expected(n, 0.0f);
    float gain = 1.0f;
    uint64_t offset = 0;
    for (uint32_t copy = 0; copy < copies && offset < n; ++copy) {
        for (size_t j = 0; j < input.size() && offset + j < n; ++j)
            expected[offset + j] += gain * input[j];
        offset += period;
        gain = float(c.strength) * gain * 0.01f;
    }
    return expected;
}

TEST_F(repeatTest, negativePeriodsKeepTheirLengthsAndStayInsideTheBuffer) {
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    const std::vector<hostileCase> cases = {
        {-1, 2, 1000, 100},    // period of 4294945 samples, the copy ends exactly at the end
        {-1, 3, 22050, 100},   // the second copy is cut 22 samples short
        {-1, most, 1000, 100}, // 44 samples longer only: the other copies lie beyond the end
        {-1000, 2, 1000, 50},  // period of 4272917 samples
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.periodMs << " count " << c.count);
        effectRepeat repeat(0);
        configure(repeat, c.count, c.periodMs, c.strength);
        const sampleBuffer input = pattern(c.samples);
        sampleBuffer buffer = input;
        ASSERT_TRUE(run(repeat, buffer));
        sampleBuffer expected = wrappedRepeat(input, c, render.sampleRate);
        ASSERT_EQ(buffer.size(), expected.size());
        EXPECT_EQ(firstDifference(buffer, expected), -1);
    }
}

uint64_t oneMegabyte() {
    return 1 << 20;
}

uint64_t unlimitedMemory() {
    return UINT64_MAX;
}

struct beyondCase {
    int32_t periodMs, count;
    memoryProbe memory;
};

// (count - 1) * period * rate beyond 2^32 is a sound of its real length: one that needs more
// memory than there is fails with the memory message, one longer than a WAV file holds says so,
// instead of wrapping to a short one.
TEST_F(repeatTest, copiesAndPeriodsBeyondTheWrapFailWhenTheSoundCannotBeHeld) {
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    const std::vector<beyondCase> cases = {
        {1947831, 3, oneMegabyte},          // 85899347 samples more; wrapped, one sample
        {97392, 3, oneMegabyte},            // each period fits, the two of them wrap to 19 samples
        {100000000, 3, unlimitedMemory},    // 4410000000 samples more: no WAV file holds that
        {100000000, most, unlimitedMemory}, // the product needs more than 64 bits
        {194785, most, unlimitedMemory},    // 9.2e15 samples more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.periodMs << " count " << c.count);
        messages.shown.clear();
        render.memory = c.memory;
        effectRepeat repeat(0);
        configure(repeat, c.count, c.periodMs, 50);
        sampleBuffer buffer = pattern(1000);

        EXPECT_FALSE(run(repeat, buffer));

        EXPECT_EQ(buffer, pattern(1000));
        ASSERT_EQ(messages.shown.size(), 1u);
        if (c.memory == unlimitedMemory)
            EXPECT_EQ(messages.shown[0].text, "Звук слишком длинный для WAV файла (больше 4 ГБ).");
        else
            EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!\n", 0), 0u)
                << messages.shown[0].text;
    }
}

TEST_F(repeatTest, outOfMemoryKeepsTheOldSound) {
    render.memory = noMemory;
    effectRepeat repeat(0);
    configure(repeat, 2, 500, 100);
    sampleBuffer buffer = {1.0f, 2.0f, 3.0f};

    EXPECT_FALSE(run(repeat, buffer));

    EXPECT_EQ(buffer, (sampleBuffer{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!\n", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
}

class reverseTest : public engineTest {};

struct reverseCase {
    const char* name;
    uint32_t rate;
    int32_t startMs, lengthMs;
    size_t samples;
    size_t begin, end; // the samples expected reversed; begin == end leaves the sound
};

TEST_F(reverseTest, reversesTheWindowInPlace) {
    const std::vector<reverseCase> cases = {
        {"whole sound", 22050, 0, 5000, 22050, 0, 22050},
        {"samples 1000 to 1999", 1000, 1000, 1000, 3000, 1000, 2000},
        {"window cut at the end", 22050, 500, 10000, 22050, 11025, 22050},
        {"two samples", 1000, 10, 2, 100, 10, 12},
        {"one sample", 1000, 10, 1, 100, 10, 10},
        {"empty window", 22050, 100, 0, 22050, 0, 0},
        {"starts at the end", 1000, 100, 50, 100, 0, 0},
        {"starts beyond the end", 22050, 2000, 1000, 22050, 0, 0},
        {"empty sound", 22050, 0, 1000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render.sampleRate = c.rate;
        effectReverse reverse(c.lengthMs);
        reverse.startMs = c.startMs;
        const sampleBuffer input = pattern(c.samples);
        sampleBuffer buffer = input;
        ASSERT_TRUE(reverse.run(buffer, render));

        sampleBuffer expected = input;
        for (size_t i = c.begin; i < c.end; ++i)
            expected[i] = input[c.begin + c.end - 1 - i];
        EXPECT_EQ(firstDifference(buffer, expected), -1);
    }
}

// windowClampTest shows which fields are corrected; here the corrected window is the one reversed.
TEST_F(reverseTest, correctedNegativeWindowIsTheOneReversed) {
    struct negativeCase {
        int32_t startMs, lengthMs;
        bool reversesAll;
    };
    const std::vector<negativeCase> cases = {{-5, 2000, true}, {100, -5, false}, {-1, -1, false}};
    const sampleBuffer input = pattern(22050);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startMs << " length " << c.lengthMs);
        effectReverse reverse(0);
        reverse.startMs = c.startMs;
        reverse.lengthMs = c.lengthMs;
        sampleBuffer buffer = input;
        ASSERT_TRUE(reverse.run(buffer, render));
        sampleBuffer expected = input;
        if (c.reversesAll)
            expected.assign(input.rbegin(), input.rend());
        EXPECT_EQ(firstDifference(buffer, expected), -1);
    }
}

} // namespace

/*
 * Checks the project model in memory: what a new, constructed or destroyed project holds, how
 * tracks take and return their numbers, what the effect factory builds, and how lengths and sample
 * positions are computed. Tracks from newProject, newTrack and soundTrack(numbers) share the
 * fixture's counter, so a test that needs a certain numbering sets numbers.trackCounter before it
 * makes its first track. The factory tests run once for each row of the table at
 * INSTANTIATE_TEST_SUITE_P, and the length tests build their effects through the same factory.
 */
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/projectContext.h"
#include "engine/soundEffect.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Track numbers come from the fixture's numbering, fresh for every test, which starts it where it
// wants.
class projectModelTest : public engineTest {};

TEST_F(projectModelTest, constructedProjectIsEmpty) {
    soundProject project;
    EXPECT_TRUE(project.tracks.empty());
    EXPECT_TRUE(project.name.empty());
    EXPECT_FALSE(project.modified);
    EXPECT_TRUE(project.wavStale);
}

// A new project is unmodified and stale at once: the two flags are independent, one telling of
// changes to the project, the other of its missing WAV file.
TEST_F(projectModelTest, newProjectHoldsOneThreeSecondGenerator) {
    soundProject project;
    newProject(project, projects);
    EXPECT_EQ(project.name, "Новый звук");
    EXPECT_FALSE(project.modified);
    EXPECT_TRUE(project.wavStale);
    ASSERT_EQ(project.tracks.size(), 1u);
    const soundTrack& track = *project.tracks[0];
    EXPECT_TRUE(track.expanded);
    ASSERT_EQ(track.effects.size(), 1u);
    const soundEffect& generator = *track.effects[0];
    EXPECT_EQ(generator.typeCode, typeGenerate);
    EXPECT_TRUE(generator.enabled);
    EXPECT_TRUE(generator.isSource);
    EXPECT_EQ(generator.lengthMs, 3000);
}

TEST_F(projectModelTest, tracksAreNumberedFromTheCounterAndWrapAfter255) {
    numbers.trackCounter = 0;
    // Keeps all 255 tracks alive. A newest track destroyed on the way would give its number back,
    // and the counter would not reach 255.
    std::vector<std::unique_ptr<soundTrack>> tracks;
    for (int i = 0; i < 255; ++i)
        tracks.push_back(newTrack());
    EXPECT_EQ(tracks[0]->number, 1);
    EXPECT_EQ(tracks[254]->number, 255);
    // The counter stands at 255 here, and one more wraps it to 0 as an 8-bit value.
    soundTrack next(numbers);
    EXPECT_EQ(next.number, 0);
    EXPECT_EQ(numbers.trackCounter, 0);
    EXPECT_TRUE(next.expanded);
}

// A dying track lowers the counter only if its number equals the counter's present value, so
// numbers in the middle are never handed out twice.
TEST_F(projectModelTest, onlyTheNewestTrackGivesItsNumberBack) {
    numbers.trackCounter = 10;
    auto older = newTrack();
    auto newest = newTrack();
    ASSERT_EQ(older->number, 11);
    ASSERT_EQ(newest->number, 12);

    newest.reset();
    EXPECT_EQ(numbers.trackCounter, 11);
    auto reused = newTrack();
    EXPECT_EQ(reused->number, 12);

    // The older track has 11 while the counter is 12: no match, so 11 stays unused and the next
    // track gets 13.
    older.reset();
    EXPECT_EQ(numbers.trackCounter, 12);
    soundTrack after(numbers);
    EXPECT_EQ(after.number, 13);
}

// Zero is a number like the others: 0 equals the wrapped counter, and taking it back wraps the
// counter down to 255 again.
TEST_F(projectModelTest, trackNumberZeroAfterTheWrapIsGivenBackToo) {
    numbers.trackCounter = 255;
    auto wrapped = newTrack();
    ASSERT_EQ(wrapped->number, 0);
    wrapped.reset();
    EXPECT_EQ(numbers.trackCounter, 255);
    soundTrack again(numbers);
    EXPECT_EQ(again.number, 0);
}

TEST_F(projectModelTest, destroyingAProjectGoesFirstToLastAndLowersTheCounterOnce) {
    numbers.trackCounter = 20;
    soundProject project;
    newProject(project, projects);
    project.tracks.push_back(newTrack());
    project.tracks.push_back(newTrack());
    ASSERT_EQ(project.tracks[2]->number, 23);

    // Track 21 dies first, then 22, both unequal to the counter at 23; only the last one matches
    // and lowers it to 22.
    destroyProject(project);
    // Last to first would hand back 23, 22 and 21 one after the other.
    EXPECT_EQ(numbers.trackCounter, 22);
    EXPECT_TRUE(project.tracks.empty());
    EXPECT_TRUE(project.name.empty());
}

// The number is compared as it stands at destruction: 200 does not match the counter at 6, so the
// 6 this track once took is not given back.
TEST_F(projectModelTest, destroyingALoadedTrackUsesItsStoredNumber) {
    numbers.trackCounter = 5;
    auto track = newTrack();
    track->number = 200; // what the loader does with the stored byte
    track.reset();
    EXPECT_EQ(numbers.trackCounter, 6);
}

// A track returns its number to the numbering it was built from, so two numberings in use at once
// must not disturb each other.
TEST_F(projectModelTest, eachNumberingCountsAndTakesBackOnItsOwn) {
    trackNumbers other;
    other.trackCounter = 40;
    auto mine = newTrack();
    auto theirs = std::make_unique<soundTrack>(other);
    EXPECT_EQ(mine->number, 1);
    EXPECT_EQ(theirs->number, 41);
    mine.reset();
    EXPECT_EQ(numbers.trackCounter, 0);
    EXPECT_EQ(other.trackCounter, 41);
    theirs.reset();
    EXPECT_EQ(other.trackCounter, 40);
}

// One row for each type code; lengthFromZero is the length in milliseconds the effect has after
// being created with length 0.
struct effectKindCase {
    uint8_t typeCode;
    bool isSource;
    int32_t lengthFromZero;
    const char* displayName;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const effectKindCase& kind, std::ostream* out) {
    *out << kind.displayName;
}

class effectFactoryTest : public projectModelTest, public ::testing::WithParamInterface<effectKindCase> {};

TEST_P(effectFactoryTest, buildsTheClassOfTheTypeCode) {
    const effectKindCase& kind = GetParam();
    // Length 0 asks for the default: sources put in their own, 3000 or 5000 ms, and the other
    // effects stay at 0.
    auto effect = createEffect(kind.typeCode, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->typeCode, kind.typeCode);
    EXPECT_EQ(effect->isSource, kind.isSource);
    EXPECT_TRUE(effect->enabled);
    EXPECT_EQ(effect->lengthMs, kind.lengthFromZero);
    EXPECT_STREQ(effect->displayName(), kind.displayName);
    EXPECT_STREQ(effectDisplayName(kind.typeCode), kind.displayName);
}

TEST_P(effectFactoryTest, keepsAGivenLength) {
    const effectKindCase& kind = GetParam();
    auto effect = createEffect(kind.typeCode, 1234);
    ASSERT_NE(effect, nullptr);
    if (kind.typeCode == typeRepeat) {
        // The repeat takes the length as its period and has no length of its own.
        EXPECT_EQ(effect->lengthMs, 0);
        EXPECT_EQ(static_cast<effectRepeat&>(*effect).periodMs, 1234);
    } else {
        EXPECT_EQ(effect->lengthMs, 1234);
    }
}

INSTANTIATE_TEST_SUITE_P(
    allCodes, effectFactoryTest,
    ::testing::Values(effectKindCase{0, true, 3000, "Генератор"}, effectKindCase{1, false, 0, "Усиление"},
                      effectKindCase{2, false, 0, "Ускорение"}, effectKindCase{3, false, 0, "Повтор"},
                      effectKindCase{4, true, 3000, "Зашумление"}, effectKindCase{5, false, 0, "Разворот"},
                      effectKindCase{6, true, 3000, "WAV файл"}, effectKindCase{7, true, 5000, "Звукозапись"},
                      effectKindCase{8, false, 0, "Эквалайзер"}),
    [](const ::testing::TestParamInfo<effectKindCase>& info) {
        // Test names may hold only ASCII letters, digits and underscores, so the Cyrillic display
        // name won't do; to_string takes the uint8_t as a number, giving "code0" to "code8".
        return "code" + std::to_string(info.param.typeCode);
    });

TEST_F(projectModelTest, factoryMakesTheWavFileEffectWithoutAFileName) {
    auto effect = createEffect(typeWavFile, 0);
    ASSERT_NE(effect, nullptr);
    // No file chosen is an empty optional, which differs from a file name that is an empty string.
    EXPECT_FALSE(static_cast<effectWavFile&>(*effect).fileName.has_value());
}

TEST_F(projectModelTest, unknownTypeCodesMakeNothing) {
    // The codes are kept as int so that a failure prints 9 and not the character with that code.
    for (int code : {9, 10, 127, 255}) {
        EXPECT_EQ(createEffect(static_cast<uint8_t>(code), 0), nullptr) << code;
        EXPECT_EQ(effectDisplayName(static_cast<uint8_t>(code)), nullptr) << code;
    }
}

struct lengthCase {
    int32_t lengthMs;
    uint32_t inputMs;
    uint32_t expected;
};

TEST_F(projectModelTest, defaultOutputLengthIsTheLongerOfInputAndOwnLength) {
    const std::vector<lengthCase> cases = {
        {3000, 0, 3000},
        {3000, 1, 3000},
        {3000, 2999, 3000},
        {3000, 3000, 3000},
        {3000, 3001, 3001},
        {3000, 100000, 100000},
        {0, 0, 0},
        {0, 700, 700},
        // Compared as unsigned: a negative length counts as a huge one.
        {-1, 5, 0xFFFFFFFFu},
        {3000, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // The repeat is left out because its output is longer than its input by its periods, not the
    // larger of two lengths.
    for (uint8_t code : {typeGenerate, typeAmplify, typeAcceleration, typeNoise, typeReverse, typeWavFile,
                         typeRecord, typeEqualizer}) {
        auto effect = createEffect(code, 0);
        ASSERT_NE(effect, nullptr);
        for (const lengthCase& c : cases) {
            // Set after creation, since the factory would turn a 0 given to a source into its
            // default and the rows with length 0 would not be tested.
            effect->lengthMs = c.lengthMs;
            EXPECT_EQ(effect->outputLength(c.inputMs), c.expected)
                << effect->displayName() << " length " << c.lengthMs << " input " << c.inputMs;
        }
    }
}

// Each effect's output length is the next one's input, starting from 0: the generator gives 3000,
// then the amplifier gives the larger of 3000 and 5000, although it is disabled.
TEST_F(projectModelTest, trackLengthFoldsOverEveryEffectEnabledOrNot) {
    soundTrack track(numbers);
    EXPECT_EQ(track.outputLength(), 0u);

    track.effects.push_back(createEffect(typeGenerate, 0));
    track.effects.push_back(createEffect(typeAmplify, 5000));
    track.effects[1]->enabled = false;
    EXPECT_EQ(track.outputLength(), 5000u);

    // A repeat of two copies 400 ms apart adds one period.
    track.effects.push_back(createEffect(typeRepeat, 400));
    EXPECT_EQ(track.outputLength(), 5400u);

    // An endless repeat counts as one copy and stays endless.
    auto& repeat = static_cast<effectRepeat&>(*track.effects[2]);
    repeat.count = 0;
    EXPECT_EQ(track.outputLength(), 5000u);
    // Counting the endless repeat as one copy must not write that 1 back into the effect, or
    // playback would stop looping.
    EXPECT_EQ(repeat.count, 0);
    EXPECT_TRUE(repeat.loopsPlayback());
}

TEST_F(projectModelTest, anEffectAddedToAnEmptyTrackGetsItsDefaultLength) {
    soundTrack track(numbers);
    // Callers pass the track's present length to the factory. An empty track has length 0, which
    // brings in the recording's default of 5000.
    auto source = createEffect(typeRecord, track.outputLength());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->lengthMs, 5000);

    // The recording was never put on the track, so the length is still 0 here and the generator
    // gets its own 3000, which the amplifier then takes over.
    track.effects.push_back(createEffect(typeGenerate, track.outputLength()));
    auto amplifier = createEffect(typeAmplify, track.outputLength());
    ASSERT_NE(amplifier, nullptr);
    EXPECT_EQ(amplifier->lengthMs, 3000);
}

// start is the position of startMs alone, end that of startMs + lengthMs: 1000 and 2000 ms at
// 44100 Hz give 44100 and 132300.
struct sampleWindowCase {
    uint32_t startMs;
    uint32_t lengthMs;
    uint32_t rate;
    uint64_t start;
    uint64_t end;
};

TEST_F(projectModelTest, millisecondsBecomeSamplePositionsWithoutWrapping) {
    const std::vector<sampleWindowCase> cases = {
        {0, 3000, 22050, 0, 66150},
        {1, 0, 22050, 22, 22}, // 22.05 truncated
        {1000, 2000, 44100, 44100, 132300},
        // The end comes from the summed milliseconds: 441, not 220 + 220.
        {20, 20, 11025, 220, 441},
        // 100000 ms at 44100 Hz: the product 4410000000 is past 2^32 and must not wrap to 115032.
        {100000, 0, 44100, 4410000, 4410000},
    };
    for (const sampleWindowCase& c : cases) {
        EXPECT_EQ(msToSamples(c.startMs, c.rate), c.start) << c.startMs << " ms at " << c.rate;
        EXPECT_EQ(windowEnd(static_cast<int32_t>(c.startMs), static_cast<int32_t>(c.lengthMs), c.rate), c.end)
            << c.startMs << " + " << c.lengthMs << " ms at " << c.rate;
    }
}

} // namespace

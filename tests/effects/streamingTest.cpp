// Streamed rendering: every effect that can make its sound a stretch at a time must give, read in
// any pieces and in any order, exactly the samples of the whole-buffer rendering, with the same
// corrections and messages.

#include "../engine/childProcess.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/rendering.h"
#include "engine/soundStream.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using effectList = std::vector<std::unique_ptr<soundEffect>>;

std::unique_ptr<soundEffect> tone(int32_t lengthMs, int32_t hz = 1000, int32_t strength = 100,
                                  int32_t startMs = 0, char shape = 's') {
    auto generator = std::make_unique<effectGenerate>(lengthMs);
    generator->frequencyHz = hz;
    generator->strength = strength;
    generator->startMs = startMs;
    fillFormCurve(generator->curve, shape);
    return generator;
}

std::unique_ptr<soundEffect> wav(const char* name, int32_t lengthMs, int32_t startMs = 0,
                                 int32_t fileStartMs = 0) {
    auto source = std::make_unique<effectWavFile>(lengthMs, name);
    source->startMs = startMs;
    source->fileStartMs = fileStartMs;
    return source;
}

std::unique_ptr<soundEffect> amplify(int32_t startMs, int32_t lengthMs, int32_t strength, char shape) {
    auto effect = std::make_unique<effectAmplify>(lengthMs);
    effect->startMs = startMs;
    effect->strength = strength;
    fillFormCurve(effect->curve, shape);
    return effect;
}

std::unique_ptr<soundEffect> equalizer(int32_t startMs, int32_t lengthMs, char shape) {
    auto effect = std::make_unique<effectEqualizer>(lengthMs);
    effect->startMs = startMs;
    fillFormCurve(effect->curve, shape);
    return effect;
}

std::unique_ptr<soundEffect> repeat(int32_t count, int32_t periodMs, int32_t strength) {
    auto effect = std::make_unique<effectRepeat>(0);
    effect->count = count;
    effect->periodMs = periodMs;
    effect->strength = strength;
    return effect;
}

struct streamCase {
    const char* name;
    std::function<effectList()> chain;
};

void PrintTo(const streamCase& c, std::ostream* os) {
    *os << c.name;
}

template <class... Effects> effectList chainOf(Effects... effects) {
    effectList list;
    (list.push_back(std::move(effects)), ...);
    return list;
}

// Equal, with both zeros one value and every NaN another.
bool sameSample(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

uint64_t oneGigabyte() {
    return uint64_t(1) << 30;
}

class streamFixture : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        render.wavPath = path("") + "/";
        writeRamp("ramp", 22050, 22050);
        writeRamp("fast", 44100, 44100);
        writeRamp("slow", 16000, 8000);
        writeEightBit("byte", 11025, 5000);
    }

    // Distinct values, so that an offset or a mix-up shows.
    void writeRamp(const std::string& name, uint32_t rate, size_t count) {
        std::vector<float> s(count);
        for (size_t i = 0; i < count; ++i)
            s[i] = float(int(i * 37 % 4001) - 2000);
        ASSERT_TRUE(wavFile::write(path(name + ".wav"), s.data(), rate, uint32_t(count)));
    }

    void writeEightBit(const std::string& name, uint32_t rate, uint32_t count) {
        std::vector<unsigned char> b;
        auto put = [&b](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        put(36 + count, 4);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate, 4), put(1, 2), put(8, 2);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        put(count, 4);
        for (uint32_t i = 0; i < count; ++i)
            b.push_back(static_cast<unsigned char>(i * 7));
        writeFile(name + ".wav", b);
    }

    // The chain as the whole-buffer rendering runs it.
    sampleBuffer wholeBuffer(effectList& chain) {
        sampleBuffer buffer;
        for (auto& effect : chain) {
            if (effect->enabled) {
                EXPECT_TRUE(effect->run(buffer, render)) << effect->displayName();
            }
        }
        return buffer;
    }

    std::unique_ptr<soundStream> streamed(effectList& chain) {
        auto sound = emptyStream();
        for (auto& effect : chain) {
            if (!effect->enabled)
                continue;
            EXPECT_TRUE(effect->streams()) << effect->displayName();
            sound = effect->stream(std::move(sound), render);
            if (!sound)
                return nullptr;
        }
        return sound;
    }

    // Reads the stream in pieces of sizes from 1 to far beyond a stream's own, and compares.
    static void expectSameSound(const soundStream& sound, const sampleBuffer& whole, uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<float> piece;
        for (uint64_t at = 0; at < whole.size() + 100;) {
            size_t n = 1 + random() % (random() % 4 == 0 ? 20000 : 700);
            piece.assign(n, -1.0f);
            sound.read(at, piece.data(), n);
            for (size_t i = 0; i < n; ++i) {
                float expected = at + i < whole.size() ? whole[at + i] : 0.0f;
                ASSERT_TRUE(sameSample(piece[i], expected))
                    << "at " << at + i << ": " << piece[i] << " instead of " << expected;
            }
            at += n;
        }
    }
};

class streamingTest : public streamFixture, public ::testing::WithParamInterface<streamCase> {};

TEST_P(streamingTest, givesTheSamplesOfTheWholeBuffer) {
    effectList forWhole = GetParam().chain(), forStream = GetParam().chain();

    sampleBuffer whole = wholeBuffer(forWhole);
    bool wholeCorrected = render.paramsCorrected;
    auto wholeTexts = messages.texts();
    render.paramsCorrected = false;
    messages.shown.clear();

    auto sound = streamed(forStream);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(render.paramsCorrected, wholeCorrected);
    EXPECT_EQ(messages.texts(), wholeTexts);
    ASSERT_EQ(sound->length(), whole.size());
    expectSameSound(*sound, whole, 1);
    expectSameSound(*sound, whole, 2);
}

INSTANTIATE_TEST_SUITE_P(
    chains, streamingTest,
    ::testing::Values(
        streamCase{"tone", [] { return chainOf(tone(3000)); }},
        streamCase{"toneAfterSilence", [] { return chainOf(tone(700, 441, -70, 250, 'm')); }},
        // The later tone cuts the longer sound at its own end.
        streamCase{"laterToneCutsTheSound", [] { return chainOf(tone(2000), tone(300, 97, 50, 100, 'q')); }},
        streamCase{"toneAboveHalfTheRateIsCorrected", [] { return chainOf(tone(500, 30000, 100, 0, 'p')); }},
        streamCase{"slowestTone", [] { return chainOf(tone(1500, 1, 100, 0, 'e')); }},
        streamCase{"wavFileStretch", [] { return chainOf(wav("ramp", 700, 100, 50)); }},
        streamCase{"wavFileAtTwiceTheRate", [] { return chainOf(wav("fast", 600, 0, 100)); }},
        streamCase{"wavFileAtALowerRate", [] { return chainOf(wav("slow", 900, 30, 20)); }},
        streamCase{"eightBitWavFile", [] { return chainOf(wav("byte", 600, 10)); }},
        streamCase{"wavFileLongerThanTheFile", [] { return chainOf(wav("ramp", 1500)); }},
        streamCase{"wavFileFromBeyondItsEnd", [] { return chainOf(tone(300), wav("ramp", 200, 100, 5000)); }},
        streamCase{"wavFileIntoALongerSound", [] { return chainOf(tone(2000), wav("ramp", 300, 400)); }},
        streamCase{"amplifiedWindow", [] { return chainOf(tone(1500), amplify(200, 600, 300, 'P')); }},
        streamCase{"equalizedWindow", [] { return chainOf(wav("ramp", 1000), equalizer(123, 500, 'p')); }},
        streamCase{"equalizedToTheEnd", [] { return chainOf(tone(800, 3000), equalizer(50, 5000, 'm')); }},
        streamCase{"equalizerAfterTheSound", [] { return chainOf(tone(800), equalizer(900, 100, 'm')); }},
        streamCase{"equalizedWholeAndShort", [] { return chainOf(tone(47), equalizer(0, 47, 'q')); }},
        streamCase{"repeatedWithDecay", [] { return chainOf(tone(300), repeat(3, 200, 60)); }},
        streamCase{"repeatOverlappingItself", [] { return chainOf(wav("ramp", 400), repeat(50, 10, 99)); }},
        streamCase{"repeatOfARepeat",
                   [] { return chainOf(tone(200), repeat(4, 70, 80), repeat(3, 500, -60)); }},
        streamCase{"repeatOnTheSamePlace", [] { return chainOf(tone(300), repeat(5, 0, 50)); }},
        streamCase{"repeatCancellingInPairs", [] { return chainOf(tone(300), repeat(4, 0, -100)); }},
        streamCase{"repeatOfANegativePeriod", [] { return chainOf(tone(300), repeat(2, -1, 100)); }},
        streamCase{"repeatOfNoCopies", [] { return chainOf(tone(300), repeat(0, 100, 100)); }},
        streamCase{"disabledLinksAreSkipped",
                   [] {
                       auto skipped = repeat(3, 100, 100);
                       skipped->enabled = false;
                       return chainOf(tone(300), std::move(skipped), amplify(0, 300, -50, 's'));
                   }},
        streamCase{"longChain",
                   [] {
                       return chainOf(wav("ramp", 900, 20), amplify(100, 400, 150, 'q'),
                                      equalizer(30, 600, 'P'), repeat(3, 130, -80),
                                      tone(400, 220, 40, 700, 'm'), equalizer(0, 3000, 's'));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The failures are those of the whole-buffer rendering, with the same words.
TEST_F(streamFixture, failsAsTheWholeBufferRenderingFails) {
    struct failure {
        const char* name;
        std::function<effectList()> chain;
    };
    const std::vector<failure> cases = {
        {"no file chosen", [] { return chainOf(std::make_unique<effectWavFile>(100)); }},
        {"name leading out of the folder", [] { return chainOf(wav("../ramp", 100)); }},
        {"missing file", [] { return chainOf(wav("absent", 100)); }},
        {"file that is no WAV file", [] { return chainOf(wav("text", 100)); }},
        {"equalizer on less than a block", [] { return chainOf(tone(20), equalizer(0, 20, 's')); }},
        {"longer than any WAV file", [] { return chainOf(tone(INT32_MAX)); }},
    };
    writeFile("text.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    // The out-of-memory text names the free memory, which must not change between the two.
    render.memory = oneGigabyte;
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        effectList forWhole = c.chain(), forStream = c.chain();
        messages.shown.clear();
        sampleBuffer buffer;
        bool wholeWorked = true;
        for (auto& effect : forWhole)
            wholeWorked = wholeWorked && effect->run(buffer, render);
        auto wholeTexts = messages.texts();
        messages.shown.clear();
        EXPECT_FALSE(wholeWorked);
        EXPECT_EQ(streamed(forStream), nullptr);
        EXPECT_EQ(messages.texts(), wholeTexts);
    }
}

TEST(phaseAdvance, leavesThePhaseWhereStepByStepAdditionDoes) {
    const double steps[] = {1000.0 / 44100 * 1024, 1.0 / 44100 * 1024, 512.0, 1.0 / 3, 1e-9, 0.75,
                            22049.0 / 44100 * 1024};
    for (double step : steps) {
        double byOne = 0.0;
        uint64_t done = 0;
        for (uint64_t count :
             {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(4095), uint64_t(4096), uint64_t(300000)}) {
            while (done < count) {
                byOne += step;
                ++done;
            }
            double advanced = 0.0;
            advancePhase(advanced, count, step);
            EXPECT_EQ(advanced, byOne) << "step " << step << " after " << count;
        }
    }
}

// The project's file is the one the whole-buffer rendering writes: the tracks mixed in order, the
// loud mix scaled, each piece made on one of several threads.
class threadedStreamRendering : public streamFixture {};

TEST_F(threadedStreamRendering, writesTheFileOfTheWholeBufferRendering) {
    soundProject project;
    project.name = "mix";
    auto addTrack = [&](effectList chain) {
        auto track = newTrack();
        for (auto& effect : chain)
            track->effects.push_back(std::move(effect));
        project.tracks.push_back(std::move(track));
    };
    // Long enough for many jobs; loud enough to be scaled.
    auto chains = [] {
        std::vector<effectList> list;
        list.push_back(chainOf(tone(20000, 440, 90), amplify(0, 20000, -80, 'p')));
        list.push_back(chainOf(wav("ramp", 1000, 3000), repeat(12, 1500, 90)));
        list.push_back(chainOf(tone(9000, 3000, 60, 500, 'm'), equalizer(0, 9000, 'q')));
        return list;
    };
    sampleBuffer mix;
    for (auto& chain : chains()) {
        sampleBuffer track = wholeBuffer(chain);
        if (track.size() > mix.size())
            mix.resize(track.size(), 0.0f);
        for (size_t i = 0; i < track.size(); ++i)
            mix[i] = track[i] + mix[i];
    }
    float peak = 0.0f;
    for (float s : mix)
        peak = std::max(peak, std::fabs(s));
    ASSERT_GT(peak, 32500.0f);
    ASSERT_TRUE(wavFile::write(path("expected.wav"), mix.data(), render.sampleRate, uint32_t(mix.size()),
                               32500.0 / double(peak)));

    for (auto& chain : chains())
        addTrack(std::move(chain));
    ASSERT_EQ(renderProject(project, path("mix.wav"), render), renderOutcome::written);
    EXPECT_EQ(readFile(path("mix.wav")), readFile(path("expected.wav")));
}

// A chain that would make its first sound again for every copy of many repeats is made once, in
// memory, which then has to hold it: with little memory that rendering alone runs out.
TEST_F(streamFixture, aChainReadingItsSoundTooOftenRendersInMemory) {
    struct chainCase {
        const char* name;
        std::function<effectList()> chain;
        bool streams;
    };
    const std::vector<chainCase> cases = {
        {"a few copies", [] { return chainOf(tone(3000), repeat(8, 10, 90)); }, true},
        {"as many copies as stream", [] { return chainOf(tone(3000), repeat(64, 10, 90)); }, true},
        {"one copy more", [] { return chainOf(tone(3000), repeat(65, 10, 90)); }, false},
        {"repeats of repeats", [] { return chainOf(tone(3000), repeat(8, 10, 90), repeat(9, 10, 90)); },
         false},
    };
    render.memory = [] { return uint64_t(60000); };
    for (const chainCase& c : cases) {
        SCOPED_TRACE(c.name);
        soundProject project;
        project.name = "copies";
        auto track = newTrack();
        for (auto& effect : c.chain())
            track->effects.push_back(std::move(effect));
        project.tracks.push_back(std::move(track));
        EXPECT_EQ(renderProject(project, path("copies.wav"), render),
                  c.streams ? renderOutcome::written : renderOutcome::failed);
    }
}

// Each WAV file stays open while a streamed rendering runs: a project of more files than the
// process may open renders in memory instead, to the same file.
TEST_F(streamFixture, moreWavFilesThanMayBeOpenRenderInMemory) {
    soundProject project;
    project.name = "many";
    auto track = newTrack();
    for (int i = 0; i < 50; ++i)
        track->effects.push_back(wav("ramp", 200, 10 * i, 5 * i));
    project.tracks.push_back(std::move(track));
    ASSERT_EQ(renderProject(project, path("streamed.wav"), render), renderOutcome::written);

    std::optional<int> inMemory = runInChild([&] {
        rlimit limit{40, 40};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 100;
        return renderProject(project, path("limited.wav"), render) == renderOutcome::written ? 0 : 1;
    });
    EXPECT_EQ(inMemory, 0);
    EXPECT_EQ(readFile(path("limited.wav")), readFile(path("streamed.wav")));
}

} // namespace

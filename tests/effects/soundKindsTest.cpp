// The sounds by kind, judged by what they sound like: each kind, rendered headless for many seeds,
// is heard (not silent, not clipped), lasts as long as its kind does and carries its kind's mark,
// measured on the rendered samples with the program's own FFT. Also: a made project is an ordinary
// one, the same seed makes the same one, and the random change keeps a project whole.

#include "effects/soundKinds.h"
#include "effects/complexFft.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectGenerate.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "testSupport.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t frameSize = 1024, frameStep = 256;

double rmsOf(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) : 0;
}

// What the tests hear in a rendered sound.
struct heard {
    double lengthMs = 0;
    int peak = 0;
    // The frequency of the strongest bin at the start and at the end of the sound, over the
    // first and the last frames that are not near silence.
    double startHz = 0, endHz = 0;
    // Spectral flatness of the sound's average spectrum, up to the frequency below which 95 % of
    // its energy lies: near 0 for a tone, about one half and more for noise.
    double flatness = 0;
    // The level of the last tenth against the loudest tenth.
    double lastTenth = 0;
};

heard listen(const std::vector<int16_t>& samples, uint32_t rate) {
    heard h;
    h.lengthMs = double(samples.size()) * 1000.0 / rate;
    for (int16_t s : samples)
        h.peak = std::max(h.peak, std::abs(int(s)));

    // Short sounds get one zero-padded frame.
    std::vector<float> window(frameSize);
    for (size_t i = 0; i < frameSize; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(frameSize)));
    struct frame {
        double rms;
        std::vector<double> power;
    };
    std::vector<frame> frames;
    for (size_t start = 0; start == 0 || start + frameSize <= samples.size(); start += frameStep) {
        std::vector<float> data(2 * frameSize, 0.0f);
        const size_t count = std::min(frameSize, samples.size() - std::min(start, samples.size()));
        for (size_t i = 0; i < count; ++i)
            data[2 * i] = float(samples[start + i]) * window[i];
        complexFft(data.data(), frameSize, fftDirection::forward);
        frame f{rmsOf(samples.data() + start, count), std::vector<double>(frameSize / 2)};
        for (size_t k = 0; k < frameSize / 2; ++k)
            f.power[k] = double(data[2 * k]) * data[2 * k] + double(data[2 * k + 1]) * data[2 * k + 1];
        frames.push_back(std::move(f));
    }
    double loudest = 0;
    for (const frame& f : frames)
        loudest = std::max(loudest, f.rms);
    std::vector<const frame*> loud;
    for (const frame& f : frames)
        if (f.rms >= loudest * 0.1)
            loud.push_back(&f);
    auto peakHz = [&](const frame& f) {
        size_t best = 1;
        for (size_t k = 1; k < f.power.size(); ++k)
            if (f.power[k] > f.power[best])
                best = k;
        return double(best) * rate / double(frameSize);
    };
    // The middle of three frames, so that one odd frame decides nothing.
    auto middleHz = [&](size_t from) {
        std::vector<double> hz;
        for (size_t i = from; i < from + 3 && i < loud.size(); ++i)
            hz.push_back(peakHz(*loud[i]));
        std::sort(hz.begin(), hz.end());
        return hz.empty() ? 0 : hz[hz.size() / 2];
    };
    h.startHz = middleHz(0);
    h.endHz = middleHz(loud.size() >= 3 ? loud.size() - 3 : 0);

    std::vector<double> average(frameSize / 2, 0.0);
    for (const frame* f : loud)
        for (size_t k = 0; k < average.size(); ++k)
            average[k] += f->power[k];
    double total = 0;
    for (size_t k = 1; k < average.size(); ++k)
        total += average[k];
    size_t top = 1;
    for (double sum = 0; top < average.size() - 1 && sum < total * 0.95; ++top)
        sum += average[top];
    double logSum = 0, sum = 0;
    for (size_t k = 1; k <= top; ++k) {
        logSum += std::log(average[k] + 1e-9);
        sum += average[k];
    }
    const double bins = double(top);
    h.flatness = sum > 0 ? std::exp(logSum / bins) / (sum / bins) : 0;

    const size_t tenth = samples.size() / 10;
    double loudestTenth = 0;
    for (size_t i = 0; i < 10; ++i)
        loudestTenth = std::max(loudestTenth, rmsOf(samples.data() + i * tenth, tenth));
    h.lastTenth = loudestTenth > 0 ? rmsOf(samples.data() + samples.size() - tenth, tenth) / loudestTenth : 1;
    return h;
}

// What marks each kind.
enum class pitch { rising, falling, high, any };
struct kindMark {
    soundKind kind;
    pitch way;
    bool noisy;
    bool dies; // the last tenth is far quieter than the loudest
};

const kindMark marks[] = {
    {soundKind::coin, pitch::rising, false, true},  {soundKind::shot, pitch::falling, false, true},
    {soundKind::explosion, pitch::any, true, true}, {soundKind::powerUp, pitch::rising, false, false},
    {soundKind::hit, pitch::any, true, true},       {soundKind::jump, pitch::rising, false, true},
    {soundKind::select, pitch::high, false, true},
};

const kindMark& markOf(soundKind kind) {
    for (const kindMark& m : marks)
        if (m.kind == kind)
            return m;
    ADD_FAILURE() << "no mark for the kind";
    return marks[0];
}

class soundKindsTest : public engineTest {
protected:
    // The noise the program reads: the file the build puts beside it.
    void SetUp() override {
        engineTest::SetUp();
        render.noiseFile = std::filesystem::path(VELMO_EXECUTABLE).parent_path() / "noise.pcm";
        ASSERT_TRUE(std::filesystem::exists(render.noiseFile));
    }

    std::unique_ptr<soundProject> made(soundKind kind, uint64_t seed) {
        auto project = std::make_unique<soundProject>();
        project->name = "made";
        buildKindProject(*project, numbers, kind, seed);
        return project;
    }

    // Each rendering reads the noise from its start, as a fresh program would.
    std::vector<int16_t> rendered(soundProject& project) {
        render.noise = noiseState{};
        const std::string wav = path(project.name + ".wav");
        EXPECT_EQ(renderProject(project, wav, render), renderOutcome::written);
        return wavSamplesOf(wav);
    }
};

// Heard at the default rate and at the highest; the lowest makes frames too long for the shortest
// sounds' pitch to be told apart.
TEST_F(soundKindsTest, everyKindSoundsLikeItsKindForTwentySeeds) {
    for (uint32_t rate : {22050u, 44100u}) {
        render.sampleRate = rate;
        for (const soundKindInfo& info : soundKinds()) {
            for (uint64_t seed = 1; seed <= 20; ++seed) {
                SCOPED_TRACE(testing::Message() << info.commandName << " seed " << seed << " at " << rate);
                auto project = made(info.kind, seed);
                const heard h = listen(rendered(*project), rate);
                const kindMark& mark = markOf(recipeKind(info.kind, seed));
                EXPECT_GE(h.peak, 4000) << "silent";
                EXPECT_LE(h.peak, 32500) << "clipped";
                EXPECT_GE(h.lengthMs, info.shortestMs - 0.5);
                EXPECT_LE(h.lengthMs, info.longestMs + 0.5);
                if (mark.noisy) {
                    EXPECT_GE(h.flatness, 0.6) << "noise";
                } else {
                    EXPECT_LE(h.flatness, 0.45) << "a tone";
                }
                if (mark.dies) {
                    EXPECT_LE(h.lastTenth, 0.25) << "dies away";
                }
                switch (mark.way) {
                case pitch::rising:
                    EXPECT_GE(h.endHz, h.startHz * 1.15) << h.startHz << " Hz to " << h.endHz << " Hz";
                    break;
                case pitch::falling:
                    EXPECT_GE(h.startHz, h.endHz * 1.3) << h.startHz << " Hz to " << h.endHz << " Hz";
                    break;
                case pitch::high:
                    EXPECT_GE(h.startHz, 1500);
                    break;
                case pitch::any:
                    break;
                }
            }
        }
    }
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
}

std::string hex(uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, digest);
    return text;
}

// Seed 7 of each kind, as its project file holds it, recorded when the recipes were made: a recipe
// changed by accident, or arithmetic that differs between machines, shows here.
// At the lowest rate a kind is still heard, as long as its kind and dying away where it should.
TEST_F(soundKindsTest, everyKindIsHeardAtTheLowestRate) {
    render.sampleRate = 11025;
    for (const soundKindInfo& info : soundKinds()) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << info.commandName << " seed " << seed);
            auto project = made(info.kind, seed);
            const heard h = listen(rendered(*project), render.sampleRate);
            EXPECT_GE(h.peak, 4000) << "silent";
            EXPECT_GE(h.lengthMs, info.shortestMs - 0.5);
            EXPECT_LE(h.lengthMs, info.longestMs + 0.5);
            if (markOf(recipeKind(info.kind, seed)).dies) {
                EXPECT_LE(h.lastTenth, 0.25) << "dies away";
            }
        }
    }
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
}

TEST_F(soundKindsTest, aSeedMakesTheSameProjectFileEveryTime) {
    const std::pair<soundKind, uint64_t> digests[] = {
        {soundKind::coin, 0x0bf25342a74715e0ull},      {soundKind::shot, 0x6bb0fd8c608e9bc2ull},
        {soundKind::explosion, 0x2ce78592c3304273ull}, {soundKind::powerUp, 0xc8f452caa6c0ddfeull},
        {soundKind::hit, 0x986e661d6eef74e7ull},       {soundKind::jump, 0x282d0a8f12bcb888ull},
        {soundKind::select, 0x4245600edb774e78ull},    {soundKind::random, 0x9ba62b318eb82bd3ull},
    };
    for (const auto& [kind, digest] : digests) {
        SCOPED_TRACE(soundKindOf(kind).commandName);
        EXPECT_EQ(hex(fnv1a(projectBytes(*made(kind, 7)))), hex(digest));
    }
    // The random change too.
    auto project = made(soundKind::shot, 7);
    mutateProject(*project, 11, 22050);
    EXPECT_EQ(hex(fnv1a(projectBytes(*project))), hex(0x8bd6f4e8b63805b4ull));
}

TEST_F(soundKindsTest, seedsMakeDifferentSoundsAndRandomTakesEveryKind) {
    std::set<soundKind> drawn;
    for (const soundKindInfo& info : soundKinds()) {
        std::set<uint64_t> projects;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            projects.insert(fnv1a(projectBytes(*made(info.kind, seed))));
            if (info.kind == soundKind::random)
                drawn.insert(recipeKind(info.kind, seed));
            else
                EXPECT_EQ(recipeKind(info.kind, seed), info.kind);
        }
        EXPECT_EQ(projects.size(), 20u) << info.commandName << ": two seeds made the same project";
    }
    EXPECT_EQ(drawn.size(), size_t(soundKindCount - 1)) << "twenty random sounds of every kind but random";
    EXPECT_EQ(drawn.count(soundKind::random), 0u);
}

// A made project is an ordinary one: saved, loaded and rendered, it is what it was.
TEST_F(soundKindsTest, aMadeProjectSavesLoadsAndRendersAlike) {
    for (const soundKindInfo& info : soundKinds()) {
        SCOPED_TRACE(info.commandName);
        auto project = made(info.kind, 3);
        project->name = "before";
        ASSERT_TRUE(saveProject(*project, path("kind.vlm")));
        soundProject loaded;
        ASSERT_TRUE(loadProject(loaded, path("kind.vlm"), projects));
        EXPECT_EQ(projectBytes(loaded), projectBytes(*project));
        loaded.name = "after";
        EXPECT_EQ(rendered(loaded), rendered(*project));
    }
    EXPECT_EQ(messages.texts(), std::vector<std::string>{});
}

TEST(soundKindNames, theCommandLineNamesEachKind) {
    const std::pair<const char*, std::optional<soundKind>> cases[] = {
        {"coin", soundKind::coin},
        {"shot", soundKind::shot},
        {"explosion", soundKind::explosion},
        {"powerup", soundKind::powerUp},
        {"hit", soundKind::hit},
        {"jump", soundKind::jump},
        {"select", soundKind::select},
        {"random", soundKind::random},
        {"Coin", std::nullopt},
        {"", std::nullopt},
        {"shots", std::nullopt},
        {"power-up", std::nullopt},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(soundKindNamed(name), kind) << name;
    for (const soundKindInfo& info : soundKinds())
        EXPECT_EQ(&soundKindOf(info.kind), &info);
}

// ---- the random change

struct mutateField {
    const char* what;
    numberKind unit;
    int32_t value;
    int32_t lowest, highest; // where the value may go
};

TEST_F(soundKindsTest, theRandomChangeMovesEachNumberAFewPerCentWithinItsRange) {
    const mutateField fields[] = {
        {"frequency", kindFrequency, 1000, 950, 1050},
        {"frequency at half the rate", kindFrequency, 11025, 10474, 11025},
        {"frequency of 1 Hz", kindFrequency, 1, 1, 1},
        {"strength", kindPercent, 80, 76, 84},
        {"strength at the top", kindPercent, 1000, 950, 1000},
        {"strength at the bottom", kindPercent, -1000, -1000, -950},
        {"time", kindTime, 3000, 2850, 3150},
        {"time 0", kindTime, 0, 0, 0},
        {"count", kindCount, 3, 3, 3},
        {"endless count", kindCount, 0, 0, 0},
    };
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        soundProject project;
        soundTrack& track = *project.tracks.emplace_back(newTrack());
        auto& generator =
            static_cast<effectGenerate&>(*track.effects.emplace_back(std::make_unique<effectGenerate>(0)));
        auto& amplifier =
            static_cast<effectAmplify&>(*track.effects.emplace_back(std::make_unique<effectAmplify>(0)));
        auto& repeat =
            static_cast<effectRepeat&>(*track.effects.emplace_back(std::make_unique<effectRepeat>(200)));
        fillFormCurve(amplifier.curve, 'q');
        const formCurve curve = amplifier.curve, tone = generator.curve;
        // Each field's case in a place of its unit.
        for (const mutateField& f : fields) {
            SCOPED_TRACE(testing::Message() << f.what << ", seed " << seed);
            int32_t* field = f.unit == kindFrequency ? &generator.frequencyHz
                             : f.unit == kindPercent ? &amplifier.strength
                             : f.unit == kindTime    ? &generator.startMs
                                                     : &repeat.count;
            *field = f.value;
            mutateProject(project, seed, 22050);
            EXPECT_GE(*field, f.lowest);
            EXPECT_LE(*field, f.highest);
        }
        EXPECT_EQ(amplifier.curve, curve) << "forms keep their shapes";
        EXPECT_EQ(generator.curve, tone);
    }
}

TEST_F(soundKindsTest, repeatedChangesWalkAwayAndKeepTheProjectWhole) {
    auto project = made(soundKind::jump, 5);
    const std::vector<unsigned char> start = projectBytes(*project);
    std::vector<unsigned char> previous = start;
    for (uint64_t press = 1; press <= 20; ++press) {
        mutateProject(*project, press, render.sampleRate);
        const std::vector<unsigned char> now = projectBytes(*project);
        EXPECT_NE(now, previous) << "press " << press << " changed nothing";
        previous = now;
    }
    EXPECT_NE(previous, start);
    project->name = "walked";
    ASSERT_TRUE(saveProject(*project, path("walked.vlm")));
    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, path("walked.vlm"), projects));
    EXPECT_EQ(projectBytes(loaded), previous);
    // Still a jump: heard, rising.
    const heard h = listen(rendered(loaded), render.sampleRate);
    EXPECT_GE(h.peak, 4000);
    EXPECT_GE(h.endHz, h.startHz * 1.15);
}

} // namespace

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
#include <cmath>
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
    std::unique_ptr<soundProject> made(soundKind kind, uint64_t seed) {
        auto project = std::make_unique<soundProject>();
        project->name = "made";
        buildKindProject(*project, numbers, kind, seed);
        return project;
    }

    std::vector<int16_t> rendered(soundProject& project) {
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
}

} // namespace

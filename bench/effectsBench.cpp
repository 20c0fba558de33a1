// Speed of each effect on a 60-second 44100 Hz sound, and of one 65536-point FFT.

#include "effects/complexFft.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/renderContext.h"
#include "engine/renderHost.h"
#include "engine/settings.h"
#include "engine/wavFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr uint32_t rate = 44100;
constexpr int32_t soundMs = 60000;
constexpr uint32_t soundSamples = soundMs / 1000 * rate;

const sampleBuffer& testSound() {
    static const sampleBuffer sound = [] {
        sampleBuffer s(soundSamples);
        uint32_t state = 12345;
        for (uint32_t i = 0; i < soundSamples; ++i) {
            state = state * 1664525u + 1013904223u;
            s[i] = float(10000.0 * std::sin(i * 0.0712) + double(int32_t(state >> 16) - 32768) * 0.1);
        }
        return s;
    }();
    return sound;
}

// A rendering without a screen at the bench's rate, one for the whole run as the program keeps
// it: the warning about a missing noise file (the one beside the program) comes once.
struct benchRendering {
    benchRendering() : render(host, out) {
        render.sampleRate = rate;
        render.noiseFile = VELMO_NOISE_FILE;
    }

    stderrMessages out;
    headlessRenderHost host;
    renderContext render;
};

renderContext& rendering() {
    static benchRendering shared;
    return shared.render;
}

// Runs the effect on a fresh copy of the test sound each time; the copy is not timed.
void runOnSound(benchmark::State& state, soundEffect& effect) {
    for (auto _ : state) {
        state.PauseTiming();
        sampleBuffer buffer = testSound();
        state.ResumeTiming();
        if (!effect.run(buffer, rendering()))
            state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(soundSamples));
}

template <class effectClass> void transformBench(benchmark::State& state) {
    effectClass effect(soundMs);
    runOnSound(state, effect);
}
BENCHMARK_TEMPLATE(transformBench, effectAmplify)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(transformBench, effectAcceleraton)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(transformBench, effectReverse)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(transformBench, effectEqualizer)->Unit(benchmark::kMillisecond);

// Two copies a whole sound apart: 120 s out, the most the 32-bit period arithmetic allows here.
void repeatBench(benchmark::State& state) {
    effectRepeat effect(soundMs);
    effect.count = 2;
    runOnSound(state, effect);
}
BENCHMARK(repeatBench)->Unit(benchmark::kMillisecond);

template <class effectClass> void sourceBench(benchmark::State& state) {
    effectClass effect(soundMs);
    for (auto _ : state) {
        sampleBuffer buffer;
        if (!effect.run(buffer, rendering()))
            state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(soundSamples));
}
BENCHMARK_TEMPLATE(sourceBench, effectGenerate)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(sourceBench, effectNoise)->Unit(benchmark::kMillisecond);

void wavFileSourceBench(benchmark::State& state) {
    char pattern[] = "/tmp/velmoBench.XXXXXX";
    std::string folder = std::string(mkdtemp(pattern)) + "/";
    rendering().wavPath = folder;
    const sampleBuffer& sound = testSound();
    wavFile::write(folder + "in.wav", sound.data(), rate, soundSamples);
    effectWavFile effect(soundMs, "in");
    for (auto _ : state) {
        sampleBuffer buffer;
        if (!effect.run(buffer, rendering()))
            state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    std::remove((folder + "in.wav").c_str());
    rmdir(folder.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(soundSamples));
}
BENCHMARK(wavFileSourceBench)->Unit(benchmark::kMillisecond);

void fft65536(benchmark::State& state) {
    constexpr size_t n = 65536;
    std::vector<float> data(2 * n);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = float(std::sin(double(i) * 0.01));
    for (auto _ : state) {
        complexFft(data.data(), n, fftDirection::forward);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(fft65536)->Unit(benchmark::kMicrosecond);

// The equalizer's filter over the 60 s sound on 1, 2 and 4 threads, and on as many as the
// machine gives it (0).
void equalizerOnThreads(benchmark::State& state) {
    formCurve curve{};
    for (int i = 0; i < formCurveSize; ++i)
        curve[i] = int16_t(i % 5 * 6000 - 12000);
    size_t threads = state.range(0) ? size_t(state.range(0)) : equalizerThreads(soundSamples);
    for (auto _ : state) {
        state.PauseTiming();
        sampleBuffer sound = testSound();
        state.ResumeTiming();
        equalizeSamples(sound.data(), sound.size(), curve, threads);
        benchmark::DoNotOptimize(sound.data());
    }
}
BENCHMARK(equalizerOnThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

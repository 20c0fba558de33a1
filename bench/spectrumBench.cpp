// Speed of the analyser's work per buffer: the analysis of one captured buffer (the transform,
// the magnitudes and their peak) and one whole paint of the spectrum screen on the large screen
// (480 x 536 client area: grid, labels, shaded columns), at 65536 points, where a buffer takes
// 1.49 s to arrive, and at 1024 points, where it takes 23 ms; and the paint alone of a new
// spectrum in each view: plain, dB, log axis, dB on the log axis, spectrogram.

#include "engine/captureService.h"
#include "engine/messages.h"
#include "platform/deviceContext.h"
#include "spectrum/screenSpectrum.h"
#include "spectrum/spectrumAnalysis.h"
#include "ui/uiContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t clientWidth = 480, clientHeight = 536;

// The analysis is handed its buffers here; no waits.
class benchCapture final : public captureService {
public:
    result<void> startCapture(uint32_t, uint32_t, uint32_t, dataCallback) override { return success(); }
    void setCaptureBufferSize(uint32_t) override {}
    void stopCapture() override {}
    bool captureOpen() const override { return false; }
    void sleepMs(uint32_t) override {}
};

class quietMessages final : public messages {
public:
    messageAnswer show(const std::string&, const std::string&, messageIcon, messageButtons, bool) override {
        return messageAnswer::ok;
    }
};

// A chord with a little noise, as a microphone hears one.
std::vector<int16_t> capturedSound(size_t count) {
    std::vector<int16_t> samples(count);
    uint32_t noise = 1;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double t = double(i) / 44100;
        const double v = 8000 * std::sin(2 * std::numbers::pi * 440 * t) +
                         5000 * std::sin(2 * std::numbers::pi * 1320 * t) +
                         3000 * std::sin(2 * std::numbers::pi * 5000 * t) +
                         double(int32_t(noise >> 16) - 32768) / 16;
        samples[i] = int16_t(v);
    }
    return samples;
}

// The analyser's screen over an analysis of size points, with a captured sound of that length to
// hand over and a picture of the client's size to paint.
struct analyserOnScreen {
    explicit analyserOnScreen(int32_t size)
        : size(size), ui(displayMetrics::forScreenWidth(clientWidth), out), analysis(capture, [] {}),
          sound(capturedSound(size_t(size))) {
        // The screen takes the size the analysis has when it is made.
        analysis.selectFftSize(size);
        screen = std::make_unique<screenSpectrum>(ui, analysis, "/tmp/");
    }

    void handOver() { analysis.onSpectrumBuffer(sound.data(), uint32_t(2 * size)); }
    void paint() {
        screen->paint(dc, clientWidth, clientHeight);
        benchmark::DoNotOptimize(picture.pixel(20, 20));
    }

    int32_t size;
    quietMessages out;
    uiContext ui;
    benchCapture capture;
    spectrumAnalysis analysis;
    std::unique_ptr<screenSpectrum> screen;
    std::vector<int16_t> sound;
    bitmap picture{clientWidth, clientHeight};
    deviceContext dc{picture};
};

void analysisAndPaint(benchmark::State& state) {
    analyserOnScreen shown(int32_t(state.range(0)));
    for (auto _ : state) {
        shown.handOver();
        shown.paint();
    }
}
BENCHMARK(analysisAndPaint)->Arg(65536)->Arg(1024)->Unit(benchmark::kMillisecond);

// The views by number: 0 plain, 1 dB, 2 log axis, 3 dB on the log axis, 4 spectrogram.
analyserView viewNumbered(int64_t n) {
    return {n == 1 || n == 3, n == 2 || n == 3, n == 4};
}

void paintInView(benchmark::State& state) {
    analyserOnScreen shown(int32_t(state.range(0)));
    shown.screen->view = viewNumbered(state.range(1));
    for (auto _ : state) {
        // Each paint shows a new spectrum, as the analysis hands them over.
        state.PauseTiming();
        shown.handOver();
        state.ResumeTiming();
        shown.paint();
    }
}
BENCHMARK(paintInView)
    ->ArgsProduct({{65536, 1024}, {0, 1, 2, 3, 4}})
    ->ArgNames({"points", "view"})
    ->Unit(benchmark::kMillisecond);

void analysisOnly(benchmark::State& state) {
    const auto size = int32_t(state.range(0));
    const std::vector<int16_t> sound = capturedSound(size_t(size));
    spectrum result;
    for (auto _ : state) {
        analyseSamples(sound.data(), size, result);
        benchmark::DoNotOptimize(result.peak);
    }
}
BENCHMARK(analysisOnly)->Arg(65536)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

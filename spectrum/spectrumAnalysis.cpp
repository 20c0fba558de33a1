#include "spectrum/spectrumAnalysis.h"

#include "base/texts.h"
#include "effects/complexFft.h"
#include "engine/renderContext.h"
#include "platform/threadPriority.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The four-term Blackman-Harris window, a0 - a1 cos(2 pi t / n) + a2 cos(4 pi t / n) - a3 cos(..).
constexpr double windowTerms[4] = {0.35875, 0.48829, 0.14128, 0.01168};

// The window applied after the transform: each windowed point is its point and its three
// neighbours on either side weighed by half the window's terms, which is exact for the periodic
// window and costs a handful of operations a point instead of a second transform.
void windowedLevels(const float* data, size_t n, std::vector<float>& levels) {
    const double c[4] = {windowTerms[0], -windowTerms[1] / 2, windowTerms[2] / 2, -windowTerms[3] / 2};
    const double scale = 1.0 / fullScaleMagnitude(int32_t(n));
    for (size_t k = 0; k < n / 2; ++k) {
        double re = c[0] * data[2 * k], im = c[0] * data[2 * k + 1];
        for (size_t m = 1; m <= 3; ++m) {
            const size_t up = (k + m) % n, down = (k + n - m) % n;
            re += c[m] * (double(data[2 * up]) + double(data[2 * down]));
            im += c[m] * (double(data[2 * up + 1]) + double(data[2 * down + 1]));
        }
        const double magnitude = std::sqrt(re * re + im * im) * scale;
        levels[k] = magnitude > 0 ? std::max(silentLevel, float(20 * std::log10(magnitude))) : silentLevel;
    }
}

} // namespace

double fullScaleMagnitude(int32_t fftSize) {
    // A sine of amplitude A on entry k transforms to A / 2 times the window's sum, n a0.
    return 32768.0 / 2 * double(fftSize) * windowTerms[0];
}

double peakFrequency(const spectrum& s) {
    const int32_t count = int32_t(s.levels.size());
    if (count == 0 || s.fftSize <= 0)
        return 0;
    int32_t best = 0;
    for (int32_t k = 1; k < count; ++k)
        if (s.levels[size_t(k)] > s.levels[size_t(best)])
            best = k;
    double offset = 0;
    if (best > 0 && best + 1 < count) {
        const double a = s.levels[size_t(best - 1)], b = s.levels[size_t(best)],
                     c = s.levels[size_t(best + 1)];
        const double curve = a - 2 * b + c;
        if (curve < 0)
            offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    }
    return (double(best) + offset) * double(analysisRate) / double(s.fftSize);
}

bool analyseSamples(const int16_t* samples, int32_t fftSize, spectrum& result) {
    const size_t n = size_t(fftSize);
    try {
        result.values.assign(2 * n, 0.0f);
        result.levels.assign(n / 2, silentLevel);
    } catch (const std::bad_alloc&) {
        return false;
    }
    result.fftSize = fftSize;
    float* data = result.values.data();
    // Only the transform and the magnitude pass run raised.
    raisedThreadPriority raised;
    for (size_t k = 0; k < n; ++k) {
        data[2 * k] = float(samples[k]);
        data[2 * k + 1] = 0.0f;
    }
    complexFft(data, n, fftDirection::forward);
    windowedLevels(data, n, result.levels);
    // Point i is paired with point n - 1 - i; entry i overwrites float i, which is no longer read.
    float peak = quietPeak;
    for (size_t i = 0; i < n / 2; ++i) {
        const size_t j = n - 1 - i;
        const double sum = ((std::fabs(double(data[2 * j])) + std::fabs(double(data[2 * j + 1]))) +
                            std::fabs(double(data[2 * i + 1]))) +
                           std::fabs(double(data[2 * i]));
        data[i] = float(sum);
        if (data[i] > peak)
            peak = data[i];
    }
    result.peak = peak;
    return true;
}

spectrumAnalysis::spectrumAnalysis(captureService& capture, std::function<void()> repaint)
    : freeMemory(systemFreeMemory), capture(capture), repaint(std::move(repaint)) {}

spectrumAnalysis::~spectrumAnalysis() {
    stopAnalysis();
}

void spectrumAnalysis::startAnalysis() {
    stopAnalysis();
    {
        std::lock_guard<std::mutex> lock(guard);
        stored.reset();
    }
    ready.store(false);
    memoryStop.store(false);
    analysed.store(0);
    skipped.store(0);
    stateNow.store(analyserState::running, std::memory_order_release);
    workingSize = 0;
    noSound.clear();
    started = true;
    const uint32_t bytes = 2 * uint32_t(fftSize());
    // A failed start has been shown; the screen then never gets a spectrum and says why.
    result<void> capturing =
        capture.startCapture(analysisRate, 16, bytes, [this](const int16_t* samples, uint32_t count) {
            return onSpectrumBuffer(samples, count);
        });
    if (!capturing) {
        capture.stopCapture();
        noSound = capturing.error().message;
        if (noSound.empty())
            noSound = textOf(textId::microphoneNotOpened);
    }
}

void spectrumAnalysis::stopAnalysis() {
    if (!started)
        return;
    stateNow.store(analyserState::stopping, std::memory_order_release);
    // Joins the capture thread: a running analysis returns within one step of its wait.
    capture.stopCapture();
    started = false;
    std::lock_guard<std::mutex> lock(guard);
    stored.reset();
}

void spectrumAnalysis::togglePause() {
    analyserState expected = analyserState::running;
    if (!stateNow.compare_exchange_strong(expected, analyserState::paused)) {
        expected = analyserState::paused;
        stateNow.compare_exchange_strong(expected, analyserState::running);
    }
}

bool spectrumAnalysis::selectFftSize(int32_t n) {
    if (n < 1024 || n > 65536 || (n & (n - 1)) != 0)
        return true;
    // The capture's new buffer and the new spectrum array are both taken while the old ones live.
    if (n != fftSize() && !fitsInMemory(uint64_t(n) * 2 + spectrumBytes(n), freeMemory))
        return false;
    std::lock_guard<std::mutex> lock(sizeGuard);
    capture.setCaptureBufferSize(2 * uint32_t(n));
    analyserState expected = analyserState::paused;
    stateNow.compare_exchange_strong(expected, analyserState::running);
    size.store(n, std::memory_order_release);
    return true;
}

bool spectrumAnalysis::onSpectrumBuffer(const int16_t* samples, uint32_t bytes) {
    if (state() == analyserState::stopping)
        return false;
    if (state() == analyserState::paused) {
        capture.sleepMs(200);
        return state() != analyserState::stopping;
    }
    int32_t n = fftSize();
    if (bytes != 2 * uint32_t(n)) {
        // The capture could not have a buffer of the size chosen and goes on with the one it has:
        // so does the analysis, and the next paint says why.
        const int32_t had = int32_t(bytes / 2);
        if (!capture.bufferSizeRefused() || !fallBackTo(n, had)) {
            skipped.fetch_add(1, std::memory_order_release);
            return true;
        }
        outOfMemory.store(true);
        repaint();
        n = had;
    }
    // Computed aside and swapped in: the paint may read the old one meanwhile.
    auto next = std::make_unique<spectrum>();
    if (!fitsInMemory(spectrumBytes(n), freeMemory) || !analyseSamples(samples, n, *next)) {
        // Said by the next paint: this thread has no window to say it on.
        outOfMemory.store(true);
        // A new size that the memory cannot take: the last size that worked goes on.
        const bool goOn = workingSize != 0 && workingSize != n;
        if (goOn)
            fallBackTo(n, workingSize);
        else
            memoryStop.store(true, std::memory_order_release);
        repaint();
        return goOn;
    }
    workingSize = n;
    {
        std::lock_guard<std::mutex> lock(guard);
        std::swap(stored, next);
    }
    next.reset(); // the old spectrum goes outside the guard
    analysed.fetch_add(1, std::memory_order_release);
    ready.store(true, std::memory_order_release);
    repaint();
    // Wait for the paint: at least 100 ms, at most 2.5 s, and no longer once told to stop.
    for (int i = 0; i < 50; ++i) {
        capture.sleepMs(50);
        if (state() == analyserState::stopping)
            return false;
        if (i >= 1 && !spectrumReady())
            break;
    }
    return state() != analyserState::stopping;
}

bool spectrumAnalysis::fallBackTo(int32_t failed, int32_t working) {
    if (working < 1024 || working > 65536 || (working & (working - 1)) != 0)
        return false;
    // Unless the user has chosen yet another size meanwhile, which then gets its own chance.
    std::lock_guard<std::mutex> lock(sizeGuard);
    if (fftSize() != failed)
        return false;
    capture.setCaptureBufferSize(2 * uint32_t(working));
    size.store(working, std::memory_order_release);
    return true;
}

bool spectrumAnalysis::readSpectrum(const std::function<void(const spectrum&)>& reader) const {
    std::lock_guard<std::mutex> lock(guard);
    if (!stored)
        return false;
    reader(*stored);
    return true;
}

#pragma once
// The live analysis behind the spectrum screen: a capture at 44100 Hz whose every buffer of
// fftSize samples becomes fftSize / 2 magnitudes and their peak. The analysis runs on the
// capture's thread, asks for a repaint and waits for the paint before the next buffer is queued.
// The screen reads the stored spectrum under a guard, so that a paint never meets an array being
// replaced or freed, and with the size the spectrum was computed with.

#include "engine/captureService.h"
#include "engine/sampleBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class analyserState : int32_t { running = 0, paused = 1, stopping = 2 };

inline constexpr uint32_t analysisRate = 44100;
// Magnitudes below this are drawn relative to it: silence shows little or nothing.
inline constexpr float quietPeak = 5000000.0f;
// The level of an entry without any sound in it, below everything the views show.
inline constexpr float silentLevel = -200.0f;

struct spectrum {
    // 2 x fftSize floats: entries 0 to fftSize / 2 - 1 are the magnitudes of k x 44100 / fftSize
    // Hz, the rest is the transform's scratch.
    std::vector<float> values;
    int32_t fftSize = 0;
    float peak = quietPeak;
    // fftSize / 2 levels in dB of full scale: entry k is the frequency of values[k] seen through a
    // Blackman-Harris window, so that a tone between entries loses less than 0.9 dB and leaks
    // less than -92 dB into the far entries.
    std::vector<float> levels;

    float magnitude(int32_t entry) const {
        return entry >= 0 && entry < fftSize / 2 ? values[size_t(entry)] : 0;
    }
    float level(int32_t entry) const {
        return entry >= 0 && entry < int32_t(levels.size()) ? levels[size_t(entry)] : silentLevel;
    }
};

// The bytes a spectrum of fftSize points takes.
inline uint64_t spectrumBytes(int32_t fftSize) {
    return uint64_t(fftSize) * 2 * sizeof(float) + uint64_t(fftSize / 2) * sizeof(float);
}

// The windowed magnitude of a sine of 16-bit full scale (amplitude 32768) centred on an entry: the
// level of 0 dB.
double fullScaleMagnitude(int32_t fftSize);

// Transforms fftSize samples into a spectrum (the magnitudes, their peak and the levels); false
// when memory for it cannot be had.
bool analyseSamples(const int16_t* samples, int32_t fftSize, spectrum& result);

// The strongest frequency in Hz, between entries: the vertex of the parabola through the
// strongest level and its neighbours, taken on the levels in dB, where the window's peak is
// nearly a parabola; 0 for a spectrum without entries.
double peakFrequency(const spectrum& s);

class spectrumAnalysis {
public:
    // The size stays from one screen to the next: the analysis outlives its screens.
    spectrumAnalysis(captureService& capture, std::function<void()> repaint);
    ~spectrumAnalysis();
    spectrumAnalysis(const spectrumAnalysis&) = delete;
    spectrumAnalysis& operator=(const spectrumAnalysis&) = delete;

    // Forgets the last spectrum and starts capturing; a failed start has been shown by the capture,
    // and its reason is kept for the screen.
    void startAnalysis();
    // Ends the capture once the analysis of a buffer on its way has returned, and forgets the
    // spectrum. Quick: the analysis stops waiting for a paint as soon as it sees the stop.
    void stopAnalysis();
    void togglePause();
    // A size from 1024 to 65536 (others are ignored); resumes a paused analysis. The buffer already
    // queued keeps the old size and is skipped when it arrives. False, changing nothing, when the
    // free memory cannot take the buffers of the new size; the caller says so.
    bool selectFftSize(int32_t n);
    // The capture's data callback; true to go on capturing.
    bool onSpectrumBuffer(const int16_t* samples, uint32_t bytes);

    int32_t fftSize() const { return size.load(std::memory_order_acquire); }
    analyserState state() const { return stateNow.load(std::memory_order_acquire); }
    bool capturing() const { return started; }
    // Why the last start brought no sound (the capture's reason); empty while the capture runs.
    const std::string& noSoundReason() const { return noSound; }
    // The capture has stopped for want of memory for the spectrum.
    bool stoppedForMemory() const { return memoryStop.load(std::memory_order_acquire); }

    // Calls reader with the stored spectrum under the guard; false (reader not called) when there is none.
    bool readSpectrum(const std::function<void(const spectrum&)>& reader) const;
    bool spectrumReady() const { return ready.load(std::memory_order_acquire); }
    // The paint has taken the new spectrum.
    void clearReady() { ready.store(false, std::memory_order_release); }
    // Once after the spectrum array could not be had: the capture has stopped then, unless the
    // array was one of a new size, when the analysis has gone back to the last size that worked.
    bool takeOutOfMemory() { return outOfMemory.exchange(false); }
    // Spectra made and buffers skipped for their size since startAnalysis (tests and the bench).
    uint64_t analysedCount() const { return analysed.load(std::memory_order_acquire); }
    uint64_t skippedCount() const { return skipped.load(std::memory_order_acquire); }

    // The free memory, asked before each spectrum array is taken (tests give less); set it before
    // startAnalysis.
    memoryProbe freeMemory;

private:
    // After a spectrum or a capture buffer of the failed size could not be had: the next buffers
    // have the working size. False when the user chose another size meanwhile, or working is none.
    bool fallBackTo(int32_t failed, int32_t working);

    captureService& capture;
    std::function<void()> repaint;
    std::string noSound; // UI thread only
    std::atomic<analyserState> stateNow{analyserState::running};
    std::atomic<int32_t> size{4096};
    // The size of the last spectrum made since the start, 0 before the first (audio thread).
    int32_t workingSize = 0;
    // Held while the size and the capture's buffer size change together, from either thread.
    std::mutex sizeGuard;
    std::atomic<bool> ready{false};
    std::atomic<bool> outOfMemory{false};
    std::atomic<bool> memoryStop{false};
    std::atomic<uint64_t> analysed{0};
    std::atomic<uint64_t> skipped{0};
    bool started = false; // UI thread only

    mutable std::mutex guard; // held while the spectrum is swapped and while it is read
    std::unique_ptr<spectrum> stored;
};

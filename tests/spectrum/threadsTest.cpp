// The analysis and its paints on two threads for a minute of captured sound (played sixty times
// faster), sizes chosen and pauses toggled meanwhile. Built with -DVELMO_TSAN=ON and run with the
// label threads, ThreadSanitizer watches every shared value.

#include "captureTestSupport.h"
#include "spectrum/spectrumAnalysis.h"

#include <atomic>

namespace {

TEST(threadedAnalysisTest, aMinuteOfCaptureWithPaintsSizeChangesAndPauses) {
    recordingMessages messages;
    constexpr double speed = 60.0;
    testMicrophone mic(captureSource::createSignal(
                           [](uint64_t n, uint32_t rate) {
                               return int16_t(12000 *
                                              std::sin(2 * std::numbers::pi * 3000.0 * double(n) / rate));
                           },
                           speed),
                       messages, speed);
    std::atomic<int> repaints{0};
    spectrumAnalysis analysis(mic, [&] { repaints.fetch_add(1, std::memory_order_relaxed); });
    analysis.startAnalysis();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(60.0 / speed);
    int step = 0;
    uint64_t consistent = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The paint, as the UI thread does it: the spectrum with its own size, then the handshake.
        analysis.readSpectrum([&](const spectrum& s) {
            ASSERT_EQ(s.values.size(), size_t(2 * s.fftSize));
            ASSERT_GE(s.peak, quietPeak);
            ++consistent;
        });
        analysis.clearReady();
        if (++step % 40 == 0)
            analysis.selectFftSize(1024 << (step / 40 % 7));
        if (step % 75 == 0)
            analysis.togglePause();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    analysis.stopAnalysis();
    EXPECT_GT(analysis.analysedCount(), 10u);
    EXPECT_GT(consistent, 0u);
    EXPECT_GE(repaints.load(), int(analysis.analysedCount()));
    EXPECT_FALSE(mic.captureOpen());
    EXPECT_TRUE(messages.shown.empty());
}

TEST(threadedAnalysisTest, startAndStopQuicklyManyTimes) {
    recordingMessages messages;
    testMicrophone mic(
        captureSource::createSignal([](uint64_t n, uint32_t) { return int16_t(n * 37); }, 20.0), messages,
        20.0);
    spectrumAnalysis analysis(mic, [] {});
    analysis.selectFftSize(1024);
    for (int i = 0; i < 20; ++i) {
        analysis.startAnalysis();
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 5));
        analysis.stopAnalysis();
        EXPECT_FALSE(mic.captureOpen());
        EXPECT_FALSE(analysis.readSpectrum([](const spectrum&) {}));
    }
}

} // namespace

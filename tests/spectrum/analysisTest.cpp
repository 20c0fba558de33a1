// The live analysis: spectra from captured buffers, their peak, pause, size changes, the guard.

#include "base/texts.h"
#include "captureTestSupport.h"
#include "spectrum/spectrumAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The entry with the largest magnitude.
int32_t strongestEntry(const spectrum& s) {
    int32_t best = 0;
    for (int32_t k = 1; k < s.fftSize / 2; ++k)
        if (s.values[size_t(k)] > s.values[size_t(best)])
            best = k;
    return best;
}

spectrum storedSpectrum(const spectrumAnalysis& analysis) {
    spectrum copy;
    analysis.readSpectrum([&](const spectrum& s) { copy = s; });
    return copy;
}

class fileFedAnalysis : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        tone = path("tone1000.wav");
        ASSERT_TRUE(writeWav(tone, toneSamples(1000, 44100, 44100), 44100));
    }
    std::string tone;
};

TEST_F(fileFedAnalysis, aThousandHertzPeaksAtItsEntryForEverySize) {
    for (int32_t size : {1024, 4096, 65536}) {
        testMicrophone mic(captureSource::createFromWav(tone, 16.0), messages, 16.0);
        std::atomic<int> repaints{0};
        spectrumAnalysis analysis(mic, [&] { ++repaints; });
        analysis.selectFftSize(size);
        analysis.startAnalysis();
        ASSERT_TRUE(eventually([&] { return analysis.analysedCount() >= 1; })) << size;
        analysis.togglePause(); // holds the spectrum while it is looked at
        const spectrum s = storedSpectrum(analysis);
        analysis.stopAnalysis();
        ASSERT_EQ(s.fftSize, size);
        ASSERT_EQ(s.values.size(), size_t(2 * size));
        EXPECT_NEAR(strongestEntry(s), 1000.0 * size / 44100, 1.0) << size;
        EXPECT_GT(s.peak, quietPeak);
        EXPECT_EQ(s.peak, s.values[size_t(strongestEntry(s))]);
        EXPECT_GE(repaints.load(), 1);
        EXPECT_TRUE(messages.shown.empty());
        // Closed: the spectrum is gone with the capture.
        EXPECT_FALSE(analysis.readSpectrum([](const spectrum&) {}));
        EXPECT_FALSE(mic.captureOpen());
    }
}

TEST_F(fileFedAnalysis, pauseKeepsTheLastSpectrumWhileTheFileGoesOn) {
    testMicrophone mic(captureSource::createFromWav(tone, 16.0), messages, 16.0);
    spectrumAnalysis analysis(mic, [] {});
    analysis.startAnalysis();
    ASSERT_TRUE(eventually([&] { return analysis.analysedCount() >= 1; }));
    analysis.togglePause();
    // A buffer already in its analysis may still land, however late a loaded machine runs it;
    // after that nothing changes.
    uint64_t count = analysis.analysedCount();
    for (int wait = 0; wait < 50; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const uint64_t now = analysis.analysedCount();
        if (now == count)
            break;
        count = now;
    }
    const spectrum paused = storedSpectrum(analysis);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // about 4.8 s of the file
    EXPECT_EQ(analysis.analysedCount(), count);
    EXPECT_EQ(storedSpectrum(analysis).values, paused.values);
    EXPECT_TRUE(mic.captureOpen());
    analysis.togglePause();
    ASSERT_TRUE(eventually([&] { return analysis.analysedCount() > count; }));
    analysis.stopAnalysis();
}

TEST_F(fileFedAnalysis, aNewSizeComesAfterAtMostTheOneBufferAlreadyQueued) {
    testMicrophone mic(captureSource::createFromWav(tone, 16.0), messages, 16.0);
    int32_t paintedSize = 0;
    spectrumAnalysis* shown = nullptr;
    spectrumAnalysis analysis(mic, [&] {
        // The paint, at once: the analysis goes on to its next buffer.
        if (shown)
            shown->clearReady();
    });
    shown = &analysis;
    analysis.startAnalysis();
    ASSERT_TRUE(eventually([&] { return analysis.analysedCount() >= 1; }));
    const uint64_t before = analysis.analysedCount();
    analysis.selectFftSize(1024);
    ASSERT_TRUE(eventually([&] {
        analysis.readSpectrum([&](const spectrum& s) { paintedSize = s.fftSize; });
        return paintedSize == 1024;
    }));
    analysis.stopAnalysis();
    EXPECT_LE(analysis.skippedCount(), 1u);
    EXPECT_GT(analysis.analysedCount(), before);
}

// The reason the capture's start gives is the one the user was shown and the one the screen keeps.
TEST_F(fileFedAnalysis, aFailedStartLeavesTheScreenWithoutSpectrumAndKeepsTheReason) {
    const std::string unreadable = path("missing.wav");
    struct failedStart {
        std::unique_ptr<captureSource> source;
        std::string shown, kept;
    };
    std::vector<failedStart> cases;
    cases.push_back({captureSource::createMissing(textOf(textId::noCaptureDevice)),
                     textOf(textId::noCaptureDevice), textOf(textId::noCaptureDevice)});
    cases.push_back({captureSource::createFromWav(unreadable), "Не удалось прочитать файл " + unreadable,
                     "Не удалось прочитать файл " + unreadable});
    cases.push_back({captureSource::createMissing(""), "", textOf(textId::microphoneNotOpened)});
    for (failedStart& c : cases) {
        SCOPED_TRACE(c.kept);
        messages.shown.clear();
        testMicrophone mic(std::move(c.source), messages);
        spectrumAnalysis analysis(mic, [] {});
        analysis.startAnalysis();
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.shown});
        EXPECT_FALSE(mic.captureOpen());
        EXPECT_FALSE(analysis.readSpectrum([](const spectrum&) {}));
        EXPECT_EQ(analysis.noSoundReason(), c.kept);
    }
    // A start that works forgets it.
    handFedCapture capture;
    capture.refusal = failure{"Причина"};
    spectrumAnalysis analysis(capture, [] {});
    analysis.startAnalysis();
    EXPECT_EQ(analysis.noSoundReason(), "Причина");
    capture.refusal.reset();
    analysis.startAnalysis();
    EXPECT_TRUE(capture.captureOpen());
    EXPECT_EQ(analysis.noSoundReason(), "");
    analysis.stopAnalysis();
}

class handFedAnalysis : public ::testing::Test {
protected:
    handFedAnalysis() : analysis(capture, [this] { ++repaints; }) { analysis.startAnalysis(); }

    bool feed(const std::vector<int16_t>& samples) {
        return analysis.onSpectrumBuffer(samples.data(), uint32_t(samples.size() * 2));
    }

    handFedCapture capture;
    int repaints = 0;
    spectrumAnalysis analysis;
};

TEST_F(handFedAnalysis, pauseKeepsTheLastSpectrumAndDropsBuffers) {
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096)));
    const spectrum before = storedSpectrum(analysis);
    ASSERT_EQ(before.fftSize, 4096);
    EXPECT_TRUE(analysis.spectrumReady());
    analysis.clearReady();

    analysis.togglePause();
    EXPECT_EQ(analysis.state(), analyserState::paused);
    EXPECT_TRUE(feed(toneSamples(5000, 44100, 4096)));
    const spectrum during = storedSpectrum(analysis);
    EXPECT_EQ(during.values, before.values);
    EXPECT_EQ(analysis.analysedCount(), 1u);
    EXPECT_FALSE(analysis.spectrumReady());
    EXPECT_EQ(repaints, 1);

    analysis.togglePause();
    EXPECT_EQ(analysis.state(), analyserState::running);
    ASSERT_TRUE(feed(toneSamples(5000, 44100, 4096)));
    EXPECT_NEAR(strongestEntry(storedSpectrum(analysis)), 5000.0 * 4096 / 44100, 1.0);
}

TEST_F(handFedAnalysis, aSizeChangeSkipsTheFirstBufferOfTheOldSize) {
    analysis.togglePause();
    analysis.selectFftSize(1024);
    EXPECT_EQ(analysis.state(), analyserState::running); // choosing a size resumes
    EXPECT_EQ(capture.requested, (std::vector<uint32_t>{8192, 2048}));
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096))); // queued before the choice
    EXPECT_EQ(analysis.skippedCount(), 1u);
    EXPECT_EQ(analysis.analysedCount(), 0u);
    EXPECT_FALSE(analysis.readSpectrum([](const spectrum&) {}));
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 1024)));
    const spectrum s = storedSpectrum(analysis);
    EXPECT_EQ(s.fftSize, 1024);
    EXPECT_NEAR(strongestEntry(s), 1000.0 * 1024 / 44100, 1.0);
}

TEST_F(handFedAnalysis, aSizeTheMemoryCannotTakeIsRefusedAndTheOldOneGoesOn) {
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096)));
    analysis.togglePause();
    // 65536 points need 640 kB for the capture's buffer and the spectrum array; 8192 points 80 kB.
    analysis.freeMemory = [] { return uint64_t(200 * 1024); };
    EXPECT_FALSE(analysis.selectFftSize(65536));
    EXPECT_EQ(analysis.fftSize(), 4096);
    EXPECT_EQ(analysis.state(), analyserState::paused); // nothing changed
    EXPECT_EQ(capture.requested, std::vector<uint32_t>{8192});
    EXPECT_TRUE(analysis.selectFftSize(8192));
    EXPECT_EQ(analysis.fftSize(), 8192);
    EXPECT_EQ(analysis.state(), analyserState::running);
    EXPECT_TRUE(analysis.selectFftSize(8192)); // the size in force needs nothing more
}

TEST_F(handFedAnalysis, aNewSizeWhoseSpectrumCannotBeHadGoesBackToTheLastThatWorked) {
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096)));
    ASSERT_TRUE(analysis.selectFftSize(65536));
    // The memory goes meanwhile: room for 4096 points' array (32 kB), not for 65536 points' (512 kB).
    analysis.freeMemory = [] { return uint64_t(100 * 1024); };
    EXPECT_TRUE(feed(toneSamples(1000, 44100, 4096)));  // queued before the choice: skipped
    EXPECT_TRUE(feed(toneSamples(1000, 44100, 65536))); // the capture goes on
    EXPECT_EQ(analysis.fftSize(), 4096);
    EXPECT_EQ(capture.requested, (std::vector<uint32_t>{8192, 131072, 8192}));
    EXPECT_TRUE(analysis.takeOutOfMemory());
    EXPECT_FALSE(analysis.takeOutOfMemory());
    EXPECT_FALSE(analysis.stoppedForMemory());
    EXPECT_EQ(storedSpectrum(analysis).fftSize, 4096); // the last spectrum stays meanwhile
    ASSERT_TRUE(feed(toneSamples(5000, 44100, 4096)));
    EXPECT_EQ(analysis.analysedCount(), 2u);
    EXPECT_NEAR(strongestEntry(storedSpectrum(analysis)), 5000.0 * 4096 / 44100, 1.0);

    // Without a size that worked before there is nothing to go back to: the capture stops.
    analysis.startAnalysis();
    analysis.freeMemory = [] { return uint64_t(0); };
    EXPECT_FALSE(feed(toneSamples(1000, 44100, 4096)));
    EXPECT_TRUE(analysis.takeOutOfMemory());
    EXPECT_TRUE(analysis.stoppedForMemory());
}

// The capture could not have the new size's buffer and goes on with the old one: the analysis goes
// back to that size and says so, where it would otherwise skip every buffer from then on.
TEST_F(handFedAnalysis, aCaptureBufferTheMemoryRefusedBringsBackTheOldSize) {
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096)));
    ASSERT_TRUE(analysis.selectFftSize(65536));
    EXPECT_TRUE(feed(toneSamples(1000, 44100, 4096))); // queued before the choice: skipped
    EXPECT_EQ(analysis.skippedCount(), 1u);
    capture.refused = true;
    EXPECT_TRUE(feed(toneSamples(3000, 44100, 4096)));
    EXPECT_EQ(analysis.fftSize(), 4096);
    EXPECT_EQ(capture.requested, (std::vector<uint32_t>{8192, 131072, 8192}));
    EXPECT_TRUE(analysis.takeOutOfMemory());
    EXPECT_FALSE(analysis.stoppedForMemory());
    EXPECT_EQ(analysis.analysedCount(), 2u);
    EXPECT_NEAR(strongestEntry(storedSpectrum(analysis)), 3000.0 * 4096 / 44100, 1.0);
    // Without a refusal a buffer of another size is only skipped.
    capture.refused = false;
    ASSERT_TRUE(analysis.selectFftSize(8192));
    EXPECT_TRUE(feed(toneSamples(1000, 44100, 4096)));
    EXPECT_EQ(analysis.fftSize(), 8192);
    EXPECT_FALSE(analysis.takeOutOfMemory());
}

TEST_F(handFedAnalysis, sizesOutsideThePowersOfTwoFrom1kTo64kAreIgnored) {
    for (int32_t size : {0, 512, 1000, 3000, 131072, -4096})
        analysis.selectFftSize(size);
    EXPECT_EQ(analysis.fftSize(), 4096);
    EXPECT_EQ(capture.requested, std::vector<uint32_t>{8192});
}

TEST_F(handFedAnalysis, quietSoundIsScaledByTheQuietPeakAndLoudByItsOwn) {
    ASSERT_TRUE(feed(std::vector<int16_t>(4096, 0)));
    EXPECT_EQ(storedSpectrum(analysis).peak, quietPeak);
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096, 100)));
    EXPECT_EQ(storedSpectrum(analysis).peak, quietPeak);
    ASSERT_TRUE(feed(toneSamples(1000, 44100, 4096, 30000)));
    EXPECT_GT(storedSpectrum(analysis).peak, quietPeak);
}

TEST_F(handFedAnalysis, stoppingEndsTheCaptureAtTheNextBuffer) {
    analysis.stopAnalysis();
    EXPECT_EQ(analysis.state(), analyserState::stopping);
    EXPECT_FALSE(capture.open);
    EXPECT_FALSE(feed(toneSamples(1000, 44100, 4096)));
    analysis.togglePause(); // stopping stays
    EXPECT_EQ(analysis.state(), analyserState::stopping);
}

TEST(spectrumMagnitudesTest, pairPointIWithPointNMinusOneMinusI) {
    // A constant signal: all its energy is in point 0, which entry 0 takes with point n - 1.
    std::vector<int16_t> constant(1024, 100);
    spectrum s;
    ASSERT_TRUE(analyseSamples(constant.data(), 1024, s));
    EXPECT_FLOAT_EQ(s.values[0], 1024 * 100.0f);
    for (int32_t k = 1; k < 512; ++k)
        ASSERT_NEAR(s.values[size_t(k)], 0.0f, 1.0f) << k;
}

// Tones on an entry, at 1000 Hz and half-way between two entries, at each size.
struct toneCase {
    int32_t fftSize;
    double hz;
};
std::vector<toneCase> tonesOnAndBetweenEntries() {
    std::vector<toneCase> cases;
    for (int32_t size : {1024, 4096, 65536}) {
        const double entryHz = 44100.0 / size;
        const double onEntry = std::round(1000 / entryHz) * entryHz;
        for (double hz :
             {onEntry, 1000.0, onEntry + entryHz / 2, std::round(5000 / entryHz) * entryHz + entryHz / 3})
            cases.push_back({size, hz});
    }
    return cases;
}

TEST(spectrumLevelsTest, aToneShowsAtItsLevelInDecibelsOfFullScaleOnAndBetweenEntries) {
    for (const toneCase& c : tonesOnAndBetweenEntries()) {
        for (double decibels : {0.0, -40.0, -60.0}) {
            const double amplitude = std::min(32767.0, 32768 * std::pow(10, decibels / 20));
            const std::vector<int16_t> samples = toneSamples(c.hz, 44100, size_t(c.fftSize), amplitude);
            spectrum s;
            ASSERT_TRUE(analyseSamples(samples.data(), c.fftSize, s));
            ASSERT_EQ(s.levels.size(), size_t(c.fftSize / 2));
            const auto top = std::max_element(s.levels.begin(), s.levels.end());
            EXPECT_NEAR(*top, decibels, 1.0) << c.fftSize << " points, " << c.hz << " Hz";
            EXPECT_NEAR(double(top - s.levels.begin()) * 44100 / c.fftSize, c.hz, 44100.0 / c.fftSize)
                << c.fftSize << " points, " << c.hz << " Hz";
            // Twenty entries away only the window's leakage and the samples' rounding are left.
            const auto far = size_t(std::lround(c.hz * c.fftSize / 44100)) + 20;
            EXPECT_LT(s.levels[far], -90.0) << c.fftSize << " points, " << c.hz << " Hz";
        }
    }
    // Silence has no level at all, and no logarithm of nothing.
    const std::vector<int16_t> silence(1024, 0);
    spectrum s;
    ASSERT_TRUE(analyseSamples(silence.data(), 1024, s));
    EXPECT_EQ(*std::max_element(s.levels.begin(), s.levels.end()), silentLevel);
    EXPECT_EQ(s.level(-1), silentLevel);
    EXPECT_EQ(s.level(512), silentLevel);
}

TEST(spectrumLevelsTest, thePeakFrequencyIsReadBetweenEntriesWithinTwoHertz) {
    for (const toneCase& c : tonesOnAndBetweenEntries()) {
        for (double amplitude : {20000.0, 300.0}) {
            const std::vector<int16_t> samples = toneSamples(c.hz, 44100, size_t(c.fftSize), amplitude);
            spectrum s;
            ASSERT_TRUE(analyseSamples(samples.data(), c.fftSize, s));
            EXPECT_NEAR(peakFrequency(s), c.hz, 2.0) << c.fftSize << " points, " << c.hz << " Hz";
        }
    }
    // The lowest entry and an empty spectrum have no neighbours to take.
    const std::vector<int16_t> constant(1024, 1000);
    spectrum s;
    ASSERT_TRUE(analyseSamples(constant.data(), 1024, s));
    EXPECT_EQ(peakFrequency(s), 0.0);
    EXPECT_EQ(peakFrequency(spectrum{}), 0.0);
}

} // namespace

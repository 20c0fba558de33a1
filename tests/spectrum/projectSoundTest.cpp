// The analyser on the project's own sound: rendered first when stale, listened to in a loop, the
// microphone back once the analyser closes, and the view chosen kept in the settings.

#include "../shell/toneFedAppTest.h"
#include "captureTestSupport.h"
#include "engine/projectContext.h"
#include "engine/renderContext.h"
#include "engine/soundProject.h"
#include "platform/windowHeadless.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"

#include <sys/stat.h>

namespace {

using namespace editorTesting;

class projectSoundTest : public toneFedAppTest {
protected:
    void SetUp() override {
        toneFedAppTest::SetUp();
        // The microphone hears 5000 Hz; the new project sounds 1000 Hz.
        const std::string microphone = path("microphone.wav");
        ASSERT_TRUE(writeWav(microphone, toneSamples(5000, 44100, 44100), 44100));
        ASSERT_TRUE(app.spectrum().useSource(captureSource::createFromWav(microphone, 4.0)));
    }
    spectrumAnalysis& analysis() { return app.spectrum().analysis(); }
    std::string wavPath() { return projectWavPath(*app.project(), app.projects()); }
    // The strongest frequency once a spectrum has been painted; 0 when none came.
    double heardHz() {
        const bool painted = eventually([&] {
            win->advanceTime(0);
            return analysis().analysedCount() >= 2 && !analysis().spectrumReady();
        });
        double hz = 0;
        if (painted)
            analysis().readSpectrum([&](const spectrum& s) { hz = peakFrequency(s); });
        return hz;
    }
};

TEST_F(projectSoundTest, theAnalyserListensToTheRenderedProjectAndTheMicrophoneComesBack) {
    ASSERT_TRUE(app.project()->wavStale);
    struct stat info;
    ASSERT_NE(stat(wavPath().c_str(), &info), 0) << "nothing rendered yet";
    win->chooseMenuCommand(commandProjectSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_EQ(stat(wavPath().c_str(), &info), 0) << "rendered before it is listened to";
    EXPECT_FALSE(app.project()->wavStale);
    EXPECT_NEAR(heardHz(), 1000, 2);
    // The file plays in a loop: spectra keep coming after more buffers than the sound holds.
    win->chooseMenuCommand(commandFft16k);
    const double seconds = double(info.st_size - 44) / (2.0 * app.sampleRate());
    const auto buffers = uint64_t(seconds * 44100 / 16384) + 2;
    const uint64_t seen = analysis().analysedCount();
    EXPECT_TRUE(eventually([&] {
        win->advanceTime(0);
        return analysis().analysedCount() >= seen + buffers;
    }));
    EXPECT_NEAR(heardHz(), 1000, 2);
    win->chooseMenuCommand(commandExit);
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(app.spectrum().capture().captureOpen());

    // "Анализатор спектра" hears the microphone again.
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_NEAR(heardHz(), 5000, 2);
    win->chooseMenuCommand(commandExit);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(projectSoundTest, aSoundThatIsTheProjectsIsNotRenderedAgainAndAChangedOneIs) {
    win->chooseMenuCommand(commandProjectSpectrum);
    ASSERT_NE(analyser(), nullptr);
    win->chooseMenuCommand(commandExit);
    const std::optional<fileStamp> first = stampOf(wavPath());
    ASSERT_TRUE(first);

    win->chooseMenuCommand(commandProjectSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_EQ(stampOf(wavPath()), first) << "the same sound, not made again";
    win->chooseMenuCommand(commandExit);

    // A change deletes the sound: the next look renders it again.
    app.projectChanged();
    EXPECT_FALSE(stampOf(wavPath()));
    win->chooseMenuCommand(commandProjectSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_TRUE(stampOf(wavPath()));
    EXPECT_NEAR(heardHz(), 1000, 2);
    win->chooseMenuCommand(commandExit);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(projectSoundTest, theViewChosenIsTheNextAnalysersAndIsMarkedInTheMenu) {
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_TRUE(analyser()->view.plain());
    win->chooseMenuCommand(commandSpectrogram);
    win->injectKey(keyLetterL);
    win->advanceTime(0);
    EXPECT_TRUE(app.settings().analyserSpectrogram);
    EXPECT_TRUE(app.settings().analyserLogAxis);
    EXPECT_FALSE(app.settings().analyserDecibels);
    menu shown = win->currentSoftKeyBar().rightMenu;
    app.spectrum().menuOpening(shown);
    EXPECT_TRUE(shown.find(commandSpectrogram)->radioMark);
    EXPECT_TRUE(shown.find(commandLogAxis)->radioMark);
    EXPECT_FALSE(shown.find(commandDecibelScale)->radioMark);
    win->chooseMenuCommand(commandExit);

    win->chooseMenuCommand(commandProjectSpectrum);
    ASSERT_NE(analyser(), nullptr);
    EXPECT_EQ(analyser()->view, (analyserView{false, true, true}));
    win->chooseMenuCommand(commandExit);
}

} // namespace

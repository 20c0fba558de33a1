// PLAY on a machine whose sound cannot be heard: the program says so once a run, with the audio
// system's reason and the WAV file the sound went to, and goes on working.

#include "../editor/editorTestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

using namespace editorTesting;

namespace {

class soundOutputTest : public appTest {
protected:
    void play() {
        win->pressLeftSoftKey();
        win->advanceTime(0);
    }
};

TEST_F(soundOutputTest, withoutAnOutputDeviceThePlayTellsOnceWhyAndWhereTheSoundIs) {
    player->setOutputProblem("No available audio device");
    const std::string wav = projectWavPath(project(), app.projects());
    play();
    ASSERT_TRUE(exists(wav));
    ASSERT_EQ(boxTexts(),
              std::vector<std::string>{"Звук не удалось воспроизвести: No available audio device\n"
                                       "Звук записан в файл\n" +
                                       wav});
    EXPECT_EQ(boxes()[0].icon, boxIcon::warning);

    // The next PLAY, and the next rendering, say nothing more.
    play();
    generator().frequencyHz = 500;
    project().wavStale = true;
    play();
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(soundOutputTest, aSoundThatIsHeardShowsNothing) {
    play();
    EXPECT_TRUE(player->record().isPlaying);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(soundOutputTest, aFileThePlayerRefusesIsReportedWithItsPath) {
    play();
    // The WAV file is damaged in place behind the program's back before the next PLAY, its times
    // put back, so that it still looks like the file the program wrote.
    const std::string wav = projectWavPath(project(), app.projects());
    struct stat before {};
    ASSERT_EQ(stat(wav.c_str(), &before), 0);
    {
        std::fstream damaged(wav, std::ios::in | std::ios::out | std::ios::binary);
        damaged.write("RIFX", 4);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, wav.c_str(), times, 0), 0);
    play();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("the file is not a PCM WAV file"), std::string::npos) << boxes()[0].text;
    EXPECT_NE(boxes()[0].text.find(wav), std::string::npos);
}

} // namespace

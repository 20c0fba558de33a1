// Tests of the sound players (the WAV files they accept, playing, looping, replacing, stopping,
// the conversion to the device's format) and of opening files with the desktop.

#include "platform/soundPlayer.h"
#include "base/texts.h"
#include "platform/desktopOpener.h"
#include "testSupport.h"
#include "wavBytes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace wavBytes;

// The first length bytes. The length must not exceed the size, which is not checked here.
byteVector prefix(const byteVector& bytes, size_t length) {
    return byteVector(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
}

// Frames of a quiet saw tooth, so that no file is all zeros.
byteVector sampleBytes(uint32_t frames, uint16_t channels, uint16_t bits) {
    byteVector out;
    // Counts single samples, not frames, so in a stereo file the left and right samples are
    // neighbouring steps of the tooth.
    for (uint32_t i = 0; i < frames * channels; ++i) {
        // WAV files store 8-bit samples unsigned around 128, so these run from 112 to 143. The
        // 16-bit ones are signed and run from -3200 to 3100.
        if (bits == 8)
            out.push_back(uint8_t(128 + int(i % 32) - 16));
        else
            put16(out, uint16_t(int16_t(int(i % 64) * 100 - 3200)));
    }
    return out;
}

// A plain valid file: format tag 1 is PCM, and the sound lasts frames / rate seconds whatever the
// channels and bits are.
byteVector pcmWav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
    return riff(chunk("fmt ", formatBody(1, channels, rate, bits)) +
                chunk("data", sampleBytes(frames, channels, bits)));
}

// A file of constant frames: left and right are the sample values of the file (8-bit ones
// unsigned).
byteVector constantWav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames, int left,
                       int right) {
    byteVector data;
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            // A mono file takes left alone; right is then ignored.
            int value = c == 0 ? left : right;
            if (bits == 8)
                data.push_back(uint8_t(value));
            else
                put16(data, uint16_t(int16_t(value)));
        }
    }
    return riff(chunk("fmt ", formatBody(1, channels, rate, bits)) + chunk("data", data));
}

// Polls a condition that another thread or process brings about, and returns false if it does not
// hold within the timeout. The condition is tested before the clock, so one that already holds
// succeeds without a sleep. The long default is spent only when something fails.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 60s) {
    // The steady clock is not moved by changes of the system time, which could otherwise end the
    // wait early or prolong it.
    auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A scratch folder for the files a test writes; the real player's output goes to SDL's dummy
// driver unless a test chooses another.
class soundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmoSound.XXXXXX";
        // If no folder can be made, this fatal failure keeps the test body from running with an
        // empty folder path.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Writes the file, replacing one of the same name, and returns its full path. The stream
    // closes as the function returns, so a player opened on the path finds all the bytes.
    std::string write(const std::string& name, const byteVector& bytes) const {
        std::string path = (folder / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::filesystem::path folder;
    // A member, so that it is set while the fixture is built, before a test body creates a player.
    scopedVariable driver{"SDL_AUDIODRIVER", "dummy"};
};

// A file and whether both players must take it; the name appears in the trace of a failure.
struct wavCase {
    const char* name;
    byteVector file;
    bool accepted;
};

std::vector<wavCase> wavCases() {
    const byteVector fmt16 = chunk("fmt ", formatBody(1, 1, 22050, 16));
    const byteVector data16 = chunk("data", sampleBytes(100, 1, 16));
    // A format chunk may carry the size of an extension after its 16 basic bytes. Here that size
    // is 0, which must not make the file invalid.
    byteVector cbSize = formatBody(1, 2, 44100, 16);
    put16(cbSize, 0);
    byteVector extensibleFloat = extensibleBody(1, 22050, 16, 1);
    // In an extensible format, 16 basic bytes, the extension size (2), the valid bits (2) and the
    // channel mask (4) come before the sub-format, which thus begins at byte 24. Its first bytes
    // hold the actual format tag, and 3 means floating point.
    extensibleFloat[24] = 3;
    // The three-byte fact chunk has an odd size, which RIFF pads to an even one, so a reader that
    // skips only the stated size would miss the data chunk. Half a frame at the end is tolerated,
    // and so is a sound without samples. A size that claims more than the file holds is refused,
    // as with 400 stated bytes over 200 present.
    return {
        {"16-bit mono", pcmWav(1, 22050, 16, 100), true},
        {"16-bit stereo", pcmWav(2, 44100, 16, 100), true},
        {"8-bit mono", pcmWav(1, 11025, 8, 100), true},
        {"8-bit stereo", pcmWav(2, 8000, 8, 100), true},
        {"odd rate", pcmWav(1, 12345, 16, 100), true},
        {"chunks before fmt and data",
         riff(chunk("LIST", byteVector(10, 'x')) + fmt16 + chunk("fact", {1, 2, 3}) + data16), true},
        {"data before fmt", riff(data16 + fmt16), true},
        {"fmt with an extension size", riff(chunk("fmt ", cbSize) + chunk("data", sampleBytes(10, 2, 16))),
         true},
        {"extensible PCM",
         riff(chunk("fmt ", extensibleBody(2, 48000, 16, 1)) + chunk("data", sampleBytes(10, 2, 16))), true},
        {"data ends in half a frame", riff(fmt16 + chunk("data", sampleBytes(100, 1, 16) + byteVector{7})),
         true},
        {"no samples", riff(fmt16 + chunk("data", {})), true},
        {"empty file", {}, false},
        {"RIFF only", {'R', 'I', 'F', 'F'}, false},
        {"wrong RIFF tag", riff(fmt16 + data16, "RIFX"), false},
        {"wrong WAVE tag", riff(fmt16 + data16, "RIFF", "AVI "), false},
        {"no data chunk", riff(fmt16 + chunk("junk", sampleBytes(100, 1, 16))), false},
        {"no fmt chunk", riff(chunk("fmtx", formatBody(1, 1, 22050, 16)) + data16), false},
        {"fmt too short", riff(chunk("fmt ", prefix(formatBody(1, 1, 22050, 16), 14)) + data16), false},
        {"float samples",
         riff(chunk("fmt ", formatBody(3, 1, 22050, 32)) + chunk("data", byteVector(400, 0))), false},
        {"extensible float", riff(chunk("fmt ", extensibleFloat) + data16), false},
        {"24-bit", riff(chunk("fmt ", formatBody(1, 1, 22050, 24)) + chunk("data", byteVector(300, 0))),
         false},
        {"zero channels", riff(chunk("fmt ", formatBody(1, 0, 22050, 16)) + data16), false},
        {"three channels",
         riff(chunk("fmt ", formatBody(1, 3, 22050, 16)) + chunk("data", sampleBytes(100, 3, 16))), false},
        {"zero rate", riff(chunk("fmt ", formatBody(1, 1, 0, 16)) + data16), false},
        {"data size larger than the file", riff(fmt16 + chunk("data", sampleBytes(100, 1, 16), 0xFFFFFFFF)),
         false},
        {"truncated data", riff(fmt16 + chunk("data", sampleBytes(100, 1, 16), 400)), false},
        {"chunk before data past the end", riff(fmt16 + chunk("LIST", byteVector(10, 'x'), 100000) + data16),
         false},
        {"cut inside fmt", prefix(pcmWav(1, 22050, 16, 10), 30), false},
    };
}

TEST_F(soundFileTest, bothPlayersAcceptTheSameWavFiles) {
    // 800 frames at 8000 Hz last a tenth of a second. Looped, the sound goes on until something
    // ends it.
    std::string steady = write("steady.wav", pcmWav(1, 8000, 16, 800));
    auto real = soundPlayer::createReal();
    auto headless = soundPlayer::createHeadless();
    int index = 0;
    for (const wavCase& c : wavCases()) {
        SCOPED_TRACE(c.name);
        std::string path = write("case" + std::to_string(index++) + ".wav", c.file);
        // The looping sound is started anew before each case, so that playing() being false after
        // a refusal shows that the refusal stopped it.
        ASSERT_TRUE(real->play(steady, true));
        result<soundPlaying> realPlay = real->play(path, false);
        result<soundPlaying> headlessPlay = headless->play(path, false);
        EXPECT_EQ(realPlay.ok(), c.accepted);
        EXPECT_EQ(headlessPlay.ok(), c.accepted);
        if (!c.accepted) {
            // The error is read only after a refusal. Both players must give the same text, so
            // that a test with the headless player sees what a user would.
            EXPECT_EQ(realPlay.error().message, textOf(textId::soundNotPcmWav));
            EXPECT_EQ(headlessPlay.error().message, textOf(textId::soundNotPcmWav));
            EXPECT_FALSE(real->playing()) << "a refused file stops the sound before it";
            EXPECT_FALSE(headless->playing());
        }
    }
    EXPECT_FALSE(real->play((folder / "missing.wav").string(), false));
    EXPECT_FALSE(headless->play((folder / "missing.wav").string(), false));
    // A folder can be opened as a path but has no content to read, so it has to be refused like a
    // missing file.
    EXPECT_FALSE(real->play(folder.string(), false));
    EXPECT_FALSE(headless->play(folder.string(), false));
}

TEST_F(soundFileTest, everyCutOfAValidFileIsRefused) {
    // The 20 frames of two 8-bit channels make 40 bytes, an even number that needs no padding. The
    // file's last byte is therefore part of the sound, and even the longest cut loses something
    // that the data chunk promises.
    byteVector whole = riff(chunk("LIST", byteVector(9, 'x')) + chunk("fmt ", formatBody(1, 2, 11025, 8)) +
                            chunk("data", sampleBytes(20, 2, 8)));
    auto real = soundPlayer::createReal();
    auto headless = soundPlayer::createHeadless();
    // Starts with an empty file and ends one byte short of the whole, so each boundary inside and
    // between the chunks is tried.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        std::string path =
            write("cut.wav", byteVector(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        EXPECT_FALSE(real->play(path, false));
        EXPECT_FALSE(headless->play(path, false));
    }
    std::string path = write("whole.wav", whole);
    // The whole file has to play, or the refusals above would prove nothing about the cuts.
    EXPECT_TRUE(real->play(path, false));
    EXPECT_TRUE(headless->play(path, false));
}

TEST_F(soundFileTest, headlessPlayerRecordsRequests) {
    std::string first = write("first.wav", pcmWav(1, 22050, 16, 10));
    std::string second = write("second.wav", pcmWav(2, 44100, 8, 10));
    std::string broken = write("broken.wav", byteVector{'R', 'I', 'F', 'F', 0, 0});
    headlessSoundPlayer player;
    // A reference and not a copy, so the expectations below see each change the player makes to
    // its record.
    const headlessPlayerState& record = player.record();
    EXPECT_EQ(record.playCount, 0);
    EXPECT_EQ(record.stopCount, 0);
    EXPECT_FALSE(player.playing());

    ASSERT_TRUE(player.play(first, false));
    EXPECT_EQ(record.lastPath, first);
    EXPECT_FALSE(record.lastLoop);
    EXPECT_TRUE(record.isPlaying);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(record.playCount, 1);

    ASSERT_TRUE(player.play(second, true)); // replaces the first
    EXPECT_EQ(record.lastPath, second);
    EXPECT_TRUE(record.lastLoop);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(record.playCount, 2);

    player.stop();
    EXPECT_FALSE(record.isPlaying);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(record.stopCount, 1);

    ASSERT_TRUE(player.play(first, true));
    EXPECT_FALSE(player.play(broken, false));
    // The refused path is recorded although it did not play. The refusal ends the looping sound
    // without counting as a stop, so stopCount keeps the 1 from the explicit stop, and playCount
    // has the three accepted plays.
    EXPECT_EQ(record.lastPath, broken);
    EXPECT_FALSE(record.isPlaying);
    EXPECT_EQ(record.playCount, 3) << "a refused file is not a play";
    EXPECT_EQ(record.stopCount, 1);
}

TEST_F(soundFileTest, headlessPlayerRecordsWhereAPlayStartsAndStandsWhereItIsPut) {
    // 22050 frames at 22050 Hz make exactly one second, so the start 1.0 below is the very end of
    // the sound.
    const std::string sound = write("sound.wav", pcmWav(1, 22050, 16, 22050));
    headlessSoundPlayer player;
    ASSERT_TRUE(player.play(sound, true));
    // The looping play before it makes sure that playFrom itself resets the loop flag.
    ASSERT_TRUE(player.playFrom(sound, 0.75));
    EXPECT_EQ(player.record().lastStartSeconds, 0.75);
    EXPECT_FALSE(player.record().lastLoop) << "a play from a point plays once";
    EXPECT_EQ(player.record().playCount, 2);
    EXPECT_EQ(player.position(), 0.75);
    // The headless player's position does not move with time. It stays where a play or this call
    // put it, so a test can check an exact value.
    player.setPosition(0.9);
    EXPECT_EQ(player.position(), 0.9);
    // Starting at the end still succeeds, because the file is valid; there is just nothing left to
    // play.
    ASSERT_TRUE(player.playFrom(sound, 1.0));
    EXPECT_FALSE(player.playing()) << "from the end on nothing plays";
    ASSERT_TRUE(player.playFrom(sound, -2));
    EXPECT_EQ(player.record().lastStartSeconds, 0) << "before the start is the start";
    EXPECT_TRUE(player.playing());
    // A plain play must clear the start point that an earlier playFrom recorded.
    ASSERT_TRUE(player.play(sound, false));
    EXPECT_EQ(player.record().lastStartSeconds, 0);
    player.stop();
    EXPECT_EQ(player.position(), 0) << "nothing plays";
}

TEST_F(soundFileTest, eachHeadlessPlayerKeepsItsOwnRecordAndProblem) {
    std::string sound = write("sound.wav", pcmWav(1, 22050, 16, 10));
    headlessSoundPlayer first;
    // A missing output does not make a play fail. The play succeeds and carries the reason in
    // unheard, while a refused file gives an error instead.
    first.setOutputProblem("No available audio device");
    result<soundPlaying> firstPlay = first.play(sound, true);
    ASSERT_TRUE(firstPlay);
    EXPECT_EQ(firstPlay->unheard, "No available audio device");

    // A player made later, as the next test's, starts with nothing played and nothing wrong.
    headlessSoundPlayer second;
    EXPECT_EQ(second.record().playCount, 0);
    EXPECT_EQ(second.record().lastPath, "");
    EXPECT_FALSE(second.playing());
    result<soundPlaying> secondPlay = second.play(sound, false);
    ASSERT_TRUE(secondPlay);
    EXPECT_EQ(secondPlay->unheard, "") << "the first player's problem reached the second";
    // Stopping the second player must leave the first one playing, with a stop count of 0.
    second.stop();
    EXPECT_EQ(second.record().playCount, 1);

    EXPECT_TRUE(first.playing()) << "stopping one player stopped the other";
    EXPECT_EQ(first.record().playCount, 1);
    EXPECT_EQ(first.record().stopCount, 0);
    EXPECT_TRUE(first.record().lastLoop);
}

// The real player on SDL's dummy output, and on a driver that does not exist, where it has no
// device and keeps the sound's time in silence. Both must behave alike.
class realPlayerTest : public soundFileTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Built after the base's driver member, so this value is the one in force when the test body
    // creates its player.
    scopedVariable chosenDriver{"SDL_AUDIODRIVER", GetParam()};
};

TEST_P(realPlayerTest, shortSoundEndsByItself) {
    auto player = soundPlayer::createReal();
    EXPECT_FALSE(player->playing());
    player->stop(); // harmless before anything played
    // 2205 frames at 22050 Hz are a tenth of a second, so the wait below ends soon unless the
    // sound fails to end.
    ASSERT_TRUE(player->play(write("short.wav", pcmWav(2, 22050, 16, 2205)), false));
    EXPECT_TRUE(waitUntil([&] { return !player->playing(); }));
    // And it plays again after it ended.
    ASSERT_TRUE(player->play(write("long.wav", pcmWav(1, 8000, 8, 8000 * 60)), false));
    // The second sound lasts a minute, so it is surely still playing here even on a slow machine.
    EXPECT_TRUE(player->playing());
}

TEST_P(realPlayerTest, loopPlaysUntilStopped) {
    auto player = soundPlayer::createReal();
    ASSERT_TRUE(player->play(write("blip.wav", pcmWav(1, 11025, 8, 200)), true));
    // 200 frames at 11025 Hz take about 18 ms, so a loop has gone round some 16 times by now and a
    // single play would be over.
    std::this_thread::sleep_for(300ms); // many times the sound's length
    EXPECT_TRUE(player->playing());
    player->stop();
    EXPECT_FALSE(player->playing());
}

TEST_P(realPlayerTest, newPlayReplacesTheSound) {
    auto player = soundPlayer::createReal();
    ASSERT_TRUE(player->play(write("loop.wav", pcmWav(1, 22050, 16, 22050)), true));
    // The first sound loops and would not end by itself. Only if this one, 10 ms long, really
    // replaced it can playing() become false.
    ASSERT_TRUE(player->play(write("short.wav", pcmWav(1, 44100, 16, 441)), false));
    EXPECT_TRUE(waitUntil([&] { return !player->playing(); })) << "the looping sound went on";
}

TEST_P(realPlayerTest, emptySoundIsOverAtOnce) {
    auto player = soundPlayer::createReal();
    // Asks for a loop on purpose: a sound without frames has nothing to repeat and must end, not
    // go round for ever.
    ASSERT_TRUE(player->play(write("empty.wav", pcmWav(1, 22050, 16, 0)), true));
    EXPECT_FALSE(player->playing());
}

TEST_P(realPlayerTest, aSoundThatCannotBeHeardSaysWhyAndTheAudioSystemStaysQuiet) {
    // Tells the two parameters apart by their first letter: "dummy" opens a device, "noSuchDriver"
    // does not.
    const bool withDevice = GetParam()[0] == 'd';
    auto player = soundPlayer::createReal();
    // Catches what SDL or a sound library might print while the device is opened. The capture ends
    // before the first assertion, so a failure message is not swallowed.
    testing::internal::CaptureStderr();
    result<soundPlaying> played = player->play(write("tone.wav", pcmWav(1, 22050, 16, 2205)), false);
    std::string chatter = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(played);
    EXPECT_EQ(chatter, "");
    if (withDevice) {
        EXPECT_EQ(played->unheard, "");
    } else {
        // SDL's own words for the missing driver.
        EXPECT_NE(played->unheard.find("noSuchDriver"), std::string::npos) << played->unheard;
    }
    // A refused file is no sound that cannot be heard: it plays nothing and says so.
    result<soundPlaying> refused = player->play(write("broken.wav", {'R', 'I', 'F', 'F'}), false);
    // With either driver a bad file is an error with the WAV message, not a successful play with a
    // reason in unheard.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, textOf(textId::soundNotPcmWav));
    EXPECT_FALSE(player->playing());
    // The next sound is heard or not on its own account, not for the refused one's.
    played = player->play(write("tone.wav", pcmWav(1, 22050, 16, 2205)), false);
    ASSERT_TRUE(played);
    // Empty exactly when there is a device: the reason has to be there again for the missing
    // driver, and the refusal in between must not leave one for the dummy.
    EXPECT_EQ(played->unheard.empty(), withDevice);
}

// The editor's strip plays the sound from a tapped point: once, from there, and at or past the end
// nothing at all.
TEST_P(realPlayerTest, playFromStartsAtThePointAndPastTheEndPlaysNothing) {
    auto player = soundPlayer::createReal();
    const std::string minute = write("minute.wav", pcmWav(1, 8000, 8, 8000 * 60));
    EXPECT_EQ(player->position(), 0) << "nothing plays yet";
    ASSERT_TRUE(player->playFrom(minute, 45.0));
    EXPECT_TRUE(player->playing());
    // The lower bound shows that the play did not begin at the start. The sound's length is the
    // upper one, which leaves 15 seconds for a slow machine.
    EXPECT_GE(player->position(), 45.0);
    EXPECT_LE(player->position(), 60.0);
    // 60.0 is exactly the length, 8000 * 60 frames at 8000 Hz; the other value lies so far beyond
    // that a careless conversion to a frame number could overflow.
    for (double pastTheEnd : {60.0, 1e9}) {
        ASSERT_TRUE(player->playFrom(minute, pastTheEnd));
        EXPECT_FALSE(player->playing()) << pastTheEnd;
        EXPECT_EQ(player->position(), 0) << pastTheEnd;
    }
    ASSERT_TRUE(player->playFrom(minute, 30.0));
    player->stop();
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(player->position(), 0);
    // The refusal is checked on this path too, since playFrom takes a file of its own.
    EXPECT_FALSE(player->playFrom(write("broken.wav", {'R', 'I', 'F', 'F'}), 1.0));
    EXPECT_FALSE(player->playing());
}

INSTANTIATE_TEST_SUITE_P(drivers, realPlayerTest, ::testing::Values("dummy", "noSuchDriver"),
                         [](const auto& info) {
                             // GoogleTest builds test names from these, so they must differ from
                             // each other and consist of letters, digits and underscores.
                             return std::string(info.param[0] == 'd' ? "dummyDevice" : "noDevice");
                         });

struct conversionCase {
    const char* name;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    int left, right; // as stored in the file
    int expectedLeft, expectedRight;
};

// Takes a copy because nth_element reorders it. The median ignores the few samples at the sound's
// edges where a rate conversion may ring or fade, which would shift a mean. An even count gives
// the upper of the two middle values, and no values give 0.
int median(std::vector<int> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// SDL's disk driver writes what the device receives to a file: 16-bit stereo frames, as the
// player opens the device; silence before and after the sound. A constant sound must arrive as the same level
// on each channel, whatever the file's rate.
TEST_F(soundFileTest, soundReachesTheDeviceConverted) {
    // An 8-bit sample becomes a 16-bit one by removing the middle and scaling: (200 - 128) * 256 =
    // 18432, and 64 gives -16384. A mono level has to arrive on both channels. The different
    // stereo levels show channels that were swapped or mixed.
    const conversionCase cases[] = {
        {"8-bit mono", 1, 11025, 8, 200, 200, 18432, 18432},
        {"8-bit stereo", 2, 22050, 8, 64, 192, -16384, 16384},
        {"16-bit mono", 1, 44100, 16, 12000, 12000, 12000, 12000},
        {"16-bit stereo", 2, 48000, 16, -7000, 9000, -7000, 9000},
        {"16-bit stereo, odd rate", 2, 9999, 16, 3000, -5000, 3000, -5000},
    };
    scopedVariable disk{"SDL_AUDIODRIVER", "disk"};
    for (const conversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = (folder / "device.raw").string();
        scopedVariable outputFile{"SDL_DISKAUDIOFILE", output};
        {
            // The player lives only in this block. It is destroyed before the output is read, so
            // the device is closed and its file complete.
            auto player = soundPlayer::createReal();
            std::string path =
                write("level.wav", constantWav(c.channels, c.rate, c.bits, c.rate / 4, c.left, c.right));
            ASSERT_TRUE(player->play(path, false));
            ASSERT_TRUE(waitUntil([&] { return !player->playing(); }));
        }
        std::ifstream in(output, std::ios::binary);
        std::vector<int> left, right;
        int16_t frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) {
            // Drops the silence around the sound. A frame counts if either channel sounds, so left
            // and right keep equal lengths. The count is compared below with a tolerance of 480
            // frames, which is 10 ms at 48 kHz.
            if (frame[0] != 0 || frame[1] != 0) {
                left.push_back(frame[0]);
                right.push_back(frame[1]);
            }
        }
        ASSERT_FALSE(left.empty()) << "nothing reached the device";
        EXPECT_NEAR(median(left), c.expectedLeft, 100);
        EXPECT_NEAR(median(right), c.expectedRight, 100);
        // The player asks for 48 kHz, which the disk driver grants: a quarter of a second.
        EXPECT_NEAR(double(left.size()), 12000, 480);
    }
}

// 16-bit stereo at 48 kHz, the device's own format, passes the converter unchanged: what SDL's
// disk driver writes, past the silence before the sound, must be the file's frames byte for byte.
// No frame of the sound is silent, so the sound's start shows; its frames all differ over a
// stretch longer than the player reads ahead, so that a piece read twice or left out shows too.
byteVector distinctFrames(uint32_t frames) {
    byteVector out;
    for (uint32_t i = 0; i < frames; ++i) {
        // Left runs from 1 to 30011 and right from -1 to -29989, so neither is ever 0 and both fit
        // in 16 bits. The two periods have no common factor, so a pair does not return within the
        // 100003 frames used below, although each channel alone repeats.
        put16(out, uint16_t(int16_t(1 + int(i % 30011))));
        put16(out, uint16_t(int16_t(-1 - int((i * 7) % 29989))));
    }
    return out;
}

// The device's frames from the first sounding one on; empty when none sounds.
byteVector fromFirstSound(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    byteVector bytes((std::istreambuf_iterator<char>(in)), {});
    // Advances by whole frames of 4 bytes. Stepping by single bytes could stop inside a frame, and
    // the comparison with the file would then be out of step.
    size_t at = 0;
    while (at + 4 <= bytes.size() &&
           std::all_of(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4),
                       [](unsigned char b) { return b == 0; }))
        at += 4;
    return byteVector(bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size())), bytes.end());
}

TEST_F(soundFileTest, theDeviceReceivesTheFilesFramesExactly) {
    struct streamCase {
        const char* name;
        uint32_t frames;
        double startSeconds; // negative: play looping from the start
        uint32_t firstFrame;
    };
    // Half a second is frame 24000. The third start lies half a frame past frame 100002, so a
    // small rounding error in the seconds cannot move it to a neighbouring frame, and just one
    // frame is left to play. The looping sound is short, so that several rounds come quickly.
    const streamCase cases[] = {
        {"from the start", 100003, 0, 0},
        {"from a point", 100003, 0.5, 24000},
        {"from the last frame", 100003, 100002.5 / 48000, 100002},
        {"looping", 30011, -1, 0},
    };
    scopedVariable disk{"SDL_AUDIODRIVER", "disk"};
    scopedVariable noDelay{"SDL_DISKAUDIODELAY", "0"}; // as fast as the player can feed it
    for (const streamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = (folder / "device.raw").string();
        // The file of the case before would otherwise still be there, and the looping case could
        // take its size for its own progress.
        std::filesystem::remove(output);
        scopedVariable outputFile{"SDL_DISKAUDIOFILE", output};
        const byteVector frames = distinctFrames(c.frames);
        const std::string path =
            write("frames.wav", riff(chunk("fmt ", formatBody(1, 2, 48000, 16)) + chunk("data", frames)));
        const bool loop = c.startSeconds < 0;
        {
            auto player = soundPlayer::createReal();
            if (loop) {
                ASSERT_TRUE(player->play(path, true));
                // Three rounds and a piece: the sound's end joins its start each time.
                ASSERT_TRUE(waitUntil([&] {
                    // Tested first because file_size throws for a missing file, and the device may
                    // not have created it yet. Three rounds are 3 * 120044 bytes; the further
                    // 200000 leave room for the silence before the sound, which is cut off later.
                    return std::filesystem::exists(output) &&
                           std::filesystem::file_size(output) > 3 * frames.size() + 200000;
                }));
                player->stop();
            } else {
                ASSERT_TRUE(player->playFrom(path, c.startSeconds));
                ASSERT_TRUE(waitUntil([&] { return !player->playing(); }));
            }
        }
        const byteVector heard = fromFirstSound(output);
        // Four bytes a frame, so a start at frame 24000 skips 96000 bytes of the file's data.
        const byteVector tail(frames.begin() + std::ptrdiff_t(c.firstFrame) * 4, frames.end());
        if (loop) {
            // Three rounds laid end to end show the joins: a gap, a lost frame or a doubled one
            // where the end meets the start would shift what follows.
            const byteVector rounds = tail + tail + tail;
            ASSERT_GE(heard.size(), rounds.size());
            EXPECT_TRUE(std::equal(rounds.begin(), rounds.end(), heard.begin()));
        } else {
            // The device may get silence after the sound, so more bytes than the file's are
            // allowed here. The last expectation then demands that the extra ones are all zero.
            ASSERT_GE(heard.size(), tail.size());
            EXPECT_TRUE(std::equal(tail.begin(), tail.end(), heard.begin()));
            EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(tail.size()), heard.end(),
                                    [](unsigned char b) { return b == 0; }))
                << "something sounded after the sound's end";
        }
    }
}

// A file cut short while it plays (rewritten in place by another program) ends the sound where
// its frames now end; it is never read past, nor waited on.
TEST_F(soundFileTest, aFileCutShortWhilePlayingEndsTheSound) {
    const std::string path = write("long.wav", pcmWav(1, 8000, 8, 8000 * 600));
    auto player = soundPlayer::createReal();
    // Ten minutes of sound, and looping as well, so within the wait only the cut can end it.
    ASSERT_TRUE(player->play(path, true));
    ASSERT_TRUE(player->playing());
    // Keeps the 44 bytes of headers, 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head, and 1001 samples. The data size in the header still promises the ten minutes.
    std::filesystem::resize_file(path, 44 + 1001);
    EXPECT_TRUE(waitUntil([&] { return !player->playing(); })) << "the ten minutes played on";
    EXPECT_EQ(player->position(), 0);
}

// The resident memory of this process in kB, as the kernel counts it.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// An hour of sound, a sparse file of 57.6 MB, plays in a child process (so that nothing else this
// suite holds counts) within a few megabytes more than it held before.
TEST_F(soundFileTest, anHourOfSoundPlaysInLittleMemory) {
    const uint32_t rate = 8000;
    // 8000 frames of 2 bytes for 3600 seconds are 57,600,000 bytes. The product is formed in 64
    // bits and still fits the 32-bit size fields of a WAV file.
    const uint64_t dataBytes = uint64_t(rate) * 2 * 3600;
    const std::string path = (folder / "hour.wav").string();
    {
        // Built with an empty data chunk, so that the chunk's size field is the last four bytes of
        // the header, where the real size is put below.
        byteVector header = riff(chunk("fmt ", formatBody(1, 1, rate, 16)) + chunk("data", {}));
        // The RIFF size counts everything after its own tag and size field, hence the 8 bytes
        // less.
        const uint32_t riffSize = uint32_t(header.size() - 8 + dataBytes);
        std::memcpy(header.data() + 4, &riffSize, 4);
        const uint32_t dataSize = uint32_t(dataBytes);
        std::memcpy(header.data() + header.size() - 4, &dataSize, 4);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        out.close();
        // Lengthens the file with zeros that are not written out, so an hour of silence takes
        // hardly any disk space.
        std::filesystem::resize_file(path, header.size() + dataBytes);
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        // Stays at this value if the hour does not play, which the parent tells apart from any
        // real growth.
        long grown = LONG_MIN;
        {
            auto player = soundPlayer::createReal();
            // The device itself, opened by a first short sound, is no part of the sound's cost.
            (void)player->play(write("blip.wav", pcmWav(1, rate, 16, 80)), false);
            waitUntil([&] { return !player->playing(); });
            // Measured after the short sound ended, so the memory of SDL and the open device is
            // already included.
            const long before = residentKilobytes();
            // The position has to pass half a second first, so that the growth is measured while
            // the sound is really being read and fed to the device.
            if (player->play(path, false) && player->playing() &&
                waitUntil([&] { return player->position() > 0.5; }))
                grown = residentKilobytes() - before;
            player->stop();
        }
        ssize_t ignored = ::write(pipeEnds[1], &grown, sizeof grown);
        (void)ignored;
        // Leaves without running the exit handlers or flushing the output buffers copied from the
        // parent, which would print parts of the test report twice.
        _exit(0);
    }
    // The parent must give up its own copy of the writing end. Otherwise the read below would wait
    // for ever if the child died without writing; now it returns 0 bytes and the assertion fails.
    close(pipeEnds[1]);
    long grown = LONG_MIN;
    const ssize_t got = read(pipeEnds[0], &grown, sizeof grown);
    close(pipeEnds[0]);
    int status = 0;
    // Collects the child before the assertions, so a failure does not leave a zombie behind.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, ssize_t(sizeof grown));
    ASSERT_NE(grown, LONG_MIN) << "the hour did not play";
    // 8 MB against the 57.6 MB of the file: a player that held the whole sound in memory would
    // exceed it clearly.
    EXPECT_LT(grown, 8 * 1024) << "kB the hour's play took";
}

// Opening with the desktop: through the recorder, and for real through a stand-in xdg-open placed
// first on PATH, which writes its arguments to a file, each ended by a NUL.
class desktopOpenTest : public soundFileTest {
protected:
    void SetUp() override {
        soundFileTest::SetUp();
        std::ofstream script(folder / "xdg-open");
        // The script finds its folder from its own path. It writes to a second name and then
        // renames it, so a test that waits for argv cannot read half of it. printf repeats its
        // format for each argument, which gives every one its own NUL.
        script << "#!/bin/sh\n"
                  "out=\"$(dirname \"$0\")/argv\"\n"
                  "printf '%s\\0' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
        script.close();
        std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
        std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        path.emplace("PATH", folder.string() + ":" + oldPath);
    }
    void TearDown() override {
        // PATH is put back before the folder it names is removed.
        path.reset();
        soundFileTest::TearDown();
    }

    // The arguments the stand-in received, once it has written them.
    std::optional<std::string> received() {
        std::filesystem::path file = folder / "argv";
        // The opener runs in another process, so the file appears some time after the opening
        // returned. Nothing is returned if it does not come within the timeout.
        if (!waitUntil([&] { return std::filesystem::exists(file); }))
            return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Removed so that the next call waits for the next opening's arguments and does not read
        // these again.
        std::filesystem::remove(file);
        return text;
    }

    // Optional because its value needs the folder, which exists only after the base's SetUp.
    std::optional<scopedVariable> path;
};

// Children of this process, zombies included.
int childProcesses() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The program's name stands in parentheses and may itself contain blanks or a closing one,
        // so the fields are read from the last one on. A process that ended since it was listed
        // gives an empty text and is skipped.
        size_t end = text.rfind(')');
        if (end == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // The state comes first after the name, then the parent's number.
        if (std::sscanf(text.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            ++count;
    }
    return count;
}

std::vector<std::string> awkwardArguments(const std::filesystem::path& folder) {
    // A file that would appear if a shell ever interpreted the fourth argument. The other
    // arguments hold quotes, blanks, a line break, wildcards and a closing backslash, which a
    // shell would split or change.
    std::string marker = (folder / "shellRan").string();
    return {
        "/usr/share/velmo/help.htm",
        "http://velmo.example/projects/show?p=velmo&for=pda&ver=17",
        "/tmp/a folder/it's \"the\" file.htm",
        "x; touch " + marker + " && echo $(touch " + marker + ") `touch " + marker + "` | cat > " + marker,
        "line\nbreak\ttab *?[a] ~ $HOME \\",
    };
}

TEST_F(desktopOpenTest, recorderReceivesTheExactArgument) {
    recordingDesktopOpener recorder;
    std::vector<std::string> arguments = awkwardArguments(folder);
    // Added only for the recorder, which keeps an argument as given. The real opener changes one
    // with a leading dash, as a test below shows.
    arguments.push_back("-leading dash");
    for (const std::string& argument : arguments)
        EXPECT_TRUE(recorder.open(argument, nullptr));
    EXPECT_EQ(recorder.opened(), arguments);
    EXPECT_FALSE(std::filesystem::exists(folder / "argv")) << "the recorder started the program";
}

TEST_F(desktopOpenTest, eachRecorderKeepsItsOwnOpeningsAndOutcome) {
    recordingDesktopOpener failing;
    // The first value is the system error of the start, the second the exit code of an opening
    // that did start.
    failing.setOutcome({ENOENT, 0});
    const result<void> refused = failing.open("/tmp/help.htm", nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().systemError, ENOENT);

    // One made later, as the next test's, opens well and has opened nothing before.
    recordingDesktopOpener later;
    std::shared_ptr<desktopOpening> watch;
    ASSERT_TRUE(later.open("/tmp/other.htm", &watch));
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->ended());
    EXPECT_EQ(watch->exitCode(), 0);
    EXPECT_EQ(later.opened(), std::vector<std::string>{"/tmp/other.htm"});
    // The failed opening is recorded all the same, so a test can see what was asked for.
    EXPECT_EQ(failing.opened(), std::vector<std::string>{"/tmp/help.htm"});

    // The desktop's own opener is not a recorder: it starts xdg-open (the stand-in here).
    ASSERT_TRUE(desktopOpener::createReal()->open("/tmp/help.htm", nullptr));
    EXPECT_EQ(received(), std::string("/tmp/help.htm") + '\0');
}

TEST_F(desktopOpenTest, argumentReachesXdgOpenUnchanged) {
    for (const std::string& argument : awkwardArguments(folder)) {
        SCOPED_TRACE(argument);
        ASSERT_TRUE(openWithDesktop(argument));
        // The comparison includes the closing NUL, so an argument that was split in two would show
        // as a further NUL inside the text.
        EXPECT_EQ(received(), argument + '\0');
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "shellRan"));
    // An opener that ended but was not waited for remains as a zombie child and is counted, so the
    // number reaches 0 only when each has been collected.
    EXPECT_TRUE(waitUntil([] { return childProcesses() == 0; })) << "xdg-open was not reaped";
}

TEST_F(desktopOpenTest, leadingDashIsNotTakenForAnOption) {
    ASSERT_TRUE(openWithDesktop("-v.htm"));
    // The dash is hidden behind "./", which names the same file in the current folder but cannot
    // be read as an option.
    EXPECT_EQ(received(), std::string("./-v.htm") + '\0');
}

TEST_F(desktopOpenTest, failsWhenNothingCanBeStarted) {
    // The second string is built with its length, since the constructor would otherwise stop at
    // the NUL inside. A program's argument ends at its first NUL, so such a string could only
    // arrive cut short and is refused.
    for (const std::string& unusable : {std::string(), std::string("a\0b", 3)}) {
        const result<void> refused = openWithDesktop(unusable);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().systemError, EINVAL);
    }
    std::filesystem::create_directory(folder / "empty");
    scopedVariable nowhere{"PATH", (folder / "empty").string()};
    const result<void> refused = openWithDesktop("/tmp/help.htm");
    ASSERT_FALSE(refused);
    // The spawn's own reason.
    EXPECT_EQ(refused.error().systemError, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder / "argv"));
}

TEST_F(desktopOpenTest, theWatchTellsHowTheOpenerEnded) {
    // Stand-ins that end as xdg-open does: handed on, no handler for the file, killed.
    struct endCase {
        const char* script;
        int exitCode;
    };
    // In the last script the shell kills itself, so it has no exit code and the watch gives -1.
    const endCase cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 4", 4}, {"kill -9 $$", -1}};
    for (const endCase& c : cases) {
        SCOPED_TRACE(c.script);
        // The code plus one keeps the names apart and free of a minus sign: -1 gives bin0, and 0,
        // 3 and 4 give bin1, bin4 and bin5.
        std::filesystem::path bin = folder / ("bin" + std::to_string(c.exitCode + 1));
        std::filesystem::create_directory(bin);
        // The unnamed stream closes at the end of the statement, so the script is complete before
        // it is made executable and started.
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        scopedVariable only{"PATH", bin.string() + ":/bin:/usr/bin"};
        std::shared_ptr<desktopOpening> watch;
        ASSERT_TRUE(openWithDesktop("/tmp/help.htm", &watch));
        ASSERT_NE(watch, nullptr);
        // The exit code means something only after the opener has ended, so the test waits for
        // that first.
        ASSERT_TRUE(waitUntil([&] { return watch->ended(); }));
        EXPECT_EQ(watch->exitCode(), c.exitCode);
    }
    // The recorder's openings end at once, as told.
    recordingDesktopOpener recorder;
    for (int exitCode : {0, 3}) {
        // An error of 0 lets the opening succeed; only the exit code then tells that the opener
        // failed.
        recorder.setOutcome({0, exitCode});
        std::shared_ptr<desktopOpening> recorded;
        ASSERT_TRUE(recorder.open("/tmp/help.htm", &recorded));
        EXPECT_TRUE(recorded->ended());
        EXPECT_EQ(recorded->exitCode(), exitCode);
    }
}

TEST(desktopOpeningProblemTest, eachExitCodeIsToldInTheOpenersTerms) {
    // Code 0 gives an empty text, as nothing went wrong, and -1 is the watch's value for an opener
    // killed by a signal. A code without a meaning of its own, such as 7, is named by its number.
    struct problemCase {
        int exitCode;
        const char* said;
    };
    for (const problemCase c :
         {problemCase{0, ""}, problemCase{1, "xdg-open: error in command line syntax"},
          problemCase{2, "xdg-open: the file does not exist"},
          problemCase{3, "xdg-open: no program that opens this kind of file was found"},
          problemCase{4, "xdg-open: the program that opens the file failed"},
          problemCase{-1, "xdg-open was stopped by a signal"}, problemCase{7, "xdg-open ended with code 7"}})
        EXPECT_EQ(desktopOpeningProblem(c.exitCode), c.said) << c.exitCode;
}

} // namespace

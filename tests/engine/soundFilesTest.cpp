// Sound files of every kind: a file in another format plays as the same tone in 16-bit mono would,
// what a file holds is read from its header, a file that cannot be read says why, and a rendered
// sound goes out in the format asked for. The files are made here, by libsndfile and by sox.

#include "engine/soundFiles.h"
#include "base/userFolders.h"
#include "effects/effectWavFile.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A tone in 16-bit samples, at half of full scale so that no format clips it.
std::vector<int16_t> toneOf(uint32_t rate, uint32_t count, double hz = 440.0, double level = 16000.0) {
    // The phase comes from the sample's index and is not summed up, so equal arguments give equal
    // samples. Tests rely on this when they compare a decoded file with a second call.
    std::vector<int16_t> tone(count);
    for (uint32_t i = 0; i < count; ++i)
        tone[i] = int16_t(std::lround(level * std::sin(2 * M_PI * hz * i / rate)));
    return tone;
}

// How each channel of a written file carries the tone.
enum class channelMix { same, firstOnly, opposite };

// Writes the tone through libsndfile in format with the channels; false when it refuses.
bool writeWithLibrary(const std::string& path, int format, uint32_t rate, int channels,
                      const std::vector<int16_t>& tone, channelMix mix = channelMix::same) {
    // For writing, libsndfile needs the rate, the channels and the format; the other fields start
    // at zero.
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Samples are interleaved: channel c of frame i stands at i * channels + c, so in stereo frame
    // 3 takes places 6 and 7.
    std::vector<float> frames(tone.size() * size_t(channels));
    for (size_t i = 0; i < tone.size(); ++i)
        for (int c = 0; c < channels; ++c) {
            // The library takes floats from -1 to 1. Dividing by a power of two loses nothing in a
            // float, so 16000 becomes 0.48828125 and comes back as 16000 from a lossless file.
            float v = float(tone[i]) / 32768.0f;
            if (c > 0 && mix == channelMix::firstOnly)
                v = 0;
            // Every second channel is inverted. An even number of channels then cancels out in the
            // mean, while an odd number leaves one channel's share.
            if (c % 2 == 1 && mix == channelMix::opposite)
                v = -v;
            frames[i * size_t(channels) + size_t(c)] = v;
        }
    // The library counts frames here and not single samples, hence the tone's size without the
    // channels.
    bool written = sf_writef_float(file, frames.data(), sf_count_t(tone.size())) == sf_count_t(tone.size());
    // The close stands first so that it also runs after a short write, where a test of written
    // first would skip it and leave the file open.
    return sf_close(file) == 0 && written;
}

// The file's samples read back through libsndfile, with what its header says.
struct readBack {
    // Must be zero before a file is opened for reading; the library fills it from the header.
    SF_INFO info{};
    std::vector<float> samples; // of the first channel, at full scale 32768
};
// Returns false for a file that does not open and for one that ends before its header says. In the
// second case the samples that were read are still in out.
bool readWithLibrary(const std::string& path, readBack& out) {
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!file)
        return false;
    std::vector<float> frames(size_t(out.info.frames) * size_t(out.info.channels));
    sf_count_t got = sf_readf_float(file, frames.data(), out.info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < got; ++i)
        out.samples.push_back(frames[size_t(i) * size_t(out.info.channels)] * 32768.0f);
    return got == out.info.frames;
}

// Zero means that the shell found sox and that it ended well; a missing program gives another
// status.
bool soxInstalled() {
    return std::system("sox --version >/dev/null 2>&1") == 0;
}

// The magnitude of the sound at hz, by a single-frequency transform.
double levelAt(const std::vector<float>& s, uint32_t rate, double hz) {
    // Multiplies the sound by a cosine and a sine of hz and joins both sums, so the phase does not
    // matter. The factor 2 / size turns the sum into an amplitude: a tone of peak 16000 measures
    // about 16000 at its own frequency. The sound must not be empty, as its size is the divisor.
    double re = 0, im = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        re += s[i] * std::cos(2 * M_PI * hz * double(i) / rate);
        im += s[i] * std::sin(2 * M_PI * hz * double(i) / rate);
    }
    return 2 * std::hypot(re, im) / double(s.size());
}

// The frequency of the strongest component between 100 and 2000 Hz, to 10 Hz.
double peakFrequency(const std::vector<float>& s, uint32_t rate) {
    // Starting below zero lets the first frequency win even in silence, which therefore gives 100.
    // The search makes 191 passes over the sound, so it suits only short ones.
    double best = 0, bestLevel = -1;
    for (double hz = 100; hz <= 2000; hz += 10)
        if (double level = levelAt(s, rate, hz); level > bestLevel) {
            bestLevel = level;
            best = hz;
        }
    return best;
}

class soundFilesTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        std::filesystem::create_directories(folder / "wav");
        // The effect is given bare file names, so the folder they are looked up in comes from
        // here, with its closing slash.
        render.wavPath = path("wav") + "/";
    }

    // The effect's sound from the named file of the WAV folder, by the whole buffer and by the
    // stream, which must agree.
    std::vector<float> played(const std::string& name, uint32_t lengthMs) {
        // An empty result means that the effect refused the file. The comparing helpers check the
        // sizes, so a refusal on one side fails the test there.
        effectWavFile whole(lengthMs, name);
        sampleBuffer sound;
        if (!whole.run(sound, render))
            return {};
        effectWavFile streamed(lengthMs, name);
        std::unique_ptr<soundStream> stream = streamed.stream(emptyStream(), render);
        if (!stream) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // added by hand and the function left.
            ADD_FAILURE() << "the stream of " << name << " failed where the whole buffer did not";
            return {};
        }
        // The stream is read in one block from position 0, and its samples must equal the buffer's
        // exactly, with no tolerance.
        std::vector<float> fromStream(sound.size());
        stream->read(0, fromStream.data(), fromStream.size());
        for (size_t i = 0; i < sound.size(); ++i)
            if (fromStream[i] != sound[i]) {
                ADD_FAILURE() << name << ": the stream gives " << fromStream[i] << " at " << i
                              << " where the whole buffer has " << sound[i];
                // One difference is enough; a shifted stream would otherwise report thousands of
                // samples.
                break;
            }
        return std::vector<float>(sound.data(), sound.data() + sound.size());
    }

    // Writes the tone as the program's own 16-bit mono WAV file.
    std::string writeOriginal(const std::string& name, uint32_t rate, const std::vector<int16_t>& tone) {
        // The values stay at 16-bit scale, so 16000 is passed as 16000.0 and not as a fraction of
        // one.
        std::vector<float> values(tone.begin(), tone.end());
        std::string p = path("wav/" + name);
        EXPECT_TRUE(wavFile::write(p, values.data(), rate, uint32_t(values.size())));
        return p;
    }

    void expectWithinOneStep(const std::vector<float>& got, const std::vector<float>& expected,
                             const std::string& label) {
        // Equal sizes come first because the loop indexes both sounds by the size of one, and the
        // check for emptiness keeps two refused files from passing as equal. The step allowed
        // below covers a mean of channels that was rounded the other way.
        ASSERT_EQ(got.size(), expected.size()) << label;
        ASSERT_FALSE(got.empty()) << label;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(std::fabs(got[i] - expected[i]), 1.0f)
                << label << ": " << got[i] << " at " << i << " instead of " << expected[i];
    }

    // A lossless file gives the original within a step; a lossy one its 440 Hz tone at its level.
    void expectSameTone(const std::vector<float>& got, const std::vector<float>& expected, bool lossy,
                        const std::string& label) {
        if (!lossy) {
            expectWithinOneStep(got, expected, label);
            return;
        }
        // A lossy codec alters single samples, so length, pitch and strength are compared instead.
        // The pitch may be one search step of 10 Hz off and the level 6 percent: for 16000 that is
        // 960 either way.
        ASSERT_EQ(got.size(), expected.size()) << label;
        EXPECT_NEAR(peakFrequency(got, render.sampleRate), 440.0, 10.0) << label;
        const double wanted = levelAt(expected, render.sampleRate, 440);
        EXPECT_NEAR(levelAt(got, render.sampleRate, 440), wanted, wanted * 0.06) << label;
    }

    // The number of files in the cache of decoded sounds.
    size_t decodedFiles() const {
        // Counts finished WAV files only, and a folder that was not made yet counts as none.
        size_t n = 0;
        if (std::filesystem::exists(folder / "cache/velmo/decoded"))
            for (const auto& entry : std::filesystem::directory_iterator(folder / "cache/velmo/decoded"))
                n += entry.path().extension() == ".wav";
        return n;
    }

    scopedVariable cache{"XDG_CACHE_HOME", "/nonexistent"};
    // Overrides the path set above. It has to run before the first decoding, since decodedFiles
    // looks for the cache under this folder.
    void useCacheInScratch() { setenv("XDG_CACHE_HOME", path("cache").c_str(), 1); }
};

// ---- import ----

struct importCase {
    // One file written by libsndfile: its name in the WAV folder, its format flags, and how its
    // channels carry the tone. With lossy set, expectSameTone compares pitch and level instead of
    // samples.
    const char* label;
    const char* file;
    int format;
    uint32_t rate;
    int channels;
    channelMix mix = channelMix::same;
    bool lossy = false;
};

void PrintTo(const importCase& c, std::ostream* os) {
    *os << c.label;
}

class soundImportTest : public soundFilesTest, public ::testing::WithParamInterface<importCase> {};

TEST_P(soundImportTest, playsAsTheSixteenBitMonoOriginal) {
    useCacheInScratch();
    const importCase& c = GetParam();
    const uint32_t lengthMs = 300;
    // The length is whole samples, rounded down: 300 ms at 11025 Hz gives 3307.
    std::vector<int16_t> tone = toneOf(c.rate, c.rate * lengthMs / 1000);
    ASSERT_TRUE(
        writeWithLibrary(path(std::string("wav/") + c.file), c.format, c.rate, c.channels, tone, c.mix));
    // What the channels' mean should be, in 16 bits.
    std::vector<int16_t> mean = tone;
    // A tone on one side only is divided by the number of channels, so 16000 on one of four
    // becomes 4000. Opposite channels give silence when their number is even, and equal channels
    // give the tone itself.
    for (int16_t& v : mean)
        v = c.mix == channelMix::opposite
                ? int16_t(c.channels % 2 == 1 ? std::lrint(v / double(c.channels)) : 0)
            : c.mix == channelMix::firstOnly ? int16_t(std::lrint(v / double(c.channels)))
                                             : v;
    // Written at the imported file's rate and played by the same effect, so whatever the effect
    // does to the rate happens to both sounds alike.
    writeOriginal("original.wav", c.rate, mean);

    std::vector<float> expected = played("original.wav", lengthMs);
    std::vector<float> got = played(c.file, lengthMs);
    // The message after the check is evaluated only when the check fails, that is when there is a
    // first message to read.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    expectSameTone(got, expected, c.lossy, c.label);
}

// The rows vary rate, sample width and channel count together with the container. Vorbis and Opus
// are the lossy ones, and Opus is written at 48000 because the codec accepts only a few fixed
// rates.
INSTANTIATE_TEST_SUITE_P(
    kinds, soundImportTest,
    ::testing::Values(importCase{"wav16stereo", "s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2},
                      importCase{"wav16stereoOneSide", "side.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2,
                                 channelMix::firstOnly},
                      importCase{"wav16stereoOpposite", "opposite.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                 22050, 2, channelMix::opposite},
                      importCase{"wav24", "s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1},
                      importCase{"wav32", "s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 48000, 2},
                      importCase{"wavFloat", "f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1},
                      importCase{"wavDouble", "f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 96000, 2},
                      importCase{"wavFourChannels", "quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 4},
                      importCase{"wavFourChannelsOneSide", "quadSide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                                 32000, 4, channelMix::firstOnly},
                      importCase{"wavExtensible", "ext.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 11025, 1},
                      importCase{"aiff", "tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2},
                      importCase{"flac16", "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1},
                      importCase{"flac24stereo", "tone24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 2},
                      importCase{"oggVorbis", "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2,
                                 channelMix::same, true},
                      importCase{"opus", "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1,
                                 channelMix::same, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The tone as sox makes it, in 16-bit mono without dither, against the same tone in other forms.
struct soxCase {
    const char* label;
    const char* file;
    // Rate, sample width and channels as sox arguments, placed before the output file's name so
    // that they apply to it.
    const char* options;
    bool lossy = false;
};

void PrintTo(const soxCase& c, std::ostream* os) {
    *os << c.label;
}

class soxImportTest : public soundFilesTest, public ::testing::WithParamInterface<soxCase> {};

TEST_P(soxImportTest, playsAsTheSixteenBitMonoOriginal) {
    if (!soxInstalled())
        GTEST_SKIP() << "sox is not installed (setup.sh installs it): the files it makes cannot be made";
    useCacheInScratch();
    const soxCase& c = GetParam();
    // Makes the tone anew in the wanted form instead of converting the original. The -n stands for
    // the absent input file, and 0.3 seconds match the 300 ms played below. Dither is off because
    // its noise would differ between two files that are compared within one step.
    auto sox = [&](const std::string& options, const std::string& file) {
        std::string command =
            "sox -D -n " + options + " '" + path("wav/" + file) + "' synth 0.3 sine 440 vol 0.5 2>/dev/null";
        return std::system(command.c_str());
    };
    ASSERT_EQ(sox("-r 44100 -b 16 -c 1", "original.wav"), 0);
    ASSERT_EQ(sox(c.options, c.file), 0);
    std::vector<float> expected = played("original.wav", 300);
    std::vector<float> got = played(c.file, 300);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    expectSameTone(got, expected, c.lossy, c.label);
}

// All rows share the original's rate of 44100, so only container, sample width and channels can
// make a difference.
INSTANTIATE_TEST_SUITE_P(kinds, soxImportTest,
                         ::testing::Values(soxCase{"wav24stereo", "s24.wav", "-r 44100 -b 24 -c 2"},
                                           soxCase{"wavFloat", "f32.wav",
                                                   "-r 44100 -e floating-point -b 32 -c 1"},
                                           soxCase{"wav32", "s32.wav", "-r 44100 -b 32 -c 2"},
                                           soxCase{"aiff", "tone.aiff", "-r 44100 -b 16 -c 2"},
                                           soxCase{"flac", "tone.flac", "-r 44100 -b 24 -c 1"},
                                           soxCase{"oggVorbis", "tone.ogg", "-r 44100 -c 2", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(soundFilesTest, theProgramsOwnWavFileIsReadAsItIsWithoutTheCache) {
    useCacheInScratch();
    const std::string original = writeOriginal("plain.wav", 22050, toneOf(22050, 2000));
    result<std::string> read = soundFileForReader(original);
    ASSERT_TRUE(read) << read.error().message;
    // The same path comes back, not that of a copy, and the count below shows that no copy was
    // made.
    EXPECT_EQ(*read, original);
    EXPECT_EQ(decodedFiles(), 0u);
    EXPECT_FALSE(needsSoundLibrary(original));
    EXPECT_FALSE(needsSoundLibrary(path("wav/missing.flac"))) << "the reader says it is missing";
}

TEST_F(soundFilesTest, aFileIsDecodedOnceAndAgainWhenItChanges) {
    useCacheInScratch();
    const std::string flac = path("wav/tone.flac");
    ASSERT_TRUE(writeWithLibrary(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2, toneOf(22050, 2000)));
    EXPECT_TRUE(needsSoundLibrary(flac));
    result<std::string> first = soundFileForReader(flac);
    ASSERT_TRUE(first) << first.error().message;
    // The answer depends on the cache as well as the format: a FLAC file needs the library only
    // until its decoded copy exists.
    EXPECT_FALSE(needsSoundLibrary(flac)) << "decoded before";
    EXPECT_NE(*first, flac);
    // The reader gets a complete WAV file of the program's own kind, whatever the source was.
    EXPECT_TRUE(wavFile::isComplete(*first));
    result<std::string> again = soundFileForReader(flac);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(decodedFiles(), 1u);

    // Another sound in the same file's place is decoded anew, not taken from the cache.
    std::filesystem::remove(flac);
    // The new sound differs in length, pitch and channels while the path stays the same, so a
    // cache that went by the name alone would hand out the old copy.
    ASSERT_TRUE(writeWithLibrary(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, toneOf(22050, 500, 880)));
    EXPECT_TRUE(needsSoundLibrary(flac));
    result<std::string> changed = soundFileForReader(flac);
    ASSERT_TRUE(changed);
    EXPECT_NE(*changed, *first);
    std::vector<int16_t> samples = wavSamplesOf(*changed);
    // FLAC loses nothing and the file is mono, so the decoded copy must hold the very samples that
    // were written, at their own rate.
    EXPECT_EQ(samples, toneOf(22050, 500, 880));
    EXPECT_TRUE(temporariesIn(folder).empty());
}

TEST_F(soundFilesTest, aDecodedFileUnusedForAMonthGoesWhenAnotherIsMade) {
    useCacheInScratch();
    // Gives the path of the decoded copy, or an empty string after a failure, as a result without
    // a value must not be dereferenced.
    auto decode = [&](const std::string& name) {
        const std::string p = path("wav/" + name);
        EXPECT_TRUE(writeWithLibrary(p, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, toneOf(22050, 100)));
        result<std::string> decoded = soundFileForReader(p);
        EXPECT_TRUE(decoded);
        return decoded ? *decoded : std::string();
    };
    // Sets back the time of the decoded copy, not of the source file; a changed source would be
    // decoded anew.
    auto age = [](const std::string& file, int days) {
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(file, now - std::chrono::hours(24 * days));
    };
    // All three are decoded before any is aged, so none of these calls can already clear an old
    // copy away.
    const std::string old = decode("old.flac"), used = decode("used.flac"), recent = decode("recent.flac");
    age(old, 40);
    age(used, 40);
    age(recent, 20);
    // Reading the file again counts as a use.
    ASSERT_EQ(soundFileForReader(path("wav/used.flac")).value(), used);
    // Making a new copy is what clears the cache. The copy left at 40 days goes, the one just read
    // counts as used today, and 20 days are too few.
    decode("new.flac");
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(used));
    EXPECT_TRUE(std::filesystem::exists(recent));
    // The copies of used, recent and new.
    EXPECT_EQ(decodedFiles(), 3u);
}

TEST_F(soundFilesTest, withoutAFolderForDecodedSoundsTheEffectSaysWhy) {
    // A file where the cache's folder should be.
    writeFile("cache", {'x'});
    useCacheInScratch();
    ASSERT_TRUE(writeWithLibrary(path("wav/tone.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1,
                                 toneOf(22050, 500)));
    effectWavFile effect(100, "tone.flac");
    sampleBuffer sound;
    EXPECT_FALSE(effect.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The cache's folder cannot be made below a plain file, which the system reports as ENOTDIR.
    // That reason is put inside the effect's own message, so the user reads both the file's name
    // and the cause.
    const std::string reason =
        formatText(textId::decodedSoundsFolderNotMade, {path("cache/velmo"), std::strerror(ENOTDIR)});
    EXPECT_EQ(messages.shown[0].text, formatText(textId::soundFileNotDecoded, {"tone.flac", reason}));
    EXPECT_TRUE(sound.empty());
}

// ---- unreadable files ----

TEST_F(soundFilesTest, unreadableFilesSayWhyWithoutWaitingOrCrashing) {
    useCacheInScratch();
    ASSERT_TRUE(writeWithLibrary(path("wav/whole.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1,
                                 toneOf(22050, 22050)));
    {
        // A third of the file keeps the header whole and loses most of the sound. Thirty bytes end
        // inside the header itself, as a FLAC file's marker and first block take 42.
        std::vector<unsigned char> bytes = readFile(path("wav/whole.flac"));
        bytes.resize(bytes.size() / 3);
        writeFile("wav/cut.flac", bytes);
        bytes.resize(30);
        writeFile("wav/header.flac", bytes);
    }
    // The name says FLAC but the bytes do not, so the reason expected below is an unsupported
    // format and not a damaged file.
    writeFile("wav/text.flac", std::vector<unsigned char>{'n', 'o', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    writeFile("wav/empty.ogg", {});
    ASSERT_TRUE(makeSpecialFile(path("wav/folder.wav"), "folder"));
    // Opening a pipe that has no writer would block for good, so the file's type has to be checked
    // before it is opened.
    ASSERT_TRUE(makeSpecialFile(path("wav/fifo.wav"), "fifo"));

    struct unreadable {
        const char* file;
        std::string reason;
    };
    // The cut file has no row because its header is whole; only playing it, further down, reveals
    // the damage.
    const std::vector<unreadable> cases = {
        {"text.flac", textOf(textId::soundFormatUnsupported)},
        {"empty.ogg", textOf(textId::soundFormatUnsupported)},
        {"header.flac", textOf(textId::soundFileDamaged)},
        {"folder.wav", textOf(textId::notARegularFile)},
        {"fifo.wav", textOf(textId::notARegularFile)},
        {"missing.flac", formatText(textId::soundFileUnreadable, {std::strerror(ENOENT)})},
    };
    for (const unreadable& c : cases) {
        result<soundFileFacts> facts = readSoundFileFacts(path(std::string("wav/") + c.file));
        ASSERT_FALSE(facts) << c.file;
        EXPECT_EQ(facts.error().message, c.reason) << c.file;
    }

    // The effect refuses what it cannot read with a message, and a cut file plays no part of it.
    for (const char* file : {"text.flac", "header.flac", "cut.flac"}) {
        messages.shown.clear();
        effectWavFile effect(100, std::string(file));
        // The buffer starts with ten known values, so a refused file that had written even a part
        // of its sound would show.
        sampleBuffer sound(10, 7.0f);
        EXPECT_FALSE(effect.run(sound, render)) << file;
        ASSERT_EQ(messages.shown.size(), 1u) << file;
        EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
        EXPECT_EQ(sound, sampleBuffer(10, 7.0f)) << file;
    }
    // The list is cleared at the start of each round, so the message left here is that of the last
    // file, cut.flac.
    EXPECT_EQ(messages.shown[0].text,
              formatText(textId::soundFileNotDecoded, {"cut.flac", textOf(textId::soundFileDamaged)}));
    // A decoding that failed must leave nothing behind that a later call could take for a finished
    // copy.
    EXPECT_EQ(decodedFiles(), 0u);
    EXPECT_TRUE(temporariesIn(folder).empty());
}

// ---- facts ----

TEST_F(soundFilesTest, factsComeFromTheHeader) {
    struct factCase {
        const char* file;
        int format; // 0: the program's own WAV file
        uint32_t rate;
        int channels;
        uint32_t frames;
        std::string kind;
    };
    // WAV and AIFF name their sample width, and a float WAV says so too. FLAC gives none even at
    // 24 bits, and the extensible WAV variant is called plain WAV.
    const std::vector<factCase> cases = {
        {"own.wav", 0, 22050, 1, 11025, "WAV 16 бит"},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 44100, "WAV 24 бит"},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 2, 4000, "WAV 8 бит"},
        {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 24000, "WAV 32 бит float"},
        {"ext.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, 96000, 4, 9600, "WAV 32 бит"},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 1, 2205, "AIFF 16 бит"},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 2, 66150, "FLAC"},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 44100, "OGG Vorbis"},
        {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 48000, "Opus"},
    };
    for (const factCase& c : cases) {
        const std::string p = path(std::string("wav/") + c.file);
        if (c.format == 0)
            writeOriginal(c.file, c.rate, toneOf(c.rate, c.frames));
        else
            ASSERT_TRUE(writeWithLibrary(p, c.format, c.rate, c.channels, toneOf(c.rate, c.frames)))
                << c.file;
        result<soundFileFacts> facts = readSoundFileFacts(p);
        ASSERT_TRUE(facts) << c.file << ": " << facts.error().message;
        EXPECT_EQ(facts->sampleRate, c.rate) << c.file;
        EXPECT_EQ(facts->channels, c.channels) << c.file;
        EXPECT_EQ(facts->frames, c.frames) << c.file;
        // Whole milliseconds, rounded down: 66150 frames at 44100 Hz are 1500.
        EXPECT_EQ(facts->durationMs, uint64_t(c.frames) * 1000 / c.rate) << c.file;
        EXPECT_EQ(facts->kind, c.kind) << c.file;
    }
}

TEST_F(soundFilesTest, aCutWavFileCountsOnlyTheSamplesItHolds) {
    writeOriginal("long.wav", 22050, toneOf(22050, 22050));
    std::vector<unsigned char> bytes = readFile(path("wav/long.wav"));
    // Keeps the header, which still speaks of 22050 samples, and 1000 samples of two bytes. The
    // facts must follow the file's real size: 1000 * 1000 / 22050 is 45.35, so 45 ms.
    bytes.resize(wavHeaderSize + 2 * 1000);
    writeFile("wav/cut.wav", bytes);
    result<soundFileFacts> facts = readSoundFileFacts(path("wav/cut.wav"));
    ASSERT_TRUE(facts) << facts.error().message;
    EXPECT_EQ(facts->frames, 1000u);
    EXPECT_EQ(facts->durationMs, 45u);
}

TEST_F(soundFilesTest, factsInEnglishNameTheKindInEnglish) {
    // The kind is put in words while the facts are read, so the language has to be chosen before
    // that.
    spokenLanguage english(language::english);
    ASSERT_TRUE(
        writeWithLibrary(path("wav/f64.wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 22050, 1, toneOf(22050, 10)));
    result<soundFileFacts> facts = readSoundFileFacts(path("wav/f64.wav"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->kind, "WAV 64-bit float");
}

// ---- export ----

TEST(exportFormatOfName, followsTheExtensionInAnyCase) {
    EXPECT_EQ(exportFormatOfName("a.wav"), exportFormat::wav16);
    EXPECT_EQ(exportFormatOfName("/x.y/A.WAV"), exportFormat::wav16);
    EXPECT_EQ(exportFormatOfName("a.Flac"), exportFormat::flac);
    EXPECT_EQ(exportFormatOfName("a.ogg"), exportFormat::oggVorbis);
    EXPECT_EQ(exportFormatOfName("a.opus"), exportFormat::opus);
    EXPECT_EQ(exportFormatOfName("a.mp3"), std::nullopt);
    EXPECT_EQ(exportFormatOfName("a"), std::nullopt);
    EXPECT_EQ(exportFormatOfName("dir.wav/a"), std::nullopt);
    EXPECT_EQ(exportFormatOfName("a.wav.txt"), std::nullopt);
}

struct exportCase {
    const char* label;
    exportFormat format;
    const char* file;
    uint32_t rate;
    // The format flags libsndfile reports after reading, container and sample width joined.
    int expectedFormat;
    uint32_t expectedRate; // 0: the sound's own
    bool lossy = false;
};

void PrintTo(const exportCase& c, std::ostream* os) {
    *os << c.label;
}

class soundExportTest : public soundFilesTest, public ::testing::WithParamInterface<exportCase> {};

TEST_P(soundExportTest, writesTheSoundTheLibraryReadsBack) {
    const exportCase& c = GetParam();
    // Half a second of sound, rounded down: 11025 Hz gives 5512 samples.
    const uint32_t count = c.rate / 2;
    std::vector<int16_t> tone = toneOf(c.rate, count, 440, 20000);
    const std::string rendered = writeOriginal("rendered.wav", c.rate, tone);
    const std::string target = path(c.file);
    // An old file in the target's place is replaced.
    writeFile(c.file, {'o', 'l', 'd'});
    exportChoice choice;
    choice.format = c.format;
    choice.sampleRate = c.rate;
    result<void> exported = exportRenderedSound(rendered, target, choice);
    ASSERT_TRUE(exported) << exported.error().message;

    readBack back;
    ASSERT_TRUE(readWithLibrary(target, back));
    const uint32_t rate = c.expectedRate ? c.expectedRate : c.rate;
    EXPECT_EQ(back.info.format, c.expectedFormat);
    EXPECT_EQ(back.info.channels, 1);
    EXPECT_EQ(uint32_t(back.info.samplerate), rate);
    // A changed rate changes the number of frames in proportion: 11025 at 22050 Hz become 24000 at
    // 48000 Hz. One frame is allowed for rounding.
    EXPECT_NEAR(double(back.info.frames), double(count) * rate / c.rate, 1.0);
    // Without loss each sample must come back exactly, also from 24 bits, which hold any 16-bit
    // value; readWithLibrary has already scaled them back by 32768.
    if (!c.lossy) {
        ASSERT_EQ(back.samples.size(), tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
            ASSERT_EQ(back.samples[i], float(tone[i])) << "at " << i;
    } else {
        float peak = 0;
        for (float v : back.samples)
            peak = std::max(peak, std::fabs(v));
        // The peak may be 10 percent off, 2000 of 20000, which still catches a sound written at
        // the wrong scale.
        EXPECT_NEAR(peak, 20000.0f, 20000.0f * 0.1f);
        EXPECT_NEAR(peakFrequency(back.samples, rate), 440.0, 10.0);
    }
    EXPECT_TRUE(temporariesIn(folder).empty());
}

// Opus has two rows because the codec does not take 22050 Hz: that sound must come out at 48000,
// while 48000 stays as it is.
INSTANTIATE_TEST_SUITE_P(
    kinds, soundExportTest,
    ::testing::Values(
        exportCase{"wav16", exportFormat::wav16, "out.wav", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
        exportCase{"wav24", exportFormat::wav24, "out24.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        exportCase{"flac", exportFormat::flac, "out.flac", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
        exportCase{"flac24", exportFormat::flac24, "out24.flac", 11025, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0},
        exportCase{"oggVorbis", exportFormat::oggVorbis, "out.ogg", 22050, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                   0, true},
        exportCase{"opus48000", exportFormat::opus, "out.opus", 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS, 0,
                   true},
        exportCase{"opusResampled", exportFormat::opus, "out22.opus", 22050, SF_FORMAT_OGG | SF_FORMAT_OPUS,
                   48000, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(soundFilesTest, aFailedExportLeavesTheOldFile) {
    const std::string rendered = writeOriginal("rendered.wav", 22050, toneOf(22050, 1000));
    writeFile("old.flac", {'o', 'l', 'd'});
    exportChoice choice;
    choice.format = exportFormat::flac;
    // At a rate other than the sound's, nothing is written.
    choice.sampleRate = 44100;
    // The choice must name the rendered file's own rate, 22050 here; it does not ask for a
    // conversion.
    EXPECT_FALSE(exportRenderedSound(rendered, path("old.flac"), choice));
    // A rendered file that is no 16-bit mono WAV is refused.
    choice.sampleRate = 22050;
    // A hundred bytes are more than a WAV header takes, so the file is refused for what it holds
    // and not for being too short.
    writeFile("wav/notRendered.wav", std::vector<unsigned char>(100, 'x'));
    result<void> refused = exportRenderedSound(path("wav/notRendered.wav"), path("old.flac"), choice);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              formatText(textId::soundFileNotMadeBecause, {textOf(textId::badWavFileFormat)}));
    // A folder in the target's place stays.
    ASSERT_TRUE(makeSpecialFile(path("folder.flac"), "folder"));
    EXPECT_FALSE(exportRenderedSound(rendered, path("folder.flac"), choice));
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.flac")));
    // Checked after both refusals, so neither of them may have touched the old file.
    EXPECT_EQ(readFile(path("old.flac")), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_TRUE(temporariesIn(folder).empty());
}

TEST_F(soundFilesTest, qualityChangesTheLossyFilesSize) {
    // Noise, which no encoder makes small at a high quality.
    std::mt19937 random(7);
    std::vector<int16_t> noise(48000);
    // The remainder lies in 0 to 20000 and becomes -10000 to 10000. It is made an int before the
    // subtraction, since an unsigned value would wrap around below zero. The fixed seed gives the
    // same noise on each run.
    for (int16_t& v : noise)
        v = int16_t(int(random() % 20001) - 10000);
    const std::string rendered = writeOriginal("rendered.wav", 48000, noise);
    for (exportFormat format : {exportFormat::oggVorbis, exportFormat::opus}) {
        exportChoice choice;
        choice.format = format;
        choice.sampleRate = 48000;
        choice.quality = 0.0;
        // The target has no extension, so the format has to come from the choice. Both targets are
        // written again for the second format.
        ASSERT_TRUE(exportRenderedSound(rendered, path("low"), choice));
        choice.quality = 1.0;
        ASSERT_TRUE(exportRenderedSound(rendered, path("high"), choice));
        // Asks for more than double the size, so a quality setting that reached the encoder but
        // hardly mattered would fail too.
        EXPECT_LT(std::filesystem::file_size(path("low")) * 2, std::filesystem::file_size(path("high")))
            << extensionOf(format);
    }
}

} // namespace

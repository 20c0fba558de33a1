// The sources that bring sound from outside the synthesis: a WAV file, noise, the microphone.

#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectWavFile.h"
#include "engine/childProcess.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<unsigned char> fileBytes(std::FILE* file) {
    std::rewind(file);
    std::vector<unsigned char> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

std::FILE* fileHolding(const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::tmpfile();
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    return file;
}

void put32(std::vector<unsigned char>& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t get32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint64_t littleMemory() {
    return 50000;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// ---- WAV-file source ----

class wavSourceTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // The WAV folder is a sub-folder, so that names leading out of it would find real files.
        std::filesystem::create_directories(folder / "wav" / "a");
        render.wavPath = path("wav") + "/";
        fileSound = writeWav("wav/tone.wav", fileLength, 22050);
    }

    // Distinct values, so that an offset or a mix-up shows.
    static std::vector<float> ramp(size_t count) {
        std::vector<float> s(count);
        for (size_t i = 0; i < count; ++i)
            s[i] = float(int(i * 37 % 4001) - 2000);
        return s;
    }

    std::vector<float> writeWav(const std::string& name, size_t count, uint32_t rate) {
        auto s = ramp(count);
        EXPECT_TRUE(wavFile::write(path(name), s.data(), rate, uint32_t(count)));
        return s;
    }

    static constexpr size_t fileLength = 22050; // one second
    std::vector<float> fileSound;
};

struct wavPlacement {
    const char* name;
    size_t initialCount; // samples of 100 already in the track
    int32_t startMs;
    int32_t fileStartMs;
    int32_t lengthMs;
    size_t expectedCount;
};

void PrintTo(const wavPlacement& c, std::ostream* os) {
    *os << c.name;
}

class wavPlacementTest : public wavSourceTest, public ::testing::WithParamInterface<wavPlacement> {};

TEST_P(wavPlacementTest, addsTheFileStretchAtItsStart) {
    const wavPlacement& c = GetParam();
    effectWavFile effect(uint32_t(c.lengthMs), "tone");
    effect.startMs = c.startMs;
    effect.fileStartMs = c.fileStartMs;
    sampleBuffer sound(c.initialCount, 100.0f);

    ASSERT_TRUE(effect.run(sound, render));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(render.paramsCorrected);
    ASSERT_EQ(sound.size(), c.expectedCount);

    const size_t first = size_t(c.startMs) * 22050 / 1000;
    const size_t fileFirst = size_t(c.fileStartMs) * 22050 / 1000;
    const size_t loaded = size_t(c.lengthMs) * 22050 / 1000; // the loader's count; beyond it zeros
    for (size_t i = 0; i < sound.size(); ++i) {
        float expected = i < c.initialCount ? 100.0f : 0.0f;
        // Equal rates copy the file, each sample emitted once the next one is read: the file's
        // last sample never comes out.
        if (i >= first && i - first < loaded && fileFirst + (i - first) + 1 < fileLength)
            expected += fileSound[fileFirst + (i - first)];
        ASSERT_EQ(sound[i], expected) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(placements, wavPlacementTest,
                         ::testing::Values(
                             // 22050 zeros, then the file.
                             wavPlacement{"oneSecondIntoAnEmptyTrack", 0, 1000, 0, 500, 33075},
                             // Mixed into a longer sound, which keeps its length.
                             wavPlacement{"insideALongerSound", 44100, 500, 0, 200, 44100},
                             wavPlacement{"growsAShorterSound", 10000, 0, 0, 1000, 22050},
                             wavPlacement{"fromAnOffsetIntoTheFile", 0, 0, 100, 300, 6615},
                             // The file ends after one second; the rest is silence.
                             wavPlacement{"longerThanTheFile", 0, 0, 0, 1500, 33075},
                             wavPlacement{"offsetBeyondTheFile", 0, 0, 2000, 100, 2205},
                             // 661 + 661 samples loaded into a window of 662: the last is a spare zero.
                             wavPlacement{"windowEndsRoundedApart", 0, 30, 0, 30, 1323}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(wavSourceTest, fileIsResampledToTheSampleRateSetting) {
    // At 11025 Hz the samples 0, 2, 4, ... interpolated to 22050 Hz give 0, 1, 2, 3, ...
    std::vector<float> evenRamp(11025);
    for (size_t i = 0; i < evenRamp.size(); ++i)
        evenRamp[i] = float(2 * i);
    ASSERT_TRUE(wavFile::write(path("wav/slow.wav"), evenRamp.data(), 11025, uint32_t(evenRamp.size())));

    effectWavFile effect(100, "slow");
    sampleBuffer sound;
    ASSERT_TRUE(effect.run(sound, render));
    ASSERT_EQ(sound.size(), 2205u);
    for (size_t i = 0; i < sound.size(); ++i)
        ASSERT_EQ(sound[i], float(i)) << i;
}

TEST_F(wavSourceTest, deletedFileFailsWithoutMessage) {
    std::filesystem::remove(path("wav/tone.wav"));
    effectWavFile effect(500, "tone");
    sampleBuffer sound(1000, 7.0f);
    EXPECT_FALSE(effect.run(sound, render));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(sound, sampleBuffer(1000, 7.0f));
}

// The name stored is the file's own, extension and letter case included; a name from an older
// project, stored without ".wav", still finds its file.
TEST_F(wavSourceTest, theStoredNameIsTheFileThatPlays) {
    struct stored {
        const char* name;
        const char* file; // in the WAV folder
    };
    for (stored c : {stored{"DRUM.WAV", "DRUM.WAV"}, stored{"Drum.Wav", "Drum.Wav"},
                     stored{"a.b.wav", "a.b.wav"}, stored{"drum", "drum.wav"}, stored{"a.b", "a.b.wav"}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> played = writeWav(std::string("wav/") + c.file, 2205, 22050);
        // Another sound under the stored name with ".wav" added, where that is another file.
        const std::string added = std::string(c.name) + ".wav";
        std::vector<float> other(2205, 1234.0f);
        if (added != c.file) {
            ASSERT_TRUE(wavFile::write(path("wav/") + added, other.data(), 22050, 2205));
        }
        effectWavFile effect(100, std::string(c.name));
        EXPECT_EQ(effect.fileInFolder(), c.file);
        sampleBuffer sound;
        ASSERT_TRUE(effect.run(sound, render)) << testing::PrintToString(messages.texts());
        ASSERT_EQ(sound.size(), 2205u);
        for (size_t i = 0; i + 1 < sound.size(); ++i)
            ASSERT_EQ(sound[i], played[i]) << i;
        std::filesystem::remove(path("wav/") + c.file);
        std::filesystem::remove(path("wav/") + added);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(wavSourceTest, aFifoInTheFilesPlaceFailsWithoutWaiting) {
    std::filesystem::remove(path("wav/tone.wav"));
    ASSERT_EQ(mkfifo(path("wav/tone.wav").c_str(), 0644), 0);
    std::optional<int> outcome = runInChild(
        [&] {
            effectWavFile effect(500, "tone");
            sampleBuffer sound(1000, 7.0f);
            return !effect.run(sound, render) && sound == sampleBuffer(1000, 7.0f) ? 1 : 0;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(outcome, 1);
}

TEST_F(wavSourceTest, refusedHeaderShowsTheReadersMessage) {
    writeFile("wav/broken.wav", std::vector<unsigned char>(100, 'x'));
    effectWavFile effect(500, "broken");
    sampleBuffer sound;
    EXPECT_FALSE(effect.run(sound, render));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Неверный формат WAV файла"});
    EXPECT_TRUE(sound.empty());
}

struct nameCase {
    const char* label;
    std::optional<std::string> fileName;
    const char* message;
};

void PrintTo(const nameCase& c, std::ostream* os) {
    *os << c.label;
}

class wavNameTest : public wavSourceTest, public ::testing::WithParamInterface<nameCase> {};

TEST_P(wavNameTest, refusesNamesThatLeadNowhereOrOutOfTheFolder) {
    // Files that the bad names would reach if they were followed.
    writeWav("x.wav", 100, 22050);
    writeWav("wav/a/b.wav", 100, 22050);
    writeWav("wav/.wav", 100, 22050);
    writeWav("wav/..wav", 100, 22050);
    writeWav("wav/...wav", 100, 22050);

    effectWavFile effect(100, GetParam().fileName);
    sampleBuffer sound(50, 1.0f);
    EXPECT_FALSE(effect.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, GetParam().message);
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    EXPECT_EQ(messages.shown[0].caption, textOf(textId::programTitle));
    EXPECT_EQ(sound, sampleBuffer(50, 1.0f));
}

INSTANTIATE_TEST_SUITE_P(names, wavNameTest,
                         ::testing::Values(nameCase{"absent", std::nullopt, "WAV файл не выбран!"},
                                           nameCase{"empty", "", "Недопустимое имя WAV файла!"},
                                           nameCase{"dot", ".", "Недопустимое имя WAV файла!"},
                                           nameCase{"dotDot", "..", "Недопустимое имя WAV файла!"},
                                           nameCase{"subFolder", "a/b", "Недопустимое имя WAV файла!"},
                                           nameCase{"parentFolder", "../x", "Недопустимое имя WAV файла!"}),
                         [](const auto& info) { return std::string(info.param.label); });

// windowClampTest shows which fields are corrected; here the sound is the corrected window's.
TEST_F(wavSourceTest, correctedNegativeParametersPlaceTheCorrectedStretch) {
    struct correction {
        int32_t startMs, fileStartMs, lengthMs;
        size_t expectedCount;
    };
    for (correction c : {correction{-100, 0, 100, 2205}, correction{0, -50, 100, 2205},
                         correction{0, 0, -1, 0}, correction{-1, -1, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.startMs << " " << c.fileStartMs << " " << c.lengthMs);
        effectWavFile effect(3000, "tone");
        effect.startMs = c.startMs;
        effect.fileStartMs = c.fileStartMs;
        effect.lengthMs = c.lengthMs;
        sampleBuffer sound;
        ASSERT_TRUE(effect.run(sound, render));
        ASSERT_EQ(sound.size(), c.expectedCount);
        for (size_t i = 0; i < sound.size(); ++i)
            ASSERT_EQ(sound[i], fileSound[i]) << i;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(wavSourceTest, bufferThatCannotGrowReportsOutOfMemory) {
    // Enough for the loaded 16-bit samples, not for the float buffer.
    render.memory = littleMemory;
    effectWavFile effect(1000, "tone");
    sampleBuffer sound(10, 3.0f);
    EXPECT_FALSE(effect.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(startsWith(messages.shown[0].text, "Недостаточно памяти!")) << messages.shown[0].text;
    EXPECT_EQ(sound, sampleBuffer(10, 3.0f));
}

TEST(wavSourceEffectTest, constructorDefaults) {
    effectWavFile unnamed(0);
    EXPECT_EQ(unnamed.typeCode, 6);
    EXPECT_TRUE(unnamed.isSource);
    EXPECT_TRUE(unnamed.enabled);
    EXPECT_EQ(unnamed.lengthMs, 3000);
    EXPECT_EQ(unnamed.startMs, 0);
    EXPECT_EQ(unnamed.fileStartMs, 0);
    EXPECT_FALSE(unnamed.fileName.has_value());
    EXPECT_STREQ(unnamed.displayName(), "WAV файл");

    effectWavFile named(1234, "звук");
    EXPECT_EQ(named.lengthMs, 1234);
    EXPECT_EQ(named.fileName, "звук");
}

TEST(wavSourceEffectTest, payloadStoresTheNameInUtf16WithItsZero) {
    effectWavFile effect(1500, "звук1");
    effect.startMs = 20;
    effect.fileStartMs = 30;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(effect.save(file));
    auto bytes = fileBytes(file);

    ASSERT_EQ(bytes.size(), 16u + 2 * 6);
    EXPECT_EQ(get32(bytes, 0), 20u);
    EXPECT_EQ(get32(bytes, 4), 30u);
    EXPECT_EQ(get32(bytes, 8), 1500u);
    EXPECT_EQ(get32(bytes, 12), 6u);
    EXPECT_EQ(bytes[16], 0x37); // 'з' is U+0437
    EXPECT_EQ(bytes[17], 0x04);
    EXPECT_EQ(bytes[24], '1');
    EXPECT_EQ(bytes[26], 0);
    EXPECT_EQ(bytes[27], 0);

    std::rewind(file);
    effectWavFile loaded(0);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.startMs, 20);
    EXPECT_EQ(loaded.fileStartMs, 30);
    EXPECT_EQ(loaded.lengthMs, 1500);
    EXPECT_EQ(loaded.fileName, "звук1");
    std::fclose(file);
}

TEST(wavSourceEffectTest, saveWithoutNameFailsAfterTheNumbers) {
    effectWavFile effect(1500);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(effect.save(file));
    EXPECT_EQ(fileBytes(file).size(), 12u);
    std::fclose(file);
}

std::vector<unsigned char> wavPayload(uint32_t units, const std::u16string& name) {
    std::vector<unsigned char> bytes;
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 1000);
    put32(bytes, units);
    for (char16_t c : name) {
        bytes.push_back(static_cast<unsigned char>(c));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

TEST(wavSourceEffectTest, nameWithoutItsZeroStillLoadsTerminated) {
    std::FILE* file = fileHolding(wavPayload(3, u"abc"));
    ASSERT_NE(file, nullptr);
    effectWavFile loaded(0);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.fileName, "abc");
    std::fclose(file);
}

TEST(wavSourceEffectTest, nameLengthBeyondAFileNameOrTheFileFailsToLoad) {
    struct badLength {
        uint32_t units;
        std::u16string stored;
    };
    for (const badLength& c :
         {badLength{257, std::u16string(257, u'a')}, badLength{10, u"abc"}, badLength{0xFFFFFFFFu, u"abc"},
          // 256 units without a zero: saved again it would need 257.
          badLength{256, std::u16string(256, u'a')}}) {
        SCOPED_TRACE(c.units);
        std::FILE* file = fileHolding(wavPayload(c.units, c.stored));
        ASSERT_NE(file, nullptr);
        effectWavFile loaded(0);
        EXPECT_FALSE(loaded.load(file));
        std::fclose(file);
    }
}

TEST(wavSourceEffectTest, longestNameLoads) {
    std::u16string name(255, u'n');
    name.push_back(u'\0');
    std::FILE* file = fileHolding(wavPayload(256, name));
    ASSERT_NE(file, nullptr);
    effectWavFile loaded(0);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.fileName, std::string(255, 'n'));
    std::fclose(file);
}

// Whatever name loads is saved so that it loads again as the same name; a name that could not is
// neither loaded nor saved.
TEST(wavSourceEffectTest, everyNameThatLoadsSavesAsOneThatLoadsAgain) {
    std::u16string cutAt100(256, u'c');
    cutAt100[100] = u'\0';
    std::u16string pairAtTheEnd(253, u'p');
    pairAtTheEnd += u"\xD83D\xDE00"; // one character in two units
    pairAtTheEnd.push_back(u'\0');
    std::u16string loneSurrogate(255, u'l');
    loneSurrogate[254] = u'\xD800';
    for (const std::u16string& stored : {std::u16string(255, u'n'), cutAt100, pairAtTheEnd, loneSurrogate}) {
        std::FILE* file = fileHolding(wavPayload(uint32_t(stored.size()), stored));
        ASSERT_NE(file, nullptr);
        effectWavFile loaded(0);
        ASSERT_TRUE(loaded.load(file));
        std::fclose(file);

        std::FILE* saved = std::tmpfile();
        ASSERT_NE(saved, nullptr);
        ASSERT_TRUE(loaded.save(saved));
        std::rewind(saved);
        effectWavFile again(0);
        EXPECT_TRUE(again.load(saved)) << loaded.fileName->size() << " bytes";
        EXPECT_EQ(again.fileName, loaded.fileName);
        std::fclose(saved);
    }

    effectWavFile tooLong(100, std::string(256, 'a'));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(tooLong.save(file));
    std::fclose(file);
}

// ---- Noise source ----

class noiseSourceTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        render.noiseFile = path("noise.pcm"); // missing until a test writes it
    }

    void writeNoise(const std::vector<int16_t>& samples) {
        std::vector<unsigned char> bytes;
        for (int16_t v : samples) {
            bytes.push_back(static_cast<unsigned char>(uint16_t(v)));
            bytes.push_back(static_cast<unsigned char>(uint16_t(v) >> 8));
        }
        writeFile("noise.pcm", bytes);
    }

    // Distinct values over the whole 16-bit range.
    static std::vector<int16_t> knownNoise(size_t count) {
        std::vector<int16_t> s(count);
        for (size_t i = 0; i < count; ++i)
            s[i] = static_cast<int16_t>(uint16_t(i * 7919 + 12345));
        return s;
    }

    static void expectScaled(float actual, double base, int16_t sample, int32_t strength, size_t at) {
        double expected = base + double(sample) * strength / 100.0;
        ASSERT_NEAR(actual, expected, 1e-6 * std::abs(expected) + 1e-3) << "at " << at;
    }
};

TEST_F(noiseSourceTest, missingFileWarnsOnceAndAddsBoundedNoise) {
    effectNoise first(1000);
    sampleBuffer sound(22050, 1000.0f);
    ASSERT_TRUE(first.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Can't open noise.pcm!");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::warning);
    EXPECT_EQ(messages.shown[0].caption, textOf(textId::programTitle));
    EXPECT_TRUE(render.noise.warningShown);

    // Strength 50 of (r - 16383) * 65536 / 32767, r from 0 to 32767.
    float lowest = 1e9f, highest = -1e9f;
    for (size_t i = 0; i < sound.size(); ++i) {
        float delta = sound[i] - 1000.0f;
        ASSERT_GE(delta, -16383.5f) << i;
        ASSERT_LE(delta, 16384.5f) << i;
        lowest = std::min(lowest, delta);
        highest = std::max(highest, delta);
    }
    EXPECT_LT(lowest, -15000.0f);
    EXPECT_GT(highest, 15000.0f);

    effectNoise second(100);
    sampleBuffer more;
    ASSERT_TRUE(second.run(more, render));
    EXPECT_EQ(more.size(), 2205u);
    EXPECT_EQ(messages.shown.size(), 1u) << "the warning comes once per run";
}

TEST_F(noiseSourceTest, pseudoRandomValuesSpreadEvenlyOverTheSixteenBitRange) {
    render.noise.warningShown = true;
    effectNoise noise(1000);
    noise.strength = 100;
    sampleBuffer sound;
    ASSERT_TRUE(noise.run(sound, render));
    ASSERT_EQ(sound.size(), 22050u);
    EXPECT_TRUE(messages.shown.empty());
    // (r - 16383) * 65536 / 32767 for r from 0 to 32767 covers -32767 to 32769 evenly.
    double sum = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (size_t i = 0; i < sound.size(); ++i) {
        ASSERT_GE(sound[i], -32767.0f) << i;
        ASSERT_LE(sound[i], 32769.0f) << i;
        sum += sound[i];
        lowest = std::min(lowest, sound[i]);
        highest = std::max(highest, sound[i]);
    }
    EXPECT_LT(lowest, -32000.0f);
    EXPECT_GT(highest, 32000.0f);
    EXPECT_LT(std::fabs(sum / double(sound.size())), 1000.0);
}

class noiseStrengthTest : public noiseSourceTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(noiseStrengthTest, fileSamplesAreScaledByStrengthPercent) {
    // 5000 samples in the file and 8820 asked for: the failed reads repeat the last sample.
    auto file = knownNoise(5000);
    writeNoise(file);
    effectNoise noise(400);
    noise.strength = GetParam();
    sampleBuffer sound;
    ASSERT_TRUE(noise.run(sound, render));
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(sound.size(), 8820u);
    for (size_t i = 0; i < sound.size(); ++i)
        expectScaled(sound[i], 0.0, file[std::min<size_t>(i, file.size() - 1)], GetParam(), i);
    EXPECT_EQ(render.noise.samplesRead, 8820u);
}

INSTANTIATE_TEST_SUITE_P(strengths, noiseStrengthTest, ::testing::Values(100, 50, 37, 0, 200, -40));

TEST_F(noiseSourceTest, noiseCutsALongerSoundAtItsEnd) {
    auto file = knownNoise(100000);
    writeNoise(file);
    effectNoise noise(200);
    noise.startMs = 100;
    noise.strength = 100;
    sampleBuffer sound(44100, 100.0f);
    ASSERT_TRUE(noise.run(sound, render));
    ASSERT_EQ(sound.size(), 6615u);
    for (size_t i = 0; i < 2205; ++i)
        ASSERT_EQ(sound[i], 100.0f) << i;
    for (size_t i = 2205; i < sound.size(); ++i)
        expectScaled(sound[i], 100.0, file[i - 2205], 100, i);
}

TEST_F(noiseSourceTest, noiseOnAnEmptyTrackStartsAfterSilence) {
    auto file = knownNoise(10000);
    writeNoise(file);
    effectNoise noise(100);
    noise.startMs = 1000;
    sampleBuffer sound;
    ASSERT_TRUE(noise.run(sound, render));
    ASSERT_EQ(sound.size(), 22050u + 2205u);
    for (size_t i = 0; i < 22050; ++i)
        ASSERT_EQ(sound[i], 0.0f) << i;
    for (size_t i = 22050; i < sound.size(); ++i)
        expectScaled(sound[i], 0.0, file[i - 22050], 50, i);
}

TEST_F(noiseSourceTest, everyRunReadsTheFileFromItsStart) {
    auto file = knownNoise(10000);
    writeNoise(file);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        effectNoise noise(100);
        noise.strength = 100;
        sampleBuffer sound;
        ASSERT_TRUE(noise.run(sound, render));
        for (size_t i = 0; i < sound.size(); ++i)
            expectScaled(sound[i], 0.0, file[i], 100, i);
    }
    EXPECT_EQ(render.noise.samplesRead, 2 * 2205u);
}

TEST_F(noiseSourceTest, sample441001IsFollowedByTheFirstAgain) {
    auto file = knownNoise(441005);
    writeNoise(file);
    effectNoise noise(20001); // 441022 samples
    noise.strength = 100;
    sampleBuffer sound;
    ASSERT_TRUE(noise.run(sound, render));
    ASSERT_EQ(sound.size(), 441022u);
    for (size_t i = 0; i <= 441000; ++i)
        expectScaled(sound[i], 0.0, file[i], 100, i);
    for (size_t i = 441001; i < sound.size(); ++i)
        expectScaled(sound[i], 0.0, file[i - 441001], 100, i);
    EXPECT_EQ(render.noise.samplesRead, 21u);
}

TEST_F(noiseSourceTest, rewindCountsSamplesAcrossRuns) {
    writeNoise({11, 22, 33});
    effectNoise longRun(20000); // 441000 samples: 11, 22, 33, then 33 repeated
    longRun.strength = 100;
    sampleBuffer sound;
    ASSERT_TRUE(longRun.run(sound, render));
    ASSERT_EQ(sound.size(), 441000u);
    EXPECT_EQ(sound[0], 11.0f);
    EXPECT_EQ(sound[2], 33.0f);
    EXPECT_EQ(sound[440999], 33.0f);
    EXPECT_EQ(render.noise.samplesRead, 441000u);

    // The next run opens the file afresh; its first sample is the 441001st, after which the file
    // is rewound, so the first sample comes twice.
    effectNoise next(1);
    next.strength = 100;
    sampleBuffer more;
    ASSERT_TRUE(next.run(more, render));
    ASSERT_EQ(more.size(), 22u);
    std::vector<float> expected(22, 33.0f);
    expected[0] = 11.0f;
    expected[1] = 11.0f;
    expected[2] = 22.0f;
    EXPECT_EQ(more, expected);
    EXPECT_EQ(render.noise.samplesRead, 21u);
}

TEST_F(noiseSourceTest, aFifoAsTheNoiseFileIsTakenAsMissingWithoutWaiting) {
    ASSERT_EQ(mkfifo(render.noiseFile.c_str(), 0644), 0);
    std::optional<int> outcome = runInChild(
        [&] {
            effectNoise noise(100);
            sampleBuffer sound;
            bool warned = noise.run(sound, render) && sound.size() == 2205 &&
                          messages.texts() == std::vector<std::string>{"Can't open noise.pcm!"};
            return warned ? 1 : 0;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(outcome, 1);
}

TEST_F(noiseSourceTest, emptyNoiseFileAddsSilence) {
    // The file opens, so there is no warning, but no read succeeds: the value stays 0.
    writeNoise({});
    effectNoise noise(100);
    noise.strength = 100;
    sampleBuffer sound(5000, 9.0f);
    ASSERT_TRUE(noise.run(sound, render));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(sound, sampleBuffer(2205, 9.0f));
}

// windowClampTest shows which fields are corrected; here the noise fills the corrected window.
TEST_F(noiseSourceTest, correctedNegativeWindowGivesTheCorrectedNoise) {
    writeNoise(knownNoise(5000));
    effectNoise noise(100);
    noise.startMs = -100;
    sampleBuffer sound;
    ASSERT_TRUE(noise.run(sound, render));
    EXPECT_EQ(sound.size(), 2205u);

    noise.lengthMs = -1;
    sound.assign(100, 5.0f);
    ASSERT_TRUE(noise.run(sound, render));
    EXPECT_TRUE(sound.empty()) << "the sound ends with the noise";
}

TEST_F(noiseSourceTest, bufferThatCannotGrowReportsOutOfMemory) {
    writeNoise(knownNoise(100));
    render.memory = littleMemory;
    effectNoise noise(1000);
    sampleBuffer sound(10, 3.0f);
    EXPECT_FALSE(noise.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(startsWith(messages.shown[0].text, "Недостаточно памяти!")) << messages.shown[0].text;
    EXPECT_EQ(sound, sampleBuffer(10, 3.0f));
    EXPECT_EQ(render.noise.samplesRead, 0u);
}

TEST(noiseEffectTest, constructorDefaults) {
    effectNoise noise(0);
    EXPECT_EQ(noise.typeCode, 4);
    EXPECT_TRUE(noise.isSource);
    EXPECT_TRUE(noise.enabled);
    EXPECT_EQ(noise.lengthMs, 3000);
    EXPECT_EQ(noise.strength, 50);
    EXPECT_EQ(noise.startMs, 0);
    EXPECT_STREQ(noise.displayName(), "Зашумление");
}

TEST(noiseEffectTest, payloadIsStartLengthStrength) {
    effectNoise noise(700);
    noise.startMs = 40;
    noise.strength = 65;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(noise.save(file));
    auto bytes = fileBytes(file);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(get32(bytes, 0), 40u);
    EXPECT_EQ(get32(bytes, 4), 700u);
    EXPECT_EQ(get32(bytes, 8), 65u);

    std::rewind(file);
    effectNoise loaded(0);
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.startMs, 40);
    EXPECT_EQ(loaded.lengthMs, 700);
    EXPECT_EQ(loaded.strength, 65);
    std::fclose(file);

    std::FILE* cut = fileHolding({bytes.begin(), bytes.begin() + 11});
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(effectNoise(0).load(cut));
    std::fclose(cut);
}

// ---- Recording ----

class recordSourceTest : public engineTest {};

// A rendering without any microphone (the command-line renderer) names the real cause.
TEST_F(recordSourceTest, withoutCaptureDeviceFailsWithBothMessages) {
    effectRecord record(0);
    record.startMs = -10; // the recording corrects nothing
    sampleBuffer sound(100, 2.0f);
    EXPECT_FALSE(record.run(sound, render));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Устройство записи звука не найдено");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::information);
    EXPECT_EQ(messages.shown[1].text, "error starting recorder");
    EXPECT_EQ(messages.shown[1].icon, messageIcon::error);
    EXPECT_EQ(messages.shown[1].caption, textOf(textId::programTitle));
    EXPECT_EQ(sound, sampleBuffer(100, 2.0f));
    EXPECT_FALSE(render.paramsCorrected);
    EXPECT_EQ(record.startMs, -10);
}

TEST(recordEffectTest, defaultsAndPayload) {
    effectRecord record(0);
    EXPECT_EQ(record.typeCode, 7);
    EXPECT_TRUE(record.isSource);
    EXPECT_EQ(record.lengthMs, 5000);
    EXPECT_EQ(record.startMs, 0);
    EXPECT_STREQ(record.displayName(), "Звукозапись");

    record.startMs = 1000;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(record.save(file));
    auto bytes = fileBytes(file);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(get32(bytes, 0), 1000u);
    EXPECT_EQ(get32(bytes, 4), 5000u);
    std::rewind(file);
    effectRecord loaded(0);
    loaded.lengthMs = 1;
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.startMs, 1000);
    EXPECT_EQ(loaded.lengthMs, 5000);
    std::fclose(file);
}

} // namespace

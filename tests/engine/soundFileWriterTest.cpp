// Rendering knows the file it makes only through its writer: any writer gets the whole sound, each
// sample at the scale of the finished file, and a writer's failure is the message the user reads.

#include "engine/soundFileWriter.h"
#include "effects/effectGenerate.h"
#include "effects/effectReverse.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class writerStep { none, begin, write, finish };

// Keeps the samples as floats, as a writer of a format without 16-bit rounding would, and fails
// at the step it is told to.
class recordingWriter final : public soundFileWriter {
public:
    explicit recordingWriter(writerStep failAt = writerStep::none) : failAt(failAt) {}

    result<void> begin(const std::string& path, uint32_t rate, uint64_t count) override {
        ++begins;
        begunPath = path;
        begunRate = rate;
        samples.assign(size_t(count), std::nanf(""));
        if (failAt == writerStep::begin)
            return failure{"begin refused", 28};
        return success();
    }
    result<void> write(uint64_t first, float* block, size_t n, double scale) override {
        std::lock_guard<std::mutex> guard(lock);
        ++writes;
        for (size_t i = 0; i < n; ++i)
            samples.at(size_t(first + i)) = static_cast<float>(double(block[i]) * scale);
        if (failAt == writerStep::write)
            return failure{"write refused"};
        return success();
    }
    result<void> finish() override {
        ++finishes;
        if (failAt == writerStep::finish)
            return failure{"finish refused"};
        return success();
    }

    writerStep failAt;
    std::mutex lock;
    std::vector<float> samples;
    std::string begunPath;
    uint32_t begunRate = 0;
    int begins = 0, writes = 0, finishes = 0;
};

int16_t stored(float value) {
    return static_cast<int16_t>(std::clamp(std::trunc(double(value)), -32768.0, 32767.0));
}

struct projectCase {
    const char* name;
    bool whole; // a reverse keeps the sound from streaming
    int tracks; // one half-scale tone, or two full-scale ones too loud and scaled down
    int32_t lengthMs;
};

const projectCase projectCases[] = {
    {"streamed", false, 1, 3000},
    {"streamed, scaled down", false, 2, 3000},
    {"whole", true, 1, 3000},
    {"whole, scaled down", true, 2, 3000},
};

class soundFileWriterTest : public engineTest {
protected:
    void makeProject(const projectCase& c) {
        project.name = "звук";
        for (int t = 0; t < c.tracks; ++t) {
            auto& track = *project.tracks.emplace_back(newTrack());
            auto tone = std::make_unique<effectGenerate>(c.lengthMs);
            tone->frequencyHz = 440 + 110 * t;
            tone->strength = c.tracks > 1 ? 100 : 50;
            track.effects.push_back(std::move(tone));
            if (c.whole)
                track.effects.push_back(std::make_unique<effectReverse>(c.lengthMs));
        }
    }

    std::vector<int16_t> wavSamples(const std::string& file) const { return wavSamplesOf(file); }

    soundProject project;
};

TEST_F(soundFileWriterTest, anyWriterGetsEverySampleAtTheScaleOfTheWavFile) {
    for (const projectCase& c : projectCases) {
        SCOPED_TRACE(c.name);
        destroyProject(project);
        makeProject(c);
        const std::string wav = path("звук.wav");
        ASSERT_EQ(renderProject(project, wav, render), renderOutcome::written);
        const std::vector<int16_t> written = wavSamples(wav);

        recordingWriter writer;
        ASSERT_EQ(renderProject(project, path("other.snd"), render, writer), renderOutcome::written);
        EXPECT_EQ(writer.begins, 1);
        EXPECT_EQ(writer.finishes, 1);
        EXPECT_EQ(writer.begunPath, path("other.snd"));
        EXPECT_EQ(writer.begunRate, render.sampleRate);
        ASSERT_EQ(writer.samples.size(), written.size());
        ASSERT_FALSE(written.empty());
        std::vector<int16_t> recorded;
        for (float s : writer.samples)
            recorded.push_back(stored(s));
        EXPECT_EQ(recorded, written);
        // The loud mixes reach the writer scaled to the peak rendering allows.
        const float peak =
            std::abs(*std::max_element(writer.samples.begin(), writer.samples.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, 32500.0f);
        EXPECT_EQ(peak > 32000.0f, c.tracks > 1) << peak;
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(soundFileWriterTest, aFailingWriterIsReportedInItsOwnWordsAndNothingElseFollows) {
    struct failureCase {
        writerStep failAt;
        const char* message;
    };
    const failureCase failures[] = {
        {writerStep::begin, "begin refused"},
        {writerStep::write, "write refused"},
        {writerStep::finish, "finish refused"},
    };
    for (const projectCase& c : projectCases) {
        for (const failureCase& f : failures) {
            SCOPED_TRACE(std::string(c.name) + ", " + f.message);
            destroyProject(project);
            makeProject(c);
            messages.shown.clear();
            recordingWriter writer(f.failAt);

            EXPECT_EQ(renderProject(project, path("failed.snd"), render, writer), renderOutcome::writeFailed);

            EXPECT_EQ(messages.texts(), std::vector<std::string>{f.message});
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
            EXPECT_TRUE(project.wavStale);
            // A step that failed is the last one asked for.
            EXPECT_EQ(writer.writes > 0, f.failAt != writerStep::begin);
            EXPECT_EQ(writer.finishes, f.failAt == writerStep::finish ? 1 : 0);
            EXPECT_FALSE(std::filesystem::exists(path("failed.snd")));
        }
    }
}

// The WAV writer's own refusals: what its header cannot hold, blocks outside the sound, and a
// file given up before its end, which leaves the old one and no temporary.
TEST_F(soundFileWriterTest, theWavWriterRefusesWhatItCannotWriteAndKeepsTheOldFile) {
    const std::string wav = path("kept.wav");
    std::vector<float> old(1000, 1234.0f);
    ASSERT_TRUE(wavFile::write(wav, old.data(), 22050, uint32_t(old.size())));
    const std::vector<unsigned char> before = readFile(wav);
    const std::string notMade = "Ошибка при создании звукового файла";

    {
        wavWriter16 writer;
        const result<void> begun = writer.begin(wav, 22050, uint64_t(UINT32_MAX) + 1);
        ASSERT_FALSE(begun.ok());
        EXPECT_EQ(begun.error().message, notMade);
    }
    {
        wavWriter16 writer;
        std::vector<float> block(10, 1.0f);
        EXPECT_FALSE(writer.write(0, block.data(), block.size(), 1.0).ok()) << "not begun";
        EXPECT_FALSE(writer.finish().ok()) << "not begun";
        ASSERT_TRUE(writer.begin(wav, 22050, 15).ok());
        const result<void> past = writer.write(10, block.data(), block.size(), 1.0);
        ASSERT_FALSE(past.ok());
        EXPECT_EQ(past.error().message, notMade);
        EXPECT_TRUE(writer.write(5, block.data(), block.size(), 1.0).ok());
        // Given up without finish.
    }
    EXPECT_EQ(readFile(wav), before);
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});

    {
        wavWriter16 writer;
        EXPECT_FALSE(writer.begin(path("missing/x.wav"), 22050, 1).ok()) << "no folder";
    }
}

} // namespace

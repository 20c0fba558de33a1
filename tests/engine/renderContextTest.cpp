#include "engine/renderServices.h"
#include "engine/rendering.h"
#include "engine/sampleBuffer.h"
#include "engine/soundProject.h"
#include "shell/appSettings.h"
#include "testSupport.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

uint64_t freeBytes = 0;
uint64_t fixedFreeMemory() {
    return freeBytes;
}

class renderServicesTest : public engineTest {};

struct clampCase {
    int32_t first;
    int32_t second;
    int32_t firstAfter;
    int32_t secondAfter;
    bool corrected;
};

TEST_F(renderServicesTest, clampSetsNegativeParametersToZeroAndNotesIt) {
    const std::vector<clampCase> cases = {
        {-5, 300, 0, 300, true},   {0, 300, 0, 300, false},         {300, -1, 300, 0, true},
        {INT_MIN, -1, 0, 0, true}, {INT_MAX, 0, INT_MAX, 0, false},
    };
    for (const clampCase& c : cases) {
        paramsCorrected = false;
        int32_t first = c.first, second = c.second;
        clampNonNegative(first, second);
        EXPECT_EQ(first, c.firstAfter) << c.first << ", " << c.second;
        EXPECT_EQ(second, c.secondAfter) << c.first << ", " << c.second;
        EXPECT_EQ(paramsCorrected, c.corrected) << c.first << ", " << c.second;
    }
}

TEST_F(renderServicesTest, everyEffectShowsItsNameWhenItStarts) {
    // Repeats of count 0 report nothing; the rest report before any failure of their own.
    const std::vector<std::pair<uint8_t, const char*>> effects = {
        {typeGenerate, "Генератор"}, {typeAmplify, "Усиление"},   {typeAcceleration, "Ускорение"},
        {typeRepeat, "Повтор"},      {typeNoise, "Зашумление"},   {typeReverse, "Разворот"},
        {typeWavFile, "WAV файл"},   {typeRecord, "Звукозапись"}, {typeEqualizer, "Эквалайзер"},
    };
    host.openProgress();
    renderTrackIndex = 1;
    for (const auto& [type, name] : effects) {
        host.progressText.clear();
        auto effect = createEffect(type, 100);
        sampleBuffer sound(2048, 1.0f);
        effect->process(sound);
        EXPECT_EQ(host.progressText,
                  std::string("Выполняется расчет звука...\nДорожка: 002\nЭффект: ") + name)
            << int(type);
    }
}

TEST_F(renderServicesTest, clampNeverClearsAnEarlierCorrection) {
    paramsCorrected = true;
    int32_t first = 10, second = 20;
    clampNonNegative(first, second);
    EXPECT_TRUE(paramsCorrected);
}

TEST_F(renderServicesTest, progressTextNamesTrackAndEffect) {
    host.openProgress();
    renderTrackIndex = 0;
    reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор");
    renderTrackIndex = 122;
    reportProgress("Эквалайзер");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 123\nЭффект: Эквалайзер");
}

TEST_F(renderServicesTest, progressIsSilentOutsideARendering) {
    host.progressText = "before";
    host.openProgress();
    renderTrackIndex = -1;
    reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "before");

    host.closeProgress();
    renderTrackIndex = 1;
    reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "before");
}

// Keeps every progress text, not only the last.
class progressLog : public headlessRenderHost {
public:
    void setProgressText(const std::string& text) override {
        headlessRenderHost::setProgressText(text);
        texts.push_back(text);
    }
    std::vector<std::string> texts;
};

TEST_F(renderServicesTest, progressShowsTheTrackPositionNotItsNumber) {
    progressLog log;
    setRenderHost(&log);
    soundProject project;
    newProject(project);
    project.name = "две дорожки";
    project.tracks.push_back(std::make_unique<soundTrack>());
    project.tracks[0]->number = 7;
    project.tracks[1]->number = 42;
    project.tracks[1]->effects.push_back(createEffect(typeGenerate, 100));
    project.tracks[1]->effects.push_back(createEffect(typeReverse, 50));

    ASSERT_EQ(renderProject(project, projectWavPath(project)), renderOutcome::written);
    EXPECT_EQ(log.texts, (std::vector<std::string>{
                             "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор",
                             "Выполняется расчет звука...\nДорожка: 002\nЭффект: Генератор",
                             "Выполняется расчет звука...\nДорожка: 002\nЭффект: Разворот",
                         }));
}

struct memoryTextCase {
    uint64_t available;
    const char* shown;
};

TEST_F(renderServicesTest, outOfMemoryShowsFreeMegabytesAndKilobytes) {
    const std::vector<memoryTextCase> cases = {
        {3670016, "3,512"},  {0, "0,000"}, {1023, "0,000"}, {1048576 + 5 * 1024 + 1000, "1,005"},
        {1048575, "0,1023"},
    };
    setMemoryProbe(fixedFreeMemory);
    for (const memoryTextCase& c : cases) {
        messages.shown.clear();
        freeBytes = c.available;
        EXPECT_FALSE(reportOutOfMemory());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, std::string("Недостаточно памяти!\nОсвободите память, уменьшите "
                                                      "длину или качество звука.\n(Свободно ") +
                                              c.shown + " Мб)");
        EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
        EXPECT_EQ(messages.shown[0].caption, "Velmo Sound Tool");
        EXPECT_EQ(messages.shown[0].buttons, messageButtons::ok);
    }
}

TEST_F(renderServicesTest, wavFileLiesInTheWavFolderUnderTheProjectName) {
    soundProject project;
    project.name = "Гудок";
    EXPECT_EQ(projectWavPath(project), path("Гудок.wav"));
}

class markChangedTest : public renderServicesTest {
protected:
    void SetUp() override {
        renderServicesTest::SetUp();
        project.name = "звук";
        wav = projectWavPath(project);
        writeFile("звук.wav", {1, 2, 3});
    }

    soundProject project;
    std::string wav;
};

TEST_F(markChangedTest, aValidWavFileIsDeletedOnce) {
    project.wavStale = false;
    markChanged(project);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_FALSE(std::filesystem::exists(wav));

    // A file that appears later belongs to no valid rendering of this project and is left alone.
    writeFile("звук.wav", {4});
    markChanged(project);
    EXPECT_TRUE(std::filesystem::exists(wav));
    EXPECT_TRUE(project.wavStale);
}

TEST_F(markChangedTest, aStaleProjectIsOnlyMarkedModified) {
    ASSERT_TRUE(project.wavStale);
    markChanged(project);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_EQ(readFile(wav), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(markChangedTest, aMissingWavFileIsNoError) {
    std::filesystem::remove(wav);
    project.wavStale = false;
    markChanged(project);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderServicesTest, growingKeepsTheSoundAndPadsWithZeros) {
    sampleBuffer buffer = {1.5f, -2.0f};
    ASSERT_TRUE(growBuffer(buffer, 5));
    EXPECT_EQ(buffer, (sampleBuffer{1.5f, -2.0f, 0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(growBuffer(buffer, 3));
    EXPECT_EQ(buffer.size(), 5u);
}

TEST_F(renderServicesTest, growingBeyondFreeMemoryFailsAndKeepsTheBuffer) {
    setMemoryProbe(fixedFreeMemory);
    sampleBuffer buffer = {1.0f, 2.0f};
    freeBytes = 3 * sizeof(float);
    EXPECT_FALSE(growBuffer(buffer, 6));
    EXPECT_EQ(buffer, (sampleBuffer{1.0f, 2.0f}));
    // Only the added samples need room.
    EXPECT_TRUE(growBuffer(buffer, 5));
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderServicesTest, allocatingReplacesTheSoundByZeros) {
    sampleBuffer buffer = {7.0f, 8.0f, 9.0f};
    ASSERT_TRUE(allocateBuffer(buffer, 2));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f}));

    setMemoryProbe(fixedFreeMemory);
    freeBytes = 3 * sizeof(float);
    buffer = {7.0f};
    EXPECT_FALSE(allocateBuffer(buffer, 4));
    EXPECT_EQ(buffer, (sampleBuffer{7.0f}));
    EXPECT_TRUE(allocateBuffer(buffer, 3));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));
}

} // namespace

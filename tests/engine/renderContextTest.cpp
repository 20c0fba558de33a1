#include "engine/renderContext.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/rendering.h"
#include "engine/sampleBuffer.h"
#include "engine/soundProject.h"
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

class renderContextTest : public engineTest {};

struct clampCase {
    int32_t first;
    int32_t second;
    int32_t firstAfter;
    int32_t secondAfter;
    bool corrected;
};

TEST_F(renderContextTest, clampSetsNegativeParametersToZeroAndNotesIt) {
    const std::vector<clampCase> cases = {
        {-5, 300, 0, 300, true},   {0, 300, 0, 300, false},         {300, -1, 300, 0, true},
        {INT_MIN, -1, 0, 0, true}, {INT_MAX, 0, INT_MAX, 0, false},
    };
    for (const clampCase& c : cases) {
        render.paramsCorrected = false;
        int32_t first = c.first, second = c.second;
        render.clampNonNegative(first, second);
        EXPECT_EQ(first, c.firstAfter) << c.first << ", " << c.second;
        EXPECT_EQ(second, c.secondAfter) << c.first << ", " << c.second;
        EXPECT_EQ(render.paramsCorrected, c.corrected) << c.first << ", " << c.second;
    }
}

TEST_F(renderContextTest, clampNeverClearsAnEarlierCorrection) {
    render.paramsCorrected = true;
    int32_t first = 10, second = 20;
    render.clampNonNegative(first, second);
    EXPECT_TRUE(render.paramsCorrected);
}

TEST_F(renderContextTest, progressTextNamesTrackAndEffect) {
    host.openProgress();
    render.renderTrackIndex = 0;
    render.reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор");
    render.renderTrackIndex = 122;
    render.reportProgress("Эквалайзер");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 123\nЭффект: Эквалайзер");
}

TEST_F(renderContextTest, progressIsSilentOutsideARendering) {
    host.progressText = "before";
    host.openProgress();
    render.renderTrackIndex = -1;
    EXPECT_FALSE(render.rendering());
    render.reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "before");

    host.closeProgress();
    render.renderTrackIndex = 1;
    EXPECT_TRUE(render.rendering());
    render.reportProgress("Генератор");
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

TEST_F(renderContextTest, progressShowsTheTrackPositionNotItsNumber) {
    progressLog log;
    renderContext context(log, messages);
    context.wavPath = render.wavPath;
    soundProject project;
    newProject(project, projects);
    project.name = "две дорожки";
    project.tracks.push_back(newTrack());
    project.tracks[0]->number = 7;
    project.tracks[1]->number = 42;
    project.tracks[1]->effects.push_back(createEffect(typeGenerate, 100));
    project.tracks[1]->effects.push_back(createEffect(typeReverse, 50));

    ASSERT_EQ(renderProject(project, projectWavPath(project, projects), context), renderOutcome::written);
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

TEST_F(renderContextTest, outOfMemoryShowsFreeMegabytesAndKilobytes) {
    const std::vector<memoryTextCase> cases = {
        {3670016, "3,512"},  {0, "0,000"}, {1023, "0,000"}, {1048576 + 5 * 1024 + 1000, "1,005"},
        {1048575, "0,1023"},
    };
    render.memory = fixedFreeMemory;
    for (const memoryTextCase& c : cases) {
        messages.shown.clear();
        freeBytes = c.available;
        EXPECT_EQ(render.freeMemory(), c.available);
        EXPECT_FALSE(render.reportOutOfMemory());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, std::string("Недостаточно памяти!\nОсвободите память, уменьшите "
                                                      "длину или качество звука.\n(Свободно ") +
                                              c.shown + " Мб)");
        EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
        EXPECT_EQ(messages.shown[0].caption, "Velmo Sound Tool");
        EXPECT_EQ(messages.shown[0].buttons, messageButtons::ok);
    }
}

TEST_F(renderContextTest, wavFileLiesInTheWavFolderUnderTheProjectName) {
    soundProject project;
    project.name = "Гудок";
    EXPECT_EQ(projectWavPath(project, projects), path("Гудок.wav"));
    // The project file lies in the project folder, which may be another one.
    projects.prjPath = path("prj") + "/";
    EXPECT_EQ(projectFilePath(project, projects), path("prj/Гудок.vlm"));
    EXPECT_EQ(projectWavPath(project, projects), path("Гудок.wav"));
}

class markChangedTest : public renderContextTest {
protected:
    void SetUp() override {
        renderContextTest::SetUp();
        project.name = "звук";
        wav = projectWavPath(project, projects);
        writeFile("звук.wav", {1, 2, 3});
    }

    soundProject project;
    std::string wav;
};

TEST_F(markChangedTest, aValidWavFileIsDeletedOnce) {
    project.wavStale = false;
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_FALSE(std::filesystem::exists(wav));

    // A file that appears later belongs to no valid rendering of this project and is left alone.
    writeFile("звук.wav", {4});
    markChanged(project, projects);
    EXPECT_TRUE(std::filesystem::exists(wav));
    EXPECT_TRUE(project.wavStale);
}

TEST_F(markChangedTest, aStaleProjectIsOnlyMarkedModified) {
    ASSERT_TRUE(project.wavStale);
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_EQ(readFile(wav), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(markChangedTest, aMissingWavFileIsNoError) {
    std::filesystem::remove(wav);
    project.wavStale = false;
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderContextTest, growingKeepsTheSoundAndPadsWithZeros) {
    sampleBuffer buffer = {1.5f, -2.0f};
    ASSERT_TRUE(growBuffer(buffer, 5, systemFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{1.5f, -2.0f, 0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(render.grow(buffer, 3));
    EXPECT_EQ(buffer.size(), 5u);
}

TEST_F(renderContextTest, growingBeyondFreeMemoryFailsAndKeepsTheBuffer) {
    sampleBuffer buffer = {1.0f, 2.0f};
    freeBytes = 3 * sizeof(float);
    EXPECT_FALSE(growBuffer(buffer, 6, fixedFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{1.0f, 2.0f}));
    // Only the added samples need room.
    EXPECT_TRUE(growBuffer(buffer, 5, fixedFreeMemory));
    EXPECT_EQ(buffer.size(), 5u);
    // The context grows against its own probe.
    render.memory = fixedFreeMemory;
    EXPECT_FALSE(render.grow(buffer, 9));
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_TRUE(render.grow(buffer, 8));
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderContextTest, allocatingReplacesTheSoundByZeros) {
    sampleBuffer buffer = {7.0f, 8.0f, 9.0f};
    ASSERT_TRUE(allocateBuffer(buffer, 2, systemFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f}));

    freeBytes = 3 * sizeof(float);
    buffer = {7.0f};
    EXPECT_FALSE(allocateBuffer(buffer, 4, fixedFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{7.0f}));
    EXPECT_TRUE(allocateBuffer(buffer, 3, fixedFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));

    // The context allocates against its own probe.
    render.memory = fixedFreeMemory;
    buffer = {7.0f};
    EXPECT_FALSE(render.allocate(buffer, 4));
    EXPECT_EQ(buffer, (sampleBuffer{7.0f}));
    EXPECT_TRUE(render.allocate(buffer, 3));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));
}

} // namespace

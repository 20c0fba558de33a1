// The example projects of a new project folder: written once, never over a user's file, each one a
// project file the program opens and renders into a sound without a message.

#include "shell/exampleProjects.h"
#include "effects/effectWavFile.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

class exampleProjectsTest : public engineTest {
protected:
    std::string projectFile(const exampleProject& example) const {
        return path(std::string(example.name) + ".vlm");
    }
    // The largest magnitude of the 16-bit samples of a WAV file the program wrote.
    int32_t peakOf(const std::string& wav) const {
        std::vector<unsigned char> bytes = readFile(wav);
        int32_t peak = 0;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int32_t(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)))));
        return peak;
    }
};

TEST_F(exampleProjectsTest, thereAreFiveWithPlainDistinctRussianNames) {
    std::set<std::string> names;
    for (const exampleProject& example : exampleProjects()) {
        EXPECT_TRUE(isPlainFileName(example.name)) << example.name;
        EXPECT_EQ(std::string(example.name).rfind("Пример - ", 0), 0u) << example.name;
        names.insert(example.name);
    }
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(exampleProjectsTest, eachOpensAndRendersWithoutAMessageAndIsHeardAtEveryRate) {
    ASSERT_EQ(writeExampleProjects(folder.string()), exampleProjects().size());
    for (uint32_t rate : {11025u, 22050u, 44100u}) {
        for (const exampleProject& example : exampleProjects()) {
            SCOPED_TRACE(std::string(example.name) + " at " + std::to_string(rate));
            soundProject project;
            ASSERT_TRUE(loadProject(project, example.name, projects));
            EXPECT_EQ(project.name, example.name);
            render.sampleRate = rate;
            render.paramsCorrected = false;
            std::string wav = path("render.wav");
            ASSERT_EQ(renderProject(project, wav, render), renderOutcome::written);
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_FALSE(project.modified);
            EXPECT_GT(peakOf(wav), 8000);
        }
    }
}

TEST_F(exampleProjectsTest, theyHoldWhatTheirNamesPromise) {
    ASSERT_EQ(writeExampleProjects(folder.string()), exampleProjects().size());
    // The effect type codes of each track, in order.
    auto chains = [&](const char* name) {
        soundProject project;
        EXPECT_TRUE(loadProject(project, name, projects));
        std::vector<std::vector<int>> types;
        for (auto& track : project.tracks) {
            types.emplace_back();
            for (auto& effect : track->effects)
                types.back().push_back(effect->typeCode);
        }
        return types;
    };
    using chain = std::vector<std::vector<int>>;
    EXPECT_EQ(chains("Пример - тон с огибающей"), (chain{{typeGenerate, typeAmplify}}));
    EXPECT_EQ(chains("Пример - эхо"), (chain{{typeGenerate, typeAmplify, typeRepeat}}));
    EXPECT_EQ(chains("Пример - лазер"), (chain{{typeGenerate, typeAcceleration, typeAmplify}}));
    EXPECT_EQ(chains("Пример - аккорд"), (chain{{typeGenerate, typeAmplify}, {typeGenerate, typeAmplify}}));
    EXPECT_EQ(chains("Пример - эквалайзер"), (chain{{typeGenerate, typeEqualizer, typeAmplify}}));
}

TEST_F(exampleProjectsTest, theyAreWrittenOnceAndNeverOverAUsersFile) {
    // The user's own files, one under an example's name in other letters.
    writeFile("Пример - эхо.vlm", {'m', 'i', 'n', 'e'});
    writeFile("ПРИМЕР - ЛАЗЕР.VLM", {'m', 'i', 'n', 'e'});

    EXPECT_EQ(writeExampleProjects(folder.string()), exampleProjects().size() - 2);
    EXPECT_EQ(readFile(path("Пример - эхо.vlm")), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(std::filesystem::exists(path("Пример - лазер.vlm")));
    EXPECT_TRUE(std::filesystem::exists(path("Пример - аккорд.vlm")));

    auto before = readFile(path("Пример - аккорд.vlm"));
    EXPECT_EQ(writeExampleProjects(folder.string()), 0u);
    EXPECT_EQ(readFile(path("Пример - аккорд.vlm")), before);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(exampleProjectsTest, onlyAFolderHoldingNothingIsNew) {
    writeFile("notes.txt", {'x'});
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), 0u);
    EXPECT_FALSE(std::filesystem::exists(projectFile(exampleProjects()[0])));

    std::filesystem::remove(path("notes.txt"));
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), exampleProjects().size());
    for (const exampleProject& example : exampleProjects())
        EXPECT_TRUE(std::filesystem::exists(projectFile(example))) << example.name;
    // The next start finds the examples there.
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), 0u);
    EXPECT_EQ(writeExamplesIntoNewFolder(path("missing")), 0u);
}

} // namespace

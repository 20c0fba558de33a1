// The settings record: read from the settings file at start, written back at exit, with the
// folders always the program's own.

#include "engine/settings.h"
#include "engine/settingsFile.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets an environment variable for one test and puts the old value back.
class scopedEnvironment {
public:
    scopedEnvironment(const char* name, const std::optional<std::string>& value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~scopedEnvironment() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

class settingsTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        programDir = path("program");
        std::filesystem::create_directories(programDir);
        settingsFile = path("config/velmo/settings.ini");
    }

    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
        std::ofstream(settingsFile) << text;
    }

    std::string settingsText() const {
        std::ifstream in(settingsFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> settingsLines() const {
        std::vector<std::string> lines;
        std::istringstream in(settingsText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string programDir;
    std::string settingsFile;
};

TEST_F(settingsTest, firstRunUsesDefaultsAndCreatesTheProjectFolder) {
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.sampleRate, 22050u);
    EXPECT_EQ(loaded.skin, 1u);
    EXPECT_FALSE(loaded.deleteWavOnExit);
    EXPECT_EQ(loaded.prjPath, programDir + "/prj/");
    EXPECT_EQ(loaded.wavPath, programDir + "/prj/");
    EXPECT_TRUE(std::filesystem::is_directory(programDir + "/prj"));
}

TEST_F(settingsTest, existingProjectFolderIsKept) {
    std::filesystem::create_directories(programDir + "/prj");
    std::ofstream(programDir + "/prj/old.vlm") << "x";
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.prjPath, programDir + "/prj/");
    EXPECT_TRUE(std::filesystem::exists(programDir + "/prj/old.vlm"));
}

TEST_F(settingsTest, savedFirstRunHoldsDefaultsFoldersAndNo) {
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    saveSettingsTo(loaded, settingsFile);

    auto lines = settingsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[SOFTWARE\\VELMO]");
    for (const std::string& expected :
         {std::string("sampleRate=22050"), std::string("skin=1"), "prjPath=" + programDir + "/prj/",
          "wavPath=" + programDir + "/prj/", std::string("deleteWavOnExit=N")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "sampleRate"), "22050");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit"), "N");
}

struct rateCase {
    const char* name;
    std::optional<std::string> stored;
    uint32_t expected;
};

void PrintTo(const rateCase& c, std::ostream* os) {
    *os << c.name;
}

class settingsRateTest : public settingsTest, public ::testing::WithParamInterface<rateCase> {};

TEST_P(settingsRateTest, sampleRateIsUsedAsStoredUnlessUnreadable) {
    if (GetParam().stored)
        writeSettings("[SOFTWARE\\VELMO]\nsampleRate=" + *GetParam().stored + "\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.sampleRate, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(rates, settingsRateTest,
                         ::testing::Values(rateCase{"missing", std::nullopt, 22050},
                                           // No menu item shows it, but it is used.
                                           rateCase{"unusual", "8000", 8000},
                                           rateCase{"menuRate", "44100", 44100}, rateCase{"zero", "0", 22050},
                                           rateCase{"letters", "abc", 22050}, rateCase{"empty", "", 22050}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(settingsTest, valuesUnderAnotherKeyAreNotSettings) {
    writeSettings("[SOFTWARE\\OTHER]\nsampleRate=8000\nskin=3\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.sampleRate, 22050u);
    EXPECT_EQ(loaded.skin, 1u);
}

TEST_F(settingsTest, storedSkinIsUsed) {
    writeSettings("[SOFTWARE\\VELMO]\nskin=3\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.skin, 3u);
    EXPECT_EQ(loaded.sampleRate, 22050u);
}

TEST_F(settingsTest, storedFoldersAreIgnoredAndOverwrittenAtExit) {
    writeSettings("[SOFTWARE\\VELMO]\nprjPath=/elsewhere/prj/\nwavPath=/elsewhere/wav/\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.prjPath, programDir + "/prj/");
    EXPECT_EQ(loaded.wavPath, programDir + "/prj/");

    saveSettingsTo(loaded, settingsFile);
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "prjPath"), programDir + "/prj/");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "wavPath"), programDir + "/prj/");
    EXPECT_EQ(settingsText().find("/elsewhere/"), std::string::npos);
}

struct deleteWavCase {
    const char* name;
    std::optional<std::string> stored;
    bool expected;
};

void PrintTo(const deleteWavCase& c, std::ostream* os) {
    *os << c.name;
}

class settingsDeleteWavTest : public settingsTest, public ::testing::WithParamInterface<deleteWavCase> {};

TEST_P(settingsDeleteWavTest, trueWhenTheTextBeginsWithCapitalY) {
    if (GetParam().stored)
        writeSettings("[SOFTWARE\\VELMO]\ndeleteWavOnExit=" + *GetParam().stored + "\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.deleteWavOnExit, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    answers, settingsDeleteWavTest,
    ::testing::Values(deleteWavCase{"y", "Y", true}, deleteWavCase{"yesWithMore", "Yes, please", true},
                      deleteWavCase{"n", "N", false}, deleteWavCase{"lowerCase", "yes", false},
                      deleteWavCase{"empty", "", false}, deleteWavCase{"missing", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(settingsTest, savedSettingsLoadBackUnchanged) {
    settingsRecord changed = loadSettingsFrom(settingsFile, programDir);
    changed.sampleRate = 44100;
    changed.skin = 2;
    changed.deleteWavOnExit = true;
    saveSettingsTo(changed, settingsFile);
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit"), "Y");

    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    EXPECT_EQ(loaded.sampleRate, 44100u);
    EXPECT_EQ(loaded.skin, 2u);
    EXPECT_TRUE(loaded.deleteWavOnExit);
    EXPECT_EQ(loaded.prjPath, programDir + "/prj/");

    // Saving again replaces the values instead of adding more lines.
    saveSettingsTo(loaded, settingsFile);
    auto lines = settingsLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("sampleRate=", 0) == 0; }),
              1);
}

TEST_F(settingsTest, otherValuesInTheFileSurviveSaving) {
    writeSettings("[SOFTWARE\\VELMO]\nsampleRate=11025\nwindowZoom=2\n\n[OTHER]\nname=value\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, programDir);
    saveSettingsTo(loaded, settingsFile);
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "sampleRate"), "11025");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "windowZoom"), "2");
    EXPECT_EQ(readSettingsValue(settingsFile, "OTHER", "name"), "value");
}

TEST_F(settingsTest, savingCreatesTheSettingsFolder) {
    std::string deep = path("new/config/velmo/settings.ini");
    const settingsRecord loaded = loadSettingsFrom(deep, programDir);
    saveSettingsTo(loaded, deep);
    EXPECT_EQ(readSettingsValue(deep, settingsKey, "skin"), "1");
}

TEST_F(settingsTest, unwritableProgramFolderMovesProjectsToTheDataFolder) {
    // A program "folder" that is a plain file can hold no prj folder, even for root.
    std::ofstream(path("notAFolder")) << "x";
    scopedEnvironment data("XDG_DATA_HOME", path("data"));
    const settingsRecord loaded = loadSettingsFrom(settingsFile, path("notAFolder"));
    EXPECT_EQ(loaded.prjPath, path("data") + "/velmo/prj/");
    EXPECT_EQ(loaded.wavPath, loaded.prjPath);
    EXPECT_TRUE(std::filesystem::is_directory(path("data/velmo/prj")));
}

TEST_F(settingsTest, settingsFileLiesInTheConfigFolder) {
    {
        scopedEnvironment config("XDG_CONFIG_HOME", path("cfg"));
        EXPECT_EQ(settingsFilePath(), path("cfg") + "/velmo/settings.ini");
    }
    scopedEnvironment home("HOME", path("home"));
    scopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(settingsFilePath(), path("home") + "/.config/velmo/settings.ini");
}

} // namespace

// The settings file as the user keeps it: setting a value changes that value's line and nothing
// else, and a file that already holds the value is not written at all.

#include "engine/settingsFile.h"
#include "engine/settings.h"
#include "testSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Names one settings file, without creating it, and gives raw access to it, so that the tests
// judge its bytes, inode and time and not what the settings code reports.
class settingsStoreTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        file = path("settings.ini");
    }

    // Binary mode keeps \r\n as given. The temporary stream closes at the end of the statement, so
    // the text is in the file before the code under test opens it.
    void writeText(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }

    std::string text() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Dates the file far back, so that a write, however soon, shows in its time.
    void ageFile() const {
        utimbuf old{946684800, 946684800};
        ASSERT_EQ(utime(file.c_str(), &old), 0);
    }

    // A file replaced by a renamed one gets another inode; one rewritten in place keeps its inode
    // but gets a new time. Comparing both notices either way of writing.
    struct fileState {
        ino_t inode;
        time_t modified;
        bool operator==(const fileState&) const = default;
    };
    fileState state() const {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0);
        return {info.st_ino, info.st_mtime};
    }

    std::string file;
};

struct storeCase {
    const char* label;
    std::optional<std::string> before; // nothing: no file yet
    // The section's name without its brackets; an empty one means the lines before the first
    // section header.
    const char* key;
    const char* name;
    const char* value;
    std::string after;
};

// GoogleTest finds this through the namespace of storeCase, so it has to stay beside it; otherwise
// a failure prints the struct's raw bytes.
void PrintTo(const storeCase& c, std::ostream* os) {
    *os << c.label;
}

class settingsStoreCaseTest : public settingsStoreTest, public ::testing::WithParamInterface<storeCase> {};

TEST_P(settingsStoreCaseTest, onlyTheValuesLineChanges) {
    const storeCase& c = GetParam();
    if (c.before)
        writeText(*c.before);
    ASSERT_TRUE(writeSettingsValue(file, c.key, c.name, c.value));
    EXPECT_EQ(text(), c.after);
    // The reader must look where the writer wrote: with top=2 above [K] and top=5 below it, an
    // empty key has to find the 2.
    EXPECT_EQ(readSettingsValue(file, c.key, c.name), c.value);
}

// A new line goes after its section's last value, so skin=2 lands behind rate=1 and before the
// blank line and comment that lead to [OTHER]; a section without values takes it right under its
// header. A missing section is added at the end behind a blank line, except in a new file. An
// added line takes the file's own line end, and a last line without one gets it when it changes.
// The labels become test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    lines, settingsStoreCaseTest,
    ::testing::Values(
        storeCase{"commentsAndBlankLinesStay",
                  "; my card wants 44100\n# kept by hand\n\n[K]\n; rate\nrate=22050\n\nskin=1\n", "K", "rate",
                  "44100", "; my card wants 44100\n# kept by hand\n\n[K]\n; rate\nrate=44100\n\nskin=1\n"},
        storeCase{"linesWithoutEqualsStay", "[K]\njust some words\nrate=1\n[not a header\n", "K", "rate", "2",
                  "[K]\njust some words\nrate=2\n[not a header\n"},
        storeCase{"unknownValuesAndOrderStay", "[K]\nzoom=2\nrate=1\nfont=big\n\n[OTHER]\nrate=7\n", "K",
                  "rate", "3", "[K]\nzoom=2\nrate=3\nfont=big\n\n[OTHER]\nrate=7\n"},
        // Nothing of them moves under a "[]" header.
        storeCase{"topLevelValuesStayBeforeTheFirstSection", "top=1\nother=x\n[K]\nrate=1\n", "K", "rate",
                  "2", "top=1\nother=x\n[K]\nrate=2\n"},
        storeCase{"topLevelValueChangesInPlace", "top=1\n[K]\ntop=5\n", "", "top", "2",
                  "top=2\n[K]\ntop=5\n"},
        storeCase{"newTopLevelValueGoesBeforeTheFirstSection", "; notes\n[K]\nrate=1\n", "", "top", "2",
                  "; notes\ntop=2\n[K]\nrate=1\n"},
        storeCase{"newValueEndsItsSection", "[K]\nrate=1\n\n; others\n[OTHER]\nx=y\n", "K", "skin", "2",
                  "[K]\nrate=1\nskin=2\n\n; others\n[OTHER]\nx=y\n"},
        storeCase{"newValueUnderAHeaderAlone", "[K]\n; nothing yet\n", "K", "skin", "2",
                  "[K]\nskin=2\n; nothing yet\n"},
        storeCase{"newSectionAtTheEnd", "; notes\n[OTHER]\nx=y\n", "K", "skin", "2",
                  "; notes\n[OTHER]\nx=y\n\n[K]\nskin=2\n"},
        storeCase{"firstValueOfANewFile", std::nullopt, "K", "skin", "2", "[K]\nskin=2\n"},
        storeCase{"commentThatLooksLikeAValueIsNone", "[K]\n;skin=1\n#skin=1\n", "K", "skin", "2",
                  "[K]\nskin=2\n;skin=1\n#skin=1\n"},
        storeCase{"sameNameInAnotherSectionIsAnotherValue", "[OTHER]\nskin=1\n", "K", "skin", "2",
                  "[OTHER]\nskin=1\n\n[K]\nskin=2\n"},
        storeCase{"windowsLineEndsStay", "[K]\r\nrate=1\r\n; note\r\n", "K", "skin", "2",
                  "[K]\r\nrate=1\r\nskin=2\r\n; note\r\n"},
        storeCase{"lastLineWithoutItsEnd", "[K]\nrate=1", "K", "rate", "2", "[K]\nrate=2\n"},
        storeCase{"emptyValueIsAValue", "[K]\nname=\n", "K", "name", "x", "[K]\nname=x\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(settingsStoreTest, aFileThatAlreadyHoldsTheValueIsNotWritten) {
    const std::string before = "; notes\n[K]\nrate=44100\nzoom=2\n";
    writeText(before);
    ageFile();
    const fileState was = state();
    EXPECT_TRUE(writeSettingsValue(file, "K", "rate", "44100"));
    EXPECT_EQ(state(), was);
    EXPECT_EQ(text(), before);

    // The counterpart: a real change does alter the state, which shows that the comparison above
    // can notice a write.
    EXPECT_TRUE(writeSettingsValue(file, "K", "rate", "22050"));
    EXPECT_NE(state(), was);
}

TEST_F(settingsStoreTest, aValueThatWouldEndItsLineIsRefused) {
    const std::string before = "[K]\nname=old\n";
    writeText(before);
    // Written out, the first value would add a line rate=1 that reads as another setting; the
    // second would put a carriage return before the line feed, which looks like a Windows line
    // end.
    for (const char* value : {"new\nrate=1", "new\r"}) {
        EXPECT_FALSE(writeSettingsValue(file, "K", "name", value));
        EXPECT_EQ(text(), before);
    }
}

// What an exit does to the file the user keeps.
class settingsSavedAtExitTest : public settingsStoreTest {
protected:
    // Only the skin and the folders vary, so the text for another skin is also the expected result
    // of saving that change.
    std::string storedBy(const std::string& projectFolder, const char* skin) const {
        return "; written by hand\n[SOFTWARE\\VELMO]\nsampleRate=44100\nskin=" + std::string(skin) +
               "\n# the folders are the program's\nprjPath=" + projectFolder + "/\nwavPath=" + projectFolder +
               "/\ndeleteWavOnExit=N\nwindowZoom=2\n";
    }
};

TEST_F(settingsSavedAtExitTest, unchangedSettingsLeaveTheFileUntouched) {
    const std::string projectFolder = path("prj");
    writeText(storedBy(projectFolder, "2"));
    ageFile();
    const fileState was = state();
    // Each loaded value has to turn back into the text it came from, such as N for false, and
    // settings the file does not mention must not be added.
    ASSERT_TRUE(saveSettingsTo(loadSettingsFrom(file, projectFolder), file).ok());
    EXPECT_EQ(state(), was);
    EXPECT_EQ(text(), storedBy(projectFolder, "2"));
}

TEST_F(settingsSavedAtExitTest, aChangedSettingChangesItsLineOnly) {
    const std::string projectFolder = path("prj");
    writeText(storedBy(projectFolder, "2"));
    settingsRecord changed = loadSettingsFrom(file, projectFolder);
    changed.skin = 3;
    ASSERT_TRUE(saveSettingsTo(changed, file).ok());
    EXPECT_EQ(text(), storedBy(projectFolder, "3"));
}

// A value that cannot be stored is the caller's to know of, and keeps no other value from the file.
TEST_F(settingsSavedAtExitTest, aFailedWriteIsToldAndTheOtherValuesStillGo) {
    const std::string projectFolder = path("prj");
    struct failedSave {
        const char* what;
        bool readOnly;
        const char* folderTail; // a line feed cannot be stored in a value
        std::string after;
    };
    const std::string stored = storedBy(projectFolder, "2");
    // The first row's tail gives the folders the file already has, so only the skin differs and
    // the file's mode alone stops the save. In the second both folders are refused and keep their
    // old lines, while skin=3 is stored.
    const failedSave cases[] = {
        {"read-only file", true, "/", stored},
        {"folder with a line feed", false, "/\n", storedBy(projectFolder, "3")},
    };
    for (const failedSave& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(stored);
        if (c.readOnly) {
            ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        }
        settingsRecord changed = loadSettingsFrom(file, projectFolder);
        changed.skin = 3;
        changed.prjPath = projectFolder + c.folderTail;
        changed.wavPath = changed.prjPath;
        const result<void> saved = saveSettingsTo(changed, file);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().message, "Ошибка при сохранении настроек в " + file);
        EXPECT_EQ(text(), c.after);
        // The next round's writeText needs the file writable again.
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    }
}

TEST_F(settingsSavedAtExitTest, theAnalysersViewsJoinTheFileOnceChosenAndComeBack) {
    const std::string projectFolder = path("prj");
    const std::string stored = storedBy(projectFolder, "2");
    writeText(stored);
    settingsRecord chosen = loadSettingsFrom(file, projectFolder);
    EXPECT_FALSE(chosen.analyserDecibels || chosen.analyserLogAxis || chosen.analyserSpectrogram);
    chosen.analyserLogAxis = true;
    chosen.analyserSpectrogram = true;
    ASSERT_TRUE(saveSettingsTo(chosen, file).ok());
    // Views turned on get a line behind the last value; the one still off, with no line yet, gets
    // none.
    EXPECT_EQ(text(), stored + "analyserLogAxis=Y\nanalyserSpectrogram=Y\n");
    settingsRecord read = loadSettingsFrom(file, projectFolder);
    EXPECT_FALSE(read.analyserDecibels);
    EXPECT_TRUE(read.analyserLogAxis);
    EXPECT_TRUE(read.analyserSpectrogram);
    // Turned off again: the file says so, or the next start would bring the view back.
    read.analyserLogAxis = false;
    ASSERT_TRUE(saveSettingsTo(read, file).ok());
    EXPECT_EQ(text(), stored + "analyserLogAxis=N\nanalyserSpectrogram=Y\n");
    EXPECT_FALSE(loadSettingsFrom(file, projectFolder).analyserLogAxis);
}

} // namespace

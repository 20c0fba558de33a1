// The settings record: read from the settings file at start, written back at exit, with the
// folders always the program's own.

#include "engine/settings.h"
#include "engine/childProcess.h"
#include "engine/settingsFile.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets an environment variable for one test and puts the old value back.
class scopedEnvironment {
public:
    // Takes a null optional to mean "unset the variable", which differs from an empty string: that
    // one leaves the variable set with no text. The tests of a missing home use both.
    scopedEnvironment(const char* name, const std::optional<std::string>& value) : name(name) {
        // The old text is copied into a string before the change, because the pointer from getenv
        // refers to the environment itself and may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Objects for the same variable may overlap in one scope. They are destroyed in reverse order,
    // so the inner one puts back what the outer one had set, and the outer one then puts back the
    // value from before the test.
    ~scopedEnvironment() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* name;
    // Stays empty when the variable was not set, and the destructor then unsets it again instead
    // of leaving it with an empty value.
    std::optional<std::string> previous;
};

// Holds the two paths that the tests hand to loadSettingsFrom and saveSettingsTo, so that a test
// works on its own files and not on the settings of the user who runs it.
class settingsTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // Its parents are missing too, as on a first start.
        projectFolder = path("data/velmo/prj");
        // Only the path is set here. The file does not exist until writeSettings or a save makes
        // it, so a test that does neither first sees a first start.
        settingsFile = path("config/velmo/settings.ini");
    }

    // Puts raw text in the file without going through saveSettingsTo, so a test can store values
    // that the program would not write itself. The stream is a temporary that closes at the end of
    // its statement, so the text is in the file before the test loads it.
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
        std::ofstream(settingsFile) << text;
    }

    // A missing file gives an empty string, not an error.
    std::string settingsText() const {
        std::ifstream in(settingsFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The lines come without their newline, so they can be compared with plain "name=value" text.
    std::vector<std::string> settingsLines() const {
        std::vector<std::string> lines;
        std::istringstream in(settingsText());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string projectFolder;
    std::string settingsFile;
};

// Loading is itself what creates the folder. The flag tells whether this very call made it, so a
// second load with the same paths must answer false.
TEST_F(settingsTest, firstRunUsesDefaultsAndCreatesTheProjectFolder) {
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.sampleRate, 22050u);
    EXPECT_EQ(loaded.skin, 1u);
    EXPECT_FALSE(loaded.deleteWavOnExit);
    EXPECT_EQ(loaded.prjPath, projectFolder + "/");
    EXPECT_EQ(loaded.wavPath, projectFolder + "/");
    EXPECT_TRUE(std::filesystem::is_directory(projectFolder));
    EXPECT_TRUE(loaded.projectFolderMade);
    // The next start finds it made.
    EXPECT_FALSE(loadSettingsFrom(settingsFile, projectFolder).projectFolderMade);
}

// The file placed in the folder beforehand shows that loading neither empties nor recreates a
// folder that is already there.
TEST_F(settingsTest, existingProjectFolderIsKept) {
    std::filesystem::create_directories(projectFolder);
    std::ofstream(projectFolder + "/old.vlm") << "x";
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.prjPath, projectFolder + "/");
    EXPECT_TRUE(std::filesystem::exists(projectFolder + "/old.vlm"));
    EXPECT_FALSE(loaded.projectFolderMade);
}

TEST_F(settingsTest, savedFirstRunHoldsDefaultsFoldersAndNo) {
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    ASSERT_TRUE(saveSettingsTo(loaded, settingsFile).ok());

    auto lines = settingsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[SOFTWARE\\VELMO]");
    // The elements are wrapped in std::string because a braced list in a range-for needs one
    // common type, and the joined paths are strings already. The search takes the values in
    // whatever order they were written; only the section header has a fixed place, the first line.
    for (const std::string& expected :
         {std::string("sampleRate=22050"), std::string("skin=1"), "prjPath=" + projectFolder + "/",
          "wavPath=" + projectFolder + "/", std::string("deleteWavOnExit=N")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "sampleRate"), "22050");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit"), "N");
}

// A null stored value means that no settings file is written at all, while an empty one writes the
// line "sampleRate=" with nothing after it. Both must give the default.
struct rateCase {
    const char* name;
    std::optional<std::string> stored;
    uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. A failing case is then shown by its name instead of by its bytes.
void PrintTo(const rateCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture brings the test base class with it, so only the parameter interface is added.
// Deriving from TestWithParam instead would bring that base in twice.
class settingsRateTest : public settingsTest, public ::testing::WithParamInterface<rateCase> {};

TEST_P(settingsRateTest, sampleRateIsUsedAsStoredUnlessUnreadable) {
    if (GetParam().stored)
        writeSettings("[SOFTWARE\\VELMO]\nsampleRate=" + *GetParam().stored + "\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.sampleRate, GetParam().expected);
}

// Rates from 1 to 1000000 are kept, and the rest fall back to 22050. The wrapping cases catch a
// conversion that cuts to 32 bits before checking the range: 4295011396 - 4294967296 = 44100, and
// -4294923196 + 4294967296 = 44100, so both would pass for a common rate. The names become part of
// the test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(rates, settingsRateTest,
                         ::testing::Values(rateCase{"missing", std::nullopt, 22050},
                                           // No menu item shows it, but it is used.
                                           rateCase{"unusual", "8000", 8000},
                                           rateCase{"menuRate", "44100", 44100}, rateCase{"zero", "0", 22050},
                                           rateCase{"letters", "abc", 22050}, rateCase{"empty", "", 22050},
                                           rateCase{"highest", "1000000", 1000000},
                                           rateCase{"aboveTheHighest", "1000001", 22050},
                                           // Twice this is 2^32: the WAV header's byte rate would be 0.
                                           rateCase{"byteRateOverflows", "2147483648", 22050},
                                           rateCase{"highest32Bit", "4294967295", 22050},
                                           rateCase{"wrapsTo44100", "4295011396", 22050},
                                           rateCase{"negative", "-22050", 22050},
                                           rateCase{"negativeWrappingTo44100", "-4294923196", 22050},
                                           rateCase{"beyond64Bits", "99999999999999999999", 22050}),
                         [](const auto& info) { return std::string(info.param.name); });

// The values are valid and differ from the defaults, so a reader that ignored section headers
// would return 8000 and 3 and fail here.
TEST_F(settingsTest, valuesUnderAnotherKeyAreNotSettings) {
    writeSettings("[SOFTWARE\\OTHER]\nsampleRate=8000\nskin=3\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.sampleRate, 22050u);
    EXPECT_EQ(loaded.skin, 1u);
}

TEST_F(settingsTest, storedSkinIsUsed) {
    writeSettings("[SOFTWARE\\VELMO]\nskin=3\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.skin, 3u);
    EXPECT_EQ(loaded.sampleRate, 22050u);
}

// The folders are passed in by the caller, so the stored ones have no say when loading, and the
// save then writes the current ones over them.
TEST_F(settingsTest, storedFoldersAreIgnoredAndOverwrittenAtExit) {
    writeSettings("[SOFTWARE\\VELMO]\nprjPath=/elsewhere/prj/\nwavPath=/elsewhere/wav/\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.prjPath, projectFolder + "/");
    EXPECT_EQ(loaded.wavPath, projectFolder + "/");

    ASSERT_TRUE(saveSettingsTo(loaded, settingsFile).ok());
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "prjPath"), projectFolder + "/");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "wavPath"), projectFolder + "/");
    // Searches the whole text, because reading by name could miss an old line that was left beside
    // the new one.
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

// Only the first character counts, and its case matters: "Yes, please" gives true, "yes" gives
// false. An empty or missing value also gives false, so the files are kept unless the user clearly
// asked otherwise.
TEST_P(settingsDeleteWavTest, trueWhenTheTextBeginsWithCapitalY) {
    if (GetParam().stored)
        writeSettings("[SOFTWARE\\VELMO]\ndeleteWavOnExit=" + *GetParam().stored + "\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.deleteWavOnExit, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    answers, settingsDeleteWavTest,
    ::testing::Values(deleteWavCase{"y", "Y", true}, deleteWavCase{"yesWithMore", "Yes, please", true},
                      deleteWavCase{"n", "N", false}, deleteWavCase{"lowerCase", "yes", false},
                      deleteWavCase{"empty", "", false}, deleteWavCase{"missing", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The three changed values all differ from the defaults, so the second load cannot pass by falling
// back to them.
TEST_F(settingsTest, savedSettingsLoadBackUnchanged) {
    settingsRecord changed = loadSettingsFrom(settingsFile, projectFolder);
    changed.sampleRate = 44100;
    changed.skin = 2;
    changed.deleteWavOnExit = true;
    ASSERT_TRUE(saveSettingsTo(changed, settingsFile).ok());
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit"), "Y");

    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    EXPECT_EQ(loaded.sampleRate, 44100u);
    EXPECT_EQ(loaded.skin, 2u);
    EXPECT_TRUE(loaded.deleteWavOnExit);
    EXPECT_EQ(loaded.prjPath, projectFolder + "/");

    // Saving again replaces the values instead of adding more lines.
    ASSERT_TRUE(saveSettingsTo(loaded, settingsFile).ok());
    auto lines = settingsLines();
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("sampleRate=", 0) == 0; }),
              1);
}

// Saving has to edit the file rather than write a new one: windowZoom is in the program's own
// section but no field checked here holds it, and the other section is not the program's at all.
TEST_F(settingsTest, otherValuesInTheFileSurviveSaving) {
    writeSettings("[SOFTWARE\\VELMO]\nsampleRate=11025\nwindowZoom=2\n\n[OTHER]\nname=value\n");
    const settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
    ASSERT_TRUE(saveSettingsTo(loaded, settingsFile).ok());
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "sampleRate"), "11025");
    EXPECT_EQ(readSettingsValue(settingsFile, settingsKey, "windowZoom"), "2");
    EXPECT_EQ(readSettingsValue(settingsFile, "OTHER", "name"), "value");
}

// Loading from a path whose folders are missing gives the defaults, and the save then has to
// create those folders before it can write.
TEST_F(settingsTest, savingCreatesTheSettingsFolder) {
    std::string deep = path("new/config/velmo/settings.ini");
    const settingsRecord loaded = loadSettingsFrom(deep, projectFolder);
    ASSERT_TRUE(saveSettingsTo(loaded, deep).ok());
    EXPECT_EQ(readSettingsValue(deep, settingsKey, "skin"), "1");
}

TEST_F(settingsTest, projectFolderIsTheUsersDataNotTheProgramsFolder) {
    {
        // The inner block ends this setting before the next part starts, so the two parts do not
        // affect each other.
        scopedEnvironment data("XDG_DATA_HOME", path("data"));
        EXPECT_EQ(projectFolderPath(), path("data") + "/velmo/prj");
    }
    scopedEnvironment home("HOME", path("home"));
    scopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    // Without XDG_DATA_HOME the folder falls back to .local/share under HOME.
    EXPECT_EQ(projectFolderPath(), path("home") + "/.local/share/velmo/prj");
    // A relative value is no base folder.
    scopedEnvironment relative("XDG_DATA_HOME", std::string("relative/data"));
    EXPECT_EQ(projectFolderPath(), path("home") + "/.local/share/velmo/prj");
}

TEST_F(settingsTest, aProjectFolderThatCannotBeMadeIsNotCountedAsMade) {
    // Beneath a plain file no folder can be made, even for root.
    std::ofstream(path("notAFolder")) << "x";
    // The load still returns a record when the folder cannot be created. The flag must report what
    // was really made, not what was tried.
    const settingsRecord loaded = loadSettingsFrom(settingsFile, path("notAFolder/prj"));
    EXPECT_FALSE(loaded.projectFolderMade);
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

// ---- without a home ----

// The folder the password database gives this process's user, when it exists.
std::string accountHome() {
    // The entry belongs to the C library and must not be freed; a later lookup may overwrite it,
    // so the path is returned as a string of its own. A user without an entry, or with a home that
    // is not a folder, gives an empty string.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && std::filesystem::is_directory(entry->pw_dir) ? entry->pw_dir : "";
}

// The expected home comes from the password database, not from HOME, so the test holds on a
// machine with or without a usable account. With no home the paths must be empty: joining an empty
// home with "/.config" would point at a folder in the root of the file system.
TEST_F(settingsTest, withoutHOMETheHomeIsTheUsersOwnNeverASharedFolder) {
    const std::string home = accountHome();
    scopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    scopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "HOME empty" : "HOME unset");
        scopedEnvironment unset("HOME", value);
        EXPECT_EQ(homeFolder(), home);
        EXPECT_EQ(settingsFilePath(), home.empty() ? "" : home + "/.config/velmo/settings.ini");
        EXPECT_EQ(projectFolderPath(), home.empty() ? "" : home + "/.local/share/velmo/prj");
        EXPECT_EQ(dataHomeFolder(), home.empty() ? "" : home + "/.local/share");
        EXPECT_EQ(userFoldersKnown(), !home.empty());
        // The folders of the variables still win.
        scopedEnvironment givenConfig("XDG_CONFIG_HOME", path("cfg"));
        // With both folders given by variables the user's folders count as known, even when the
        // account has no home.
        scopedEnvironment givenData("XDG_DATA_HOME", path("data"));
        EXPECT_EQ(settingsFilePath(), path("cfg") + "/velmo/settings.ini");
        EXPECT_EQ(projectFolderPath(), path("data") + "/velmo/prj");
        EXPECT_TRUE(userFoldersKnown());
    }
}

struct homelessCase {
    const char* label;
    // Whose account runs the program: none in the password database, or one whose home is missing.
    bool inPasswordDatabase;
    // Arguments after the program name; with none, the case is the one labelled as opening the
    // window.
    std::vector<std::string> args;
    // Whether XDG_CONFIG_HOME and XDG_DATA_HOME are given and point to folders that the other user
    // may write in. That alone is enough for the program to run without a home.
    bool xdgFolders;
    int exitCode;
};

void PrintTo(const homelessCase& c, std::ostream* os) {
    *os << c.label;
}

class homelessTest : public settingsTest, public ::testing::WithParamInterface<homelessCase> {};

// The real program, run by a user without a home, refuses to start rather than keep its settings
// and projects in a folder that anybody may prepare.
TEST_P(homelessTest, theProgramRefusesToStartWithoutAHome) {
    const homelessCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as another user";
    // An arbitrary number that must have no account. If this machine does have one for it, the
    // case is skipped further down.
    uid_t user = 54321;
    if (c.inPasswordDatabase) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || std::filesystem::exists(nobody->pw_dir))
            GTEST_SKIP() << "no account whose home is missing";
        user = nobody->pw_uid;
    } else if (getpwuid(user)) {
        GTEST_SKIP() << "uid " << user << " has an account here";
    }
    // The other user reaches the scratch folder and may write in its "run" folder only.
    std::filesystem::create_directories(path("run"));
    // This gives mode 0711: the other user can pass through the folder to a path it knows, but
    // cannot list it or create files in it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::others_exec |
                                             std::filesystem::perms::group_exec);
    // The mode is set in a step of its own because the process's umask would take bits away from a
    // folder at its creation.
    std::filesystem::permissions(path("run"), std::filesystem::perms::all);
    std::vector<std::string> added;
    if (c.xdgFolders) {
        for (const char* name : {"cfg", "data"}) {
            std::filesystem::create_directories(path(name));
            std::filesystem::permissions(path(name), std::filesystem::perms::all);
        }
        added = {"XDG_CONFIG_HOME=" + path("cfg"), "XDG_DATA_HOME=" + path("data")};
    }
    std::vector<std::string> environment =
        environmentWith({"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "DISPLAY=",
                         "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                        added);
    std::vector<std::string> argvText = {VELMO_EXECUTABLE};
    argvText.insert(argvText.end(), c.args.begin(), c.args.end());
    const std::string errors = path("stderr.txt");
    const std::optional<int> exitCode = runInChild([&] {
        std::vector<char*> argv = execList(argvText), envp = execList(environment);
        // Opened while still root, since the other user may not create files in the scratch
        // folder. dup2 gives descriptor 2 without the close-on-exec flag, so the program inherits
        // stderr while the extra descriptor closes at execve.
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The order matters: the groups must be dropped before setuid, because after it the
        // process no longer has the right to change them. The codes 126 here and 127 below keep a
        // failed preparation apart from the program's own 0 or 1.
        if (fd < 0 || dup2(fd, 2) < 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
            setuid(user) != 0 || chdir(path("run").c_str()) != 0)
            return 126;
        // Returns only when the program could not be started.
        execve(argv[0], argv.data(), envp.data());
        return 127;
    });
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(exitCode, c.exitCode) << text.str();
    // The message and the failure must go together: a refusal names the missing home, and a
    // successful run does not mention it.
    EXPECT_EQ(text.str().find("has no home folder") != std::string::npos, c.exitCode != 0) << text.str();
    // The sound of the new project is written only where a home was found.
    EXPECT_EQ(std::filesystem::exists(path("run") + "/" + newProjectName + ".wav"), c.exitCode == 0);
}

INSTANTIATE_TEST_SUITE_P(
    accounts, homelessTest,
    ::testing::Values(homelessCase{"renderWithoutAnAccount", false, {"render"}, false, 1},
                      homelessCase{"renderWithAMissingHome", true, {"render"}, false, 1},
                      homelessCase{"windowWithoutAnAccount", false, {}, false, 1},
                      homelessCase{"renderWithTheFoldersGiven", false, {"render"}, true, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the settings file as the user keeps it ----

enum class settingsFileKind { plainFile, mode600, link, readOnly, readOnlyThroughLink, fullDisk };

struct settingsFileCase {
    const char* label;
    settingsFileKind kind;
    // Whether the new rate must reach the file. When false, the old content must stay byte for
    // byte.
    bool saves;
};

void PrintTo(const settingsFileCase& c, std::ostream* os) {
    *os << c.label;
}

class settingsFileTest : public settingsTest, public ::testing::WithParamInterface<settingsFileCase> {};

TEST_P(settingsFileTest, savingKeepsWhatTheUserSetOnTheFile) {
    const settingsFileCase& c = GetParam();
    const std::string stored = "[SOFTWARE\\VELMO]\nsampleRate=11025\n";
    const bool linked = c.kind == settingsFileKind::link || c.kind == settingsFileKind::readOnlyThroughLink;
    std::filesystem::create_directories(path("dotfiles"));
    // The file that holds the data. For the linked kinds it differs from settingsFile, which is
    // then only the link leading to it.
    const std::string real = linked ? path("dotfiles/settings.ini") : settingsFile;
    writeSettings(stored);
    if (linked) {
        std::filesystem::rename(settingsFile, real);
        // A relative target is resolved from the folder of the link, so from config/velmo it goes
        // up two levels and down into dotfiles.
        std::filesystem::create_symlink("../../dotfiles/settings.ini", settingsFile);
    }
    using std::filesystem::perms;
    if (c.kind == settingsFileKind::mode600)
        std::filesystem::permissions(real, perms::owner_read | perms::owner_write);
    // A read-only mode does not by itself prevent replacement by rename, which needs write
    // permission on the folder and not on the file. The expected refusal therefore has to come
    // from respecting the file's mode.
    if (c.kind == settingsFileKind::readOnly || c.kind == settingsFileKind::readOnlyThroughLink)
        std::filesystem::permissions(real, perms::owner_read | perms::group_read | perms::others_read);
    // Taken after the modes are changed, so it is the state that the save must preserve.
    const perms modeBefore = std::filesystem::status(real).permissions();

    settingsRecord changed = loadSettingsFrom(settingsFile, projectFolder);
    ASSERT_EQ(changed.sampleRate, 11025u);
    changed.sampleRate = 44100;
    // The stored text has 34 bytes and its header line without the newline takes 16, so a complete
    // rewrite cannot fit. The callback returns 0 when the write reports failure, which is the
    // expected result.
    if (c.kind == settingsFileKind::fullDisk) {
        // The disk "fills" after 16 bytes of any file.
        EXPECT_EQ(
            runWithFileSizeLimit(
                16,
                [&] { return writeSettingsValue(settingsFile, settingsKey, "sampleRate", "44100") ? 1 : 0; }),
            0);
    } else {
        EXPECT_EQ(saveSettingsTo(changed, settingsFile).ok(), c.saves);
    }

    // Reads the real file rather than the path of the link, so a save that replaced the link and
    // left its target untouched would not go unnoticed.
    std::ifstream in(real);
    std::stringstream text;
    text << in.rdbuf();
    if (c.saves)
        EXPECT_EQ(loadSettingsFrom(settingsFile, projectFolder).sampleRate, 44100u);
    else
        EXPECT_EQ(text.str(), stored);
    EXPECT_EQ(std::filesystem::status(real).permissions(), modeBefore);
    // is_symlink looks at the path itself without following it, so a link that was replaced by a
    // plain file fails here.
    EXPECT_EQ(std::filesystem::is_symlink(settingsFile), linked);
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    files, settingsFileTest,
    ::testing::Values(settingsFileCase{"plainFile", settingsFileKind::plainFile, true},
                      settingsFileCase{"mode600IsKept", settingsFileKind::mode600, true},
                      settingsFileCase{"linkIsFollowedAndStays", settingsFileKind::link, true},
                      settingsFileCase{"readOnlyIsLeftAlone", settingsFileKind::readOnly, false},
                      settingsFileCase{"readOnlyTargetOfALink", settingsFileKind::readOnlyThroughLink, false},
                      settingsFileCase{"fullDiskKeepsTheOldFile", settingsFileKind::fullDisk, false}),
    [](const auto& info) { return std::string(info.param.label); });

struct specialSettingsCase {
    const char* label;
    // Puts the special object at the given path, whose parent folder already exists when this is
    // called.
    std::function<void(const std::string& file)> make;
};

void PrintTo(const specialSettingsCase& c, std::ostream* os) {
    *os << c.label;
}

class specialSettingsTest : public settingsTest, public ::testing::WithParamInterface<specialSettingsCase> {};

// Only a regular file of at most 64 KB holds settings: anything else reads as no settings at all,
// without waiting on a FIFO or reading a device without end, and is not replaced at exit.
TEST_P(specialSettingsTest, readsAsDefaultsAndIsNotReplaced) {
    std::filesystem::create_directories(std::filesystem::path(settingsFile).parent_path());
    GetParam().make(settingsFile);
    // symlink_status does not follow links, so the link to the device is recorded as a link, and
    // turning it into a file would show.
    const auto kindBefore = std::filesystem::symlink_status(settingsFile).type();
    // Asking for the size of a FIFO or a folder would throw, so these get 0, which also turns off
    // the size check below. The oversized file has 41 + 65536 + 1 = 65578 bytes.
    const auto sizeBefore =
        std::filesystem::is_regular_file(settingsFile) ? std::filesystem::file_size(settingsFile) : 0;

    // Runs in a child process, away from the test itself, and tells by its code which step went
    // wrong: 1 for a value that is not the default, 3 for a save that came back true, 2 for a
    // single value that was written. An outcome without a value also differs from 0 and fails.
    std::optional<int> outcome = runInChild([&] {
        settingsRecord loaded = loadSettingsFrom(settingsFile, projectFolder);
        if (loaded.sampleRate != 22050 || loaded.skin != 1 || loaded.deleteWavOnExit)
            return 1;
        loaded.sampleRate = 44100;
        if (saveSettingsTo(loaded, settingsFile))
            return 3;
        return writeSettingsValue(settingsFile, settingsKey, "skin", "2") ? 2 : 0;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(std::filesystem::symlink_status(settingsFile).type(), kindBefore);
    if (sizeBefore) {
        EXPECT_EQ(std::filesystem::file_size(settingsFile), sizeBefore);
    }
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    files, specialSettingsTest,
    ::testing::Values(
        specialSettingsCase{"fifo", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
        specialSettingsCase{"linkToDevZero",
                            [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); }},
        specialSettingsCase{"folder", [](const std::string& f) { std::filesystem::create_directory(f); }},
        specialSettingsCase{"largerThan64KB",
                            [](const std::string& f) {
                                std::ofstream out(f);
                                // The settings stand at the very start, so a reader that merely
                                // stopped after 64 KB would still pick up 44100 and 3 and fail the
                                // check for defaults.
                                out << "[SOFTWARE\\VELMO]\nsampleRate=44100\nskin=3\n";
                                out << std::string(64 * 1024, ';') << "\n";
                            }}),
    [](const auto& info) { return std::string(info.param.label); });

// The other side of the size limit: a file of exactly 65536 bytes still counts.
TEST_F(settingsTest, settingsOf64KBAreRead) {
    std::string text = "[SOFTWARE\\VELMO]\nsampleRate=44100\n;";
    // The text so far has 17 + 17 + 1 = 35 bytes, so 65500 filler characters and the final newline
    // bring it to 65536. The filler continues the line begun with a semicolon and so adds no
    // setting.
    text += std::string(64 * 1024 - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), 64u * 1024);
    writeSettings(text);
    EXPECT_EQ(loadSettingsFrom(settingsFile, projectFolder).sampleRate, 44100u);
}

} // namespace

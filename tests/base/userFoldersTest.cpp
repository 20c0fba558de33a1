// The user's folders as the environment and the account give them, and the program's own place.

#include "base/userFolders.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using variable = std::optional<std::string>; // nothing: unset

// The variables the folders are read from, set for the object's life and put back after it.
class environmentScope {
public:
    // An empty optional unsets the variable, while an empty string sets it to nothing. The cases
    // need both, as these are different states of the environment.
    void set(const char* name, const variable& value) {
        // Only the first change of a name saves the old value. A second one would otherwise save
        // the test's own value and put that back at the end.
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
            // The value is copied because the pointer from getenv may not outlive the next setenv.
            // A variable that was unset is saved as nothing, so that the destructor unsets it
            // again.
            saved[name] = old ? variable(old) : std::nullopt;
        }
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~environmentScope() {
        for (const auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::map<std::string, variable> saved;
};

// The folder the password database gives this process's user, when it exists.
std::string accountHome() {
    // A user without an entry gives null, as can happen in a container. Then, or when the entry's
    // folder is not absolute or not there, the result is empty and the tests expect an empty home.
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' && std::filesystem::is_directory(entry->pw_dir)
               ? entry->pw_dir
               : "";
}

using userFoldersTest = engineTest;

TEST_F(userFoldersTest, theBaseFoldersComeFromTheirVariablesOrFromTheHome) {
    const std::string account = accountHome();
    const std::string home = path("home");
    // With no home there is no folder below it either: an empty base stays empty and doesn't
    // become "/.local/share" at the root.
    auto below = [](const std::string& base, const char* tail) { return base.empty() ? base : base + tail; };
    struct environmentCase {
        const char* what;
        variable home, data, config;
        std::string expectedHome, expectedData, expectedConfig;
    };
    // Only an absolute value counts. An empty or relative one is treated as unset, so "./config"
    // falls back on .config in the home, and a HOME that is unset or empty falls back on the
    // account's folder.
    const std::vector<environmentCase> cases = {
        {"all given", home, path("data"), path("config"), home, path("data"), path("config")},
        {"only HOME", home, std::nullopt, std::nullopt, home, home + "/.local/share", home + "/.config"},
        {"empty variables", home, "", "", home, home + "/.local/share", home + "/.config"},
        {"relative variables", home, "data", "./config", home, home + "/.local/share", home + "/.config"},
        {"the root", home, "/", "/", home, "/", "/"},
        {"no HOME, variables given", std::nullopt, path("data"), path("config"), account, path("data"),
         path("config")},
        {"no HOME", std::nullopt, std::nullopt, std::nullopt, account, below(account, "/.local/share"),
         below(account, "/.config")},
        {"empty HOME", "", std::nullopt, "relative", account, below(account, "/.local/share"),
         below(account, "/.config")},
    };
    for (const auto& c : cases) {
        // A new scope for each case puts the variables back before the next one, so no case sees
        // what another has set.
        environmentScope scope;
        scope.set("HOME", c.home);
        scope.set("XDG_DATA_HOME", c.data);
        scope.set("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(homeFolder(), c.expectedHome) << c.what;
        EXPECT_EQ(dataHomeFolder(), c.expectedData) << c.what;
        EXPECT_EQ(configHomeFolder(), c.expectedConfig) << c.what;
    }
}

TEST_F(userFoldersTest, theRuntimeFolderCountsOnlyWhenItIsTheUsersAlone) {
    auto made = [this](const char* name, mode_t mode) {
        const std::string at = path(name);
        std::filesystem::create_directory(at);
        // The mode is set after the folder is made because the umask would otherwise cut bits from
        // it.
        chmod(at.c_str(), mode);
        return at;
    };
    struct runtimeCase {
        const char* what;
        variable value;
        bool counts;
    };
    // The folders are made while this list is built, so they exist before the first case runs. The
    // two differ only in mode, and 0755 is refused since others can get in.
    const std::vector<runtimeCase> cases = {
        {"unset", std::nullopt, false},
        {"relative", "run", false},
        {"open to others", made("open", 0755), false},
        {"the user's, 0700", made("own", 0700), true},
    };
    for (const auto& c : cases) {
        environmentScope scope;
        scope.set("XDG_RUNTIME_DIR", c.value);
        // A folder that doesn't count gives an empty string. The value is read only in the case
        // that counts, which has one.
        EXPECT_EQ(privateRuntimeFolder(), c.counts ? *c.value : std::string()) << c.what;
    }
}

TEST(programPlaceTest, theProgramIsTheRunningExecutableAndItsFolderHasNoTrailingSlash) {
    const std::string program = programPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0], '/');
    // Compares the files themselves and not their names, with the link that Linux keeps to the
    // running executable.
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe")) << program;
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/') << folder;
    // Holds only without a slash at the folder's end, since one would give "//" before the name.
    EXPECT_EQ(folder + "/" + std::filesystem::path(program).filename().string(), program);
}

// An install's layout in the scratch folder, and the places programs in it and around it have.
TEST_F(userFoldersTest, anInstalledProgramFindsItsPartsInTheInstallAndAnyOtherOnlyBesideItself) {
    // Makes the parent folders too, so the list below can name files alone.
    auto made = [this](const std::string& name) {
        const std::string at = path(name);
        std::filesystem::create_directories(std::filesystem::path(at).parent_path());
        std::ofstream(at) << name;
        return at;
    };
    // Each tree stands for one situation. The one in usr is complete, except that help-en.htm lies
    // beside the command and not with the data. In home there is a share folder without the
    // program's own, and in tmp the data and helpers lie above a folder that isn't named bin.
    for (const char* file : {"usr/bin/velmo",
                             "usr/libexec/velmo/velmo-window",
                             "usr/share/velmo/noise.pcm",
                             "usr/share/velmo/help.htm",
                             "usr/bin/help-en.htm",
                             "build/velmo",
                             "build/noise.pcm",
                             "home/bin/velmo",
                             "home/share/other",
                             "tmp/x/velmo",
                             "tmp/share/velmo/noise.pcm",
                             "tmp/libexec/velmo/velmo-window",
                             "opt/data/noise.pcm",
                             "shared/bin/velmo",
                             "shared/share/velmo/noise.pcm",
                             "open/usr/bin/velmo",
                             "open/usr/share/velmo/noise.pcm",
                             "planted/usr/bin/velmo",
                             "planted/usr/share/velmo/noise.pcm",
                             "planted/usr/libexec/velmo/velmo-window"})
        made(file);
    // Folders anyone may write in: a prefix, a data folder, a helpers' folder; and a prefix its
    // group may write in, as /usr/local is.
    chmod(path("shared").c_str(), 0777);
    // The mode is changed on share, one level above the data folder share/velmo. The case below
    // still expects no install, so the folders on the way down count as well.
    chmod(path("open/usr/share").c_str(), 0777);
    // Here only the helpers' way is open to anyone. The prefix and its data are still taken, but
    // the helper is looked for beside the program.
    chmod(path("planted/usr/libexec").c_str(), 0777);
    // Writing by the group is accepted: the cases for usr expect it to be a prefix in spite of
    // this mode.
    chmod(path("usr").c_str(), 02775);
    // The folders of programs, helpers and data, in that order, relative to the prefix. The data
    // folder may also be an absolute path, as a case below has it.
    const installFolders usual{"bin", "libexec/velmo", "share/velmo"};
    struct placeCase {
        const char* what;
        std::string folder;
        installFolders layout;
        std::optional<std::string> prefix;
        std::string noise, help, helpEn, window;
    };
    const std::string usr = path("usr");
    // The prefix is what remains when the program's folder loses its bin or helpers' part:
    // usr/libexec/velmo without libexec/velmo leaves usr. A data file is taken from the data
    // folder if it is there, else the path beside the program is given, whether or not a file
    // exists at it. So help-en.htm comes out in usr/bin for the command and in usr/libexec/velmo
    // for the window program, where there is none.
    const std::vector<placeCase> cases = {
        {"the installed command", usr + "/bin", usual, usr, usr + "/share/velmo/noise.pcm",
         usr + "/share/velmo/help.htm", usr + "/bin/help-en.htm", usr + "/libexec/velmo/velmo-window"},
        {"the installed window program", usr + "/libexec/velmo", usual, usr, usr + "/share/velmo/noise.pcm",
         usr + "/share/velmo/help.htm", usr + "/libexec/velmo/help-en.htm",
         usr + "/libexec/velmo/velmo-window"},
        {"the build folder", path("build"), usual, std::nullopt, path("build/noise.pcm"),
         path("build/help.htm"), path("build/help-en.htm"), path("build/velmo-window")},
        {"a bin folder with no data folder beside", path("home/bin"), usual, std::nullopt,
         path("home/bin/noise.pcm"), path("home/bin/help.htm"), path("home/bin/help-en.htm"),
         path("home/bin/velmo-window")},
        {"a folder with an install's parts above it", path("tmp/x"), usual, std::nullopt,
         path("tmp/x/noise.pcm"), path("tmp/x/help.htm"), path("tmp/x/help-en.htm"),
         path("tmp/x/velmo-window")},
        {"a prefix anyone may write in", path("shared/bin"), usual, std::nullopt,
         path("shared/bin/noise.pcm"), path("shared/bin/help.htm"), path("shared/bin/help-en.htm"),
         path("shared/bin/velmo-window")},
        {"a data folder anyone may write in", path("open/usr/bin"), usual, std::nullopt,
         path("open/usr/bin/noise.pcm"), path("open/usr/bin/help.htm"), path("open/usr/bin/help-en.htm"),
         path("open/usr/bin/velmo-window")},
        {"a helpers' folder anyone may write in", path("planted/usr/bin"), usual, path("planted/usr"),
         path("planted/usr/share/velmo/noise.pcm"), path("planted/usr/bin/help.htm"),
         path("planted/usr/bin/help-en.htm"), path("planted/usr/bin/velmo-window")},
        {"a data folder outside the prefix",
         usr + "/bin",
         {"bin", "libexec/velmo", path("opt/data")},
         usr,
         path("opt/data/noise.pcm"),
         usr + "/bin/help.htm",
         usr + "/bin/help-en.htm",
         usr + "/libexec/velmo/velmo-window"},
        {"a helpers' folder that climbs out of the prefix",
         usr + "/libexec/velmo",
         {"bin", "../usr/libexec/velmo", "share/velmo"},
         std::nullopt,
         usr + "/libexec/velmo/noise.pcm",
         usr + "/libexec/velmo/help.htm",
         usr + "/libexec/velmo/help-en.htm",
         usr + "/libexec/velmo/velmo-window"},
    };
    for (const auto& c : cases) {
        // The place follows from the folder and layout passed in and from what is on the disk, so
        // the scratch trees can be tried without running a program in them.
        const programPlace place = placeOf(c.folder, c.layout);
        EXPECT_EQ(place.prefix, c.prefix) << c.what;
        EXPECT_EQ(place.installed(), c.prefix.has_value()) << c.what;
        EXPECT_EQ(place.dataFile("noise.pcm"), c.noise) << c.what;
        EXPECT_EQ(place.dataFile("help.htm"), c.help) << c.what;
        EXPECT_EQ(place.dataFile("help-en.htm"), c.helpEn) << c.what;
        EXPECT_EQ(place.helperFile("velmo-window"), c.window) << c.what;
    }
    // An install at the root of the file system.
    EXPECT_EQ(placeOf("/bin", {"bin", "libexec/velmo", path("opt/data")}).prefix, "/");
    // The absolute data folder lets this work without a /share/velmo on the machine. The helper's
    // place would be /libexec/velmo/velmo-window, and with no such file the path beside the
    // program is given, with a single slash after the root.
    EXPECT_EQ(placeOf("/bin", {"bin", "libexec/velmo", path("opt/data")}).helperFile("velmo-window"),
              "/bin/velmo-window");
}

TEST(programPlaceTest, theTestsRunFromTheBuildFolderAndFindTheirFilesBesideThemselves) {
    // Uses the real place of the test program, so this holds only while the tests are not run from
    // an install's own folders.
    const programPlace place = runningProgramPlace();
    EXPECT_FALSE(place.installed()) << place.folder;
    EXPECT_EQ(place.dataFile("noise.pcm"), programFolder() + "/noise.pcm");
}

} // namespace

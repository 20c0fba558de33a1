// The user's folders as the environment and the account give them, and the program's own place.

#include "base/userFolders.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    void set(const char* name, const variable& value) {
        if (!saved.count(name)) {
            const char* old = std::getenv(name);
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
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && entry->pw_dir[0] == '/' && std::filesystem::is_directory(entry->pw_dir)
               ? entry->pw_dir
               : "";
}

using userFoldersTest = engineTest;

TEST_F(userFoldersTest, theBaseFoldersComeFromTheirVariablesOrFromTheHome) {
    const std::string account = accountHome();
    const std::string home = path("home");
    auto below = [](const std::string& base, const char* tail) { return base.empty() ? base : base + tail; };
    struct environmentCase {
        const char* what;
        variable home, data, config;
        std::string expectedHome, expectedData, expectedConfig;
    };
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
        chmod(at.c_str(), mode);
        return at;
    };
    struct runtimeCase {
        const char* what;
        variable value;
        bool counts;
    };
    const std::vector<runtimeCase> cases = {
        {"unset", std::nullopt, false},
        {"relative", "run", false},
        {"open to others", made("open", 0755), false},
        {"the user's, 0700", made("own", 0700), true},
    };
    for (const auto& c : cases) {
        environmentScope scope;
        scope.set("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(privateRuntimeFolder(), c.counts ? *c.value : std::string()) << c.what;
    }
}

TEST(programPlaceTest, theProgramIsTheRunningExecutableAndItsFolderHasNoTrailingSlash) {
    const std::string program = programPath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0], '/');
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe")) << program;
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/') << folder;
    EXPECT_EQ(folder + "/" + std::filesystem::path(program).filename().string(), program);
}

} // namespace

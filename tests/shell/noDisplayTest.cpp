// The program started where no window can be opened (over ssh, in a plain console): it says so and
// ends instead of running an invisible window that never exits.

#include "../engine/childProcess.h"
#include "testSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class runtimeFolder { private0700, unset };

struct noDisplayCase {
    const char* label;
    std::vector<std::string> args;
    runtimeFolder runtime;
};

void PrintTo(const noDisplayCase& c, std::ostream* os) {
    *os << c.label;
}

class noDisplayTest : public engineTest, public ::testing::WithParamInterface<noDisplayCase> {
protected:
    // Runs the program with the arguments and without any display; its exit code, or nothing when
    // it was still running after 20 s.
    std::optional<int> runWithoutDisplay(const noDisplayCase& c) {
        std::vector<std::string> added = {"HOME=" + path("home"), "XDG_CONFIG_HOME=" + path("config"),
                                          "XDG_DATA_HOME=" + path("data")};
        if (c.runtime == runtimeFolder::private0700) {
            // A runtime folder of its own: a start elsewhere at the same moment is not this one's first.
            std::filesystem::create_directory(path("runtime"));
            std::filesystem::permissions(path("runtime"), std::filesystem::perms::owner_all);
            added.push_back("XDG_RUNTIME_DIR=" + path("runtime"));
        } else {
            // The instance is named after the Wayland display, which nobody serves: a name of its
            // own keeps this start apart from others, and Wayland's client looks for it in vain.
            added.push_back("WAYLAND_DISPLAY=velmo-none-" + folder.filename().string());
        }
        std::vector<std::string> environment =
            environmentWith({"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "HOME=", "XDG_CONFIG_HOME=",
                             "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="},
                            added);
        std::vector<std::string> argvText = {VELMO_EXECUTABLE};
        argvText.insert(argvText.end(), c.args.begin(), c.args.end());
        const std::string errors = path("stderr.txt");
        return runInChild([&] {
            std::vector<char*> argv = execList(argvText), envp = execList(environment);
            int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0 || chdir(folder.c_str()) != 0)
                return 126;
            execve(argv[0], argv.data(), envp.data());
            return 127;
        });
    }
    std::string errorsWritten() const {
        std::ifstream in(path("stderr.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_P(noDisplayTest, saysSoPointsToTheRendererAndEndsWithOne) {
    EXPECT_EQ(runWithoutDisplay(GetParam()), 1) << errorsWritten();
    const std::string errors = errorsWritten();
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    EXPECT_NE(errors.find("velmo render"), std::string::npos) << errors;
    // Only the program's own lines: none of the display libraries' complaints.
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("velmo", 0) == 0 || line.rfind("Cannot ", 0) == 0) << line;
}

INSTANTIATE_TEST_SUITE_P(
    starts, noDisplayTest,
    ::testing::Values(noDisplayCase{"bare", {}, runtimeFolder::private0700},
                      noDisplayCase{"mistypedCommand", {"play", "x.vlm"}, runtimeFolder::private0700},
                      noDisplayCase{"withoutRuntimeFolder", {}, runtimeFolder::unset},
                      noDisplayCase{"projectWithoutRuntimeFolder", {"x.vlm"}, runtimeFolder::unset}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

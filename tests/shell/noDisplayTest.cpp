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

class noDisplayTest : public engineTest, public ::testing::WithParamInterface<std::vector<std::string>> {
protected:
    // Runs the program with the arguments and without any display; its exit code, or nothing when
    // it was still running after 20 s.
    std::optional<int> runWithoutDisplay(const std::vector<std::string>& args) {
        // A runtime folder of its own: a start elsewhere at the same moment is not this one's first.
        std::filesystem::create_directory(path("runtime"));
        std::filesystem::permissions(path("runtime"), std::filesystem::perms::owner_all);
        std::vector<std::string> environment =
            environmentWith({"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "HOME=", "XDG_CONFIG_HOME=",
                             "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="},
                            {"HOME=" + path("home"), "XDG_CONFIG_HOME=" + path("config"),
                             "XDG_DATA_HOME=" + path("data"), "XDG_RUNTIME_DIR=" + path("runtime")});
        std::vector<std::string> argvText = {VELMO_EXECUTABLE};
        argvText.insert(argvText.end(), args.begin(), args.end());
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
}

INSTANTIATE_TEST_SUITE_P(starts, noDisplayTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"play", "x.vlm"}),
                         [](const auto& info) { return info.index == 0 ? "bare" : "mistypedCommand"; });

} // namespace

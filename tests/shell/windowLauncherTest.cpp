// velmo hands everything but the command line to velmo-window beside it: the same arguments, its
// exit code, and a clear message when the window program is missing.

#include "testSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

class windowLauncherTest : public engineTest {
protected:
    // A copy of velmo in a folder of its own, so that the velmo-window beside it is the test's.
    std::string copyOfVelmo() {
        std::filesystem::create_directories(path("program"));
        std::string copy = path("program/velmo");
        std::filesystem::copy_file(VELMO_EXECUTABLE, copy);
        return copy;
    }

    // Runs the command line through the shell; the exit code, with stdout and stderr in files.
    int run(const std::string& command) {
        int status = std::system((command + " >" + path("out.txt") + " 2>" + path("err.txt")).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string text(const std::string& name) {
        std::ifstream in(path(name));
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

TEST_F(windowLauncherTest, theWindowProgramGetsTheArgumentsAndGivesTheExitCode) {
    std::string velmo = copyOfVelmo();
    std::ofstream(path("program/velmo-window")) << "#!/bin/sh\necho \"$0|$*\"\nexit 7\n";
    std::filesystem::permissions(path("program/velmo-window"), std::filesystem::perms::owner_all);

    EXPECT_EQ(run(velmo + " --zoom 2 'Новый звук.vlm'"), 7);
    EXPECT_EQ(text("out.txt"), path("program/velmo-window") + "|--zoom 2 Новый звук.vlm\n");
}

TEST_F(windowLauncherTest, aMissingWindowProgramIsSaidAndFails) {
    std::string velmo = copyOfVelmo();
    EXPECT_EQ(run(velmo), 1);
    EXPECT_NE(text("err.txt").find(path("program/velmo-window") + " cannot be started"), std::string::npos)
        << text("err.txt");
}

// The command line stays with velmo itself, with no window program at all.
TEST_F(windowLauncherTest, renderAndHelpNeedNoWindowProgram) {
    std::string velmo = copyOfVelmo();
    EXPECT_EQ(run(velmo + " --help"), 0);
    EXPECT_NE(text("out.txt").find("velmo render"), std::string::npos);
    EXPECT_EQ(run(velmo + " render --help"), 0);
    EXPECT_EQ(run(velmo + " render --rate 8000"), 2);
}

} // namespace

// The folder of a path, as the writes, the sweeps and the command line take it: always ending with
// '/', so that the folder and a name make a path again.

#include "base/filePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(filePathTest, theFolderOfAPathEndsWithItsLastSlash) {
    struct pathCase {
        std::string path;
        std::string folder;
    };
    const std::vector<pathCase> cases = {
        {"/home/user/.config/velmo/settings.ini", "/home/user/.config/velmo/"},
        {"prj/Гудок.vlm", "prj/"},
        {"./Гудок.vlm", "./"},
        {"../up.wav", "../"},
        {"/settings.ini", "/"},
        {"/", "/"},
        {"a/b/", "a/b/"},
        {"a//b", "a//"},
        {"/usr/bin/velmo", "/usr/bin/"},
        // A bare name is in the working folder.
        {"Гудок.vlm", "./"},
        {".velmo12_0.tmp", "./"},
        {"", "./"},
    };
    for (const auto& c : cases) {
        const std::string folder = folderOf(c.path);
        EXPECT_EQ(folder, c.folder) << "'" << c.path << "'";
        // The folder and the file name make a path to the same file.
        if (!c.path.empty() && c.path.back() != '/') {
            const std::string name = c.path.substr(c.path.rfind('/') + 1);
            const std::string again = folder + name;
            EXPECT_TRUE(again == c.path || again == "./" + c.path) << "'" << c.path << "'";
        }
    }
}

} // namespace

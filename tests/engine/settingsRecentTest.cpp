// The projects opened last: most recent first, each once, at most eight, files that are gone
// left out, kept in a file of their own across starts.

#include "engine/settingsRecent.h"
#include "testSupport.h"

#include <filesystem>
#include <fstream>

namespace {

class recentProjectsTest : public engineTest {
protected:
    // Puts a real file of one byte at the path, since a list that is loaded drops files that do
    // not exist.
    std::string project(const std::string& name) {
        std::ofstream(path(name)) << "x";
        return path(name);
    }
};

TEST_F(recentProjectsTest, theNewestComesFirstEachOnceAndEightAtMost) {
    std::vector<std::string> recent;
    // Ten projects, 0 to 9, go in one by one; with eight kept, 0 and 1 fall off the end, which
    // leaves 9 in front and 2 last.
    for (int i = 0; i < 10; ++i)
        recent = withRecentProject(recent, "/p/" + std::to_string(i) + ".vlm");
    ASSERT_EQ(recent.size(), recentProjectsKept);
    EXPECT_EQ(recent.front(), "/p/9.vlm");
    EXPECT_EQ(recent.back(), "/p/2.vlm");
    // A project already listed moves to the front instead of being added, so the count stays eight
    // and 2 is not pushed out.
    recent = withRecentProject(recent, "/p/5.vlm");
    EXPECT_EQ(recent, (std::vector<std::string>{"/p/5.vlm", "/p/9.vlm", "/p/8.vlm", "/p/7.vlm", "/p/6.vlm",
                                                "/p/4.vlm", "/p/3.vlm", "/p/2.vlm"}));
    // The file holds one path a line, so a line feed inside a name would read back as two entries;
    // the list stays as it was.
    EXPECT_EQ(withRecentProject(recent, "/p/new\nline.vlm"), recent) << "a name the file cannot hold";
}

TEST_F(recentProjectsTest, theListComesBackFromItsFileWithoutTheFilesThatAreGone) {
    const std::string list = path("config/velmo/recent-projects");
    const std::vector<std::string> kept = {project("b.vlm"), project("gone.vlm"), project("a.vlm")};
    ASSERT_TRUE(saveRecentProjects(kept, list)) << "the folder is made";
    std::filesystem::remove(path("gone.vlm"));
    EXPECT_EQ(loadRecentProjects(list), (std::vector<std::string>{path("b.vlm"), path("a.vlm")}));

    // Written by hand: relative paths, folders, doubles and lines past eight are left out.
    std::ofstream(list) << path("a.vlm") << "\nrelative.vlm\n"
                        << folder.string() << "\n"
                        << path("a.vlm") << "\n\n"
                        << path("b.vlm") << "\n";
    // The order of the file is kept, and of two equal lines the first counts.
    EXPECT_EQ(loadRecentProjects(list), (std::vector<std::string>{path("a.vlm"), path("b.vlm")}));
    EXPECT_TRUE(loadRecentProjects(path("missing")).empty());
    EXPECT_TRUE(loadRecentProjects(folder.string()).empty()) << "a folder is no list";
}

TEST_F(recentProjectsTest, aListThatCannotBeWrittenSaysWhere) {
    // A plain file where the list's folder should be makes the save fail whatever the user's
    // rights are.
    std::ofstream(path("file")) << "x";
    const std::string list = path("file") + "/recent-projects";
    result<void> saved = saveRecentProjects({path("file")}, list);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "Ошибка при сохранении настроек в " + list);
}

} // namespace

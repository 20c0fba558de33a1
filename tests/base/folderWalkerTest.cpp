// The one walk over a folder's names: every name but "." and "..", and which of them are regular
// files when a link counts as its target and when it counts as itself.

#include "base/folderWalker.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The walker goes forward only in these tests, so a helper that reads it to the end uses it up.
// Calls to regularFile still work afterwards, as they take a name and not a place in the walk.
class folderWalkerTest : public engineTest {
protected:
    // Every name the walker gives, each with how often it came.
    static std::map<std::string, int> namesOf(folderWalker& walker) {
        // Counts instead of a set, so that a name given twice shows as 2 and fails the comparison.
        std::map<std::string, int> names;
        while (const char* name = walker.next())
            ++names[name];
        return names;
    }
};

TEST_F(folderWalkerTest, namesEveryEntryOnceAndTellsRegularFilesByTheLinkRule) {
    struct entryCase {
        const char* name;
        const char* kind; // "file" (of `bytes` bytes), "link" to target, or a makeSpecialFile kind
        const char* target;
        // For a link this is the size of its target: toSound.wav expects the 7 bytes of sound.wav.
        // It is compared only where following the link ends at a regular file.
        size_t bytes;
        bool regularFollowed;
        bool regularAsItself;
    };
    const std::vector<entryCase> cases = {
        {"sound.wav", "file", nullptr, 7, true, true},
        {".hidden", "file", nullptr, 3, true, true},
        {"empty.vlm", "file", nullptr, 0, true, true},
        {"toSound.wav", "link", "sound.wav", 7, true, false},
        {"dangling.wav", "link", "gone.wav", 0, false, false},
        {"toFolder", "link", "folder", 0, false, false},
        {"folder", "folder", nullptr, 0, false, false},
        {"pipe.wav", "fifo", nullptr, 0, false, false},
        {"zero.wav", "linkToDevZero", nullptr, 0, false, false},
    };
    // The order of the entries doesn't matter: a symbolic link may be made before its target, as
    // toFolder is made before folder, and dangling.wav never gets one.
    for (const auto& c : cases) {
        const std::string at = path(c.name);
        const std::string kind = c.kind;
        if (kind == "file")
            std::ofstream(at, std::ios::binary) << std::string(c.bytes, 'x');
        else if (kind == "link")
            std::filesystem::create_symlink(c.target, at);
        else
            ASSERT_TRUE(makeSpecialFile(at, kind)) << c.name;
    }

    folderWalker walker(folder.string());
    ASSERT_TRUE(walker.isOpen());
    ASSERT_GE(walker.fd(), 0);
    const std::map<std::string, int> names = namesOf(walker);
    // The number of distinct names rules out extra entries, and the loop below finds each expected
    // name exactly once. Together they leave no room for a missing, doubled or foreign name.
    EXPECT_EQ(names.size(), cases.size());
    EXPECT_EQ(names.count("."), 0u);
    EXPECT_EQ(names.count(".."), 0u);
    for (const auto& c : cases) {
        auto found = names.find(c.name);
        EXPECT_TRUE(found != names.end() && found->second == 1) << c.name;
        // The same name is asked under both rules. For toSound.wav, follow reaches the regular
        // file and gives a status, while asItself sees the link and gives none.
        auto followed = walker.regularFile(c.name, linkRule::follow);
        auto asItself = walker.regularFile(c.name, linkRule::asItself);
        EXPECT_EQ(followed.has_value(), c.regularFollowed) << c.name;
        EXPECT_EQ(asItself.has_value(), c.regularAsItself) << c.name;
        if (followed) {
            EXPECT_EQ(followed->size, c.bytes) << c.name;
        }
    }
    EXPECT_FALSE(walker.regularFile("missing.wav", linkRule::follow));
    // At its end the walk stays there.
    EXPECT_EQ(walker.next(), nullptr);
}

TEST_F(folderWalkerTest, givesTheModificationTimeOfTheFile) {
    std::ofstream(path("old.wav")) << "x";
    // utimensat takes the access time first and the modification time second. A fixed time in the
    // past can't be mistaken for the moment the file was written.
    struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("old.wav").c_str(), times, 0), 0);
    folderWalker walker(folder.string());
    auto status = walker.regularFile("old.wav", linkRule::follow);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->modified, 978307200);
}

TEST_F(folderWalkerTest, aFolderThatCannotBeReadNamesNothing) {
    std::ofstream(path("plain")) << "x";
    // Three ways to fail: no such name, a name that is a plain file, and a parent folder that is
    // missing.
    for (const std::string& missing : {path("nothing"), path("plain"), path("nothing/deeper")}) {
        folderWalker walker(missing);
        EXPECT_FALSE(walker.isOpen()) << missing;
        EXPECT_EQ(walker.fd(), -1) << missing;
        EXPECT_EQ(walker.next(), nullptr) << missing;
        // The file "plain" does exist in the scratch folder, but a walker that opened nothing must
        // not find it.
        EXPECT_FALSE(walker.regularFile("plain", linkRule::follow)) << missing;
    }
    // A failed open gives -1, so its result can be handed on unchecked and the walk is merely
    // empty.
    folderWalker closed(-1);
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(closed.next(), nullptr);
}

TEST_F(folderWalkerTest, anEmptyPathIsTheWorkingFolder) {
    std::filesystem::create_directory(path("work"));
    std::ofstream(path("work/here.vlm")) << "x";
    // The working folder belongs to the whole process. It is put back before the names are
    // compared, so that later tests don't run inside the scratch folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(path("work"));
    std::map<std::string, int> names;
    {
        folderWalker walker("");
        names = namesOf(walker);
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(names, (std::map<std::string, int>{{"here.vlm", 1}}));
}

TEST_F(folderWalkerTest, aHeldFolderIsWalkedAndStaysTheCallers) {
    std::filesystem::create_directory(path("held"));
    std::ofstream(path("held/a")) << "x";
    std::ofstream(path("held/b")) << "x";
    const int held = open(path("held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    {
        folderWalker walker(held);
        ASSERT_TRUE(walker.isOpen());
        // The walker holds a descriptor of another number, so the end of its life can close its
        // own and leave the caller's open.
        EXPECT_NE(walker.fd(), held);
        EXPECT_EQ(namesOf(walker), (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
        EXPECT_TRUE(walker.regularFile("a", linkRule::asItself));
    }
    // The walk is over, and the caller's descriptor still names the folder.
    struct stat info;
    EXPECT_EQ(fstat(held, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Looking up "b" through the descriptor shows that it still serves as a folder after the walk,
    // not only that its number is in use.
    EXPECT_EQ(fstatat(held, "b", &info, 0), 0);
    close(held);
}

} // namespace

// "Очистка памяти": which WAV files go and which stay, the kilobytes reported, the failure message,
// and whether the open project's sound was among those deleted.

#include "shell/cleanUp.h"
#include "testSupport.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The expected messages are spelled out here in full, so a change of wording in the program makes
// these tests fail.
const std::string freedPrefix = "Временные файлы удалены, освобождено ";
const std::string failureText = "Из-за ошибки некоторые файлы не были удалены!";

// Takes kilobytes already rounded down by the caller: 3000 freed bytes are written as 2.
std::string freedText(uint64_t kilobytes) {
    return freedPrefix + std::to_string(kilobytes) + " КБ.";
}

// Keeps a file from being deleted while it lives: its folder made read-only, and where that does
// not stop the user (root), the file marked immutable. undeletable() says whether either held.
class undeletableFile {
public:
    // Deleting a file needs write permission on its folder, not on the file, hence the mode change
    // on the folder. Root passes over mode bits, so only root goes on to the immutable flag.
    undeletableFile(const std::filesystem::path& folder, const std::string& name)
        : folder(folder), file((folder / name).string()) {
        chmod(folder.c_str(), 0555);
        if (geteuid() != 0)
            return;
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        // The present flags are read first so that the others survive the write. On a file system
        // without such flags the ioctl fails, immutable stays false and undeletable() tells root
        // so.
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
    }
    // The flag has to be cleared again, because not even root can delete an immutable file and the
    // scratch folder could not be removed afterwards.
    ~undeletableFile() {
        if (immutable) {
            int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // Only the one bit is taken away; the flags are read anew and the rest written
                // back as found.
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                close(fd);
        }
        chmod(folder.c_str(), 0755);
    }
    // For an ordinary user the read-only folder is taken to be enough; for root the answer depends
    // on the flag having been set.
    bool undeletable() const { return geteuid() != 0 || immutable; }

private:
    std::filesystem::path folder;
    std::string file;
    bool immutable = false;
};

class cleanUpTest : public engineTest {
protected:
    // The content is no WAV header: the clean-up is tested on names, sizes and file types, not on
    // valid sound data.
    void sized(const std::string& name, size_t bytes) {
        writeFile(name, std::vector<unsigned char>(bytes, 1));
    }
    // Looks at the entry itself, so a link counts as present whatever it points to, and the error
    // code keeps a missing file from throwing.
    bool exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::symlink_status(path(name), ignored).type() !=
               std::filesystem::file_type::not_found;
    }
    // Earlier messages are dropped, so a test sees just those of its latest call. The pump count
    // is not reset and adds up over calls.
    cleanUpResult clean(const soundProject* open = nullptr) {
        messages.shown.clear();
        return cleanTemporaryFiles(projects, open, [this] { ++pumps; });
    }

    int pumps = 0;
};

// b.wav has no project and c.vlm has no sound, so a.wav alone goes: 3000 / 1024 is 2.9, reported
// as 2.
TEST_F(cleanUpTest, onlyTheWavFileOfAProjectGoesAndTheReportRoundsTheKilobytesDown) {
    sized("a.vlm", 10);
    sized("a.wav", 3000);
    sized("b.wav", 5000);
    sized("c.vlm", 10);

    cleanUpResult first = clean();
    EXPECT_FALSE(exists("a.wav"));
    EXPECT_TRUE(exists("a.vlm"));
    EXPECT_TRUE(exists("b.wav"));
    EXPECT_TRUE(exists("c.vlm"));
    EXPECT_EQ(first.freedBytes, 3000u);
    EXPECT_FALSE(first.failed);
    ASSERT_EQ(messages.texts(), std::vector<std::string>{freedText(2)});
    EXPECT_EQ(messages.shown[0].icon, messageIcon::information);
    // Messages are pumped while the folder is read and after the file goes.
    EXPECT_GE(pumps, 4 + 1);

    // The project is still there but its sound is gone. That is no failure, and the user is still
    // told, with 0.
    cleanUpResult second = clean();
    EXPECT_EQ(second.freedBytes, 0u);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{freedText(0)});
}

TEST_F(cleanUpTest, namesMatchWhateverTheirLetterCase) {
    sized("Song.VLM", 10);
    sized("SONG.wav", 2048);
    sized("Звук.vlm", 10);
    sized("ЗВУК.WAV", 4096);
    sized("ёлка.vlm", 10);
    sized("елка.wav", 100); // another letter, another name

    cleanUpResult result = clean();
    EXPECT_FALSE(exists("SONG.wav"));
    EXPECT_FALSE(exists("ЗВУК.WAV"));
    EXPECT_TRUE(exists("елка.wav"));
    EXPECT_TRUE(exists("Song.VLM"));
    EXPECT_TRUE(exists("Звук.vlm"));
    // 2048 + 4096. The exact bytes matter here: had the 100 of the unmatched file been added, the
    // message would still say 6.
    EXPECT_EQ(result.freedBytes, 6144u);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{freedText(6)});
}

// Each odd WAV entry has a project file of the same name beside it, so only its type can save it.
TEST_F(cleanUpTest, onlyRegularFilesGoAndLinksAreNeitherFollowedNorDeleted) {
    auto outside = folder / "outside";
    std::filesystem::create_directory(outside);
    writeFile("outside/keep.wav", std::vector<unsigned char>(4096, 2));
    sized("link.vlm", 10);
    std::filesystem::create_symlink(outside / "keep.wav", path("link.wav"));
    sized("dir.vlm", 10);
    std::filesystem::create_directory(path("dir.wav"));
    sized("pipe.vlm", 10);
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0666), 0);
    // A directory named like a project file is none.
    std::filesystem::create_directory(path("folder.vlm"));
    sized("folder.wav", 1024);
    // A link to a project file stands for it.
    sized("real.project", 10);
    // Links are treated differently on the two sides: one to a project file counts as a project,
    // while one in place of a sound is left alone. The target's extension keeps it from counting
    // by itself.
    std::filesystem::create_symlink(path("real.project"), path("linked.vlm"));
    sized("linked.wav", 1024);

    cleanUpResult result = clean();
    EXPECT_TRUE(exists("link.wav"));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.wav"));
    EXPECT_EQ(std::filesystem::file_size(outside / "keep.wav"), 4096u);
    EXPECT_TRUE(exists("dir.wav"));
    EXPECT_TRUE(exists("pipe.wav"));
    EXPECT_TRUE(exists("folder.wav"));
    EXPECT_FALSE(exists("linked.wav"));
    EXPECT_EQ(result.freedBytes, 1024u);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{freedText(1)});
}

TEST_F(cleanUpTest, theOpenProjectsSoundIsReportedWhenItWent) {
    sized("open.vlm", 10);
    sized("open.wav", 100);
    sized("other.vlm", 10);
    sized("other.wav", 100);
    soundProject open;
    open.name = "open";
    soundProject unsaved;
    unsaved.name = "unsaved";

    // Both sounds go in this call although the project passed in has none; the result tells of
    // that project's sound, not of deletions in general.
    EXPECT_FALSE(clean(&unsaved).openProjectWavDeleted);
    EXPECT_FALSE(exists("open.wav"));
    sized("open.wav", 100);
    EXPECT_TRUE(clean(&open).openProjectWavDeleted);
    // Nothing left to delete: nothing reported.
    EXPECT_FALSE(clean(&open).openProjectWavDeleted);
    EXPECT_FALSE(clean(nullptr).openProjectWavDeleted);
    // The project's own flags are the caller's business.
    EXPECT_TRUE(open.wavStale);
    EXPECT_FALSE(open.modified);
}

TEST_F(cleanUpTest, aFileThatCannotBeDeletedIsNotCountedAndTheUserIsTold) {
    sized("a.vlm", 10);
    sized("a.wav", 3000);
    sized("b.vlm", 10);
    sized("b.wav", 2048);
    {
        // The guard sits in its own block, and its destructor also runs when the skip or a failed
        // assertion leaves the test early, so the folder becomes writable again.
        undeletableFile guard(folder, "a.wav");
        if (!guard.undeletable())
            GTEST_SKIP() << "no way to keep a file from being deleted here";
        cleanUpResult result = clean();
        EXPECT_TRUE(result.failed);
        EXPECT_TRUE(exists("a.wav"));
        if (geteuid() == 0) {
            // Only a.wav was kept; the folder itself was writable to root.
            EXPECT_FALSE(exists("b.wav"));
            EXPECT_EQ(result.freedBytes, 2048u);
            EXPECT_EQ(messages.texts(), (std::vector<std::string>{freedText(2), failureText}));
        } else {
            // For an ordinary user the read-only folder protects b.wav as well, so nothing is
            // freed. Both messages still appear, the amount first and the warning second.
            EXPECT_EQ(result.freedBytes, 0u);
            EXPECT_EQ(messages.texts(), (std::vector<std::string>{freedText(0), failureText}));
        }
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].icon, messageIcon::warning);
    }
}

TEST_F(cleanUpTest, aFileReplacedWhileMessagesArePumpedIsNotDeleted) {
    sized("a.vlm", 10);
    sized("a.wav", 3000);
    // Once the folder has been read, the sound turns into a folder of the user's.
    int pumped = 0;
    // Called directly because the callback of clean() only counts. This one changes the folder in
    // the middle of the run.
    cleanUpResult result = cleanTemporaryFiles(projects, nullptr, [&] {
        // Equality, not a minimum, makes the swap happen once. The file put inside shows
        // afterwards that the new folder kept its content.
        if (++pumped == 4) {
            std::filesystem::remove(path("a.wav"));
            std::filesystem::create_directory(path("a.wav"));
            writeFile("a.wav/inside", {1});
        }
    });
    EXPECT_TRUE(std::filesystem::exists(path("a.wav/inside")));
    EXPECT_TRUE(result.failed);
    // The 3000 bytes of the file seen earlier must not be counted, since it was not the clean-up
    // that removed it.
    EXPECT_EQ(result.freedBytes, 0u);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{freedText(0), failureText}));
}

// A missing folder is an empty result, not a failure: failed stays false and no warning follows
// the zero.
TEST_F(cleanUpTest, aFolderThatCannotBeReadFreesNothing) {
    projects.prjPath = path("missing") + "/";
    projects.wavPath = projects.prjPath;
    cleanUpResult result = clean();
    EXPECT_EQ(result.freedBytes, 0u);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{freedText(0)});
}

TEST_F(cleanUpTest, soundsInASeparateWavFolderGoByTheProjectsOfTheProjectFolder) {
    std::filesystem::create_directory(folder / "sounds");
    sized("tune.vlm", 10);
    sized("tune.wav", 1024); // not in the WAV folder: stays
    sized("sounds/tune.wav", 2048);
    sized("sounds/drum.wav", 2048);
    // Only the WAV folder moves; projects are still looked up in the scratch folder. Of the two
    // files in sounds, just tune.wav has a project there, which gives the 2048 bytes.
    projects.wavPath = path("sounds") + "/";
    cleanUpResult result = clean();
    EXPECT_TRUE(exists("tune.wav"));
    EXPECT_FALSE(exists("sounds/tune.wav"));
    EXPECT_TRUE(exists("sounds/drum.wav"));
    EXPECT_EQ(result.freedBytes, 2048u);
}

} // namespace

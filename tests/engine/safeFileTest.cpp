// Temporary files of replaceFile: a write holds its temporary locked for its whole life, and only
// one nobody holds is taken for a killed write's and removed, by the next write to its folder.

#include "engine/safeFile.h"
#include "engine/childProcess.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t halfOfTheFile = 4096;

bool writeBytes(std::FILE* file, size_t count, char value) {
    const std::vector<char> bytes(count, value);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// A replaceFile of another process, stopped half-way through filling its temporary file until the
// test lets it go on or kills it.
class stoppedWriter {
public:
    explicit stoppedWriter(const std::string& target) {
        if (pipe2(reached, O_CLOEXEC) != 0 || pipe2(resume, O_CLOEXEC) != 0)
            return;
        child = fork();
        if (child == 0) {
            close(reached[0]);
            close(resume[1]);
            const bool written = replaceFile(
                target,
                [this](std::FILE* file) {
                    char c = 1;
                    if (!writeBytes(file, halfOfTheFile, 'a') || std::fflush(file) != 0 ||
                        write(reached[1], &c, 1) != 1)
                        return false;
                    // A byte lets it go on; the test's end of the pipe closing stops it.
                    return read(resume[0], &c, 1) == 1 && writeBytes(file, halfOfTheFile, 'b');
                },
                false);
            _exit(written ? 0 : 1);
        }
        close(reached[1]);
        close(resume[0]);
        reached[1] = resume[0] = -1;
        char c;
        // The end of the pipe, should the child fail before, ends the wait too.
        inside = child > 0 && read(reached[0], &c, 1) == 1;
    }
    ~stoppedWriter() {
        if (child > 0)
            kill();
        for (int fd : {reached[0], reached[1], resume[0], resume[1]})
            if (fd >= 0)
                close(fd);
    }
    stoppedWriter(const stoppedWriter&) = delete;
    stoppedWriter& operator=(const stoppedWriter&) = delete;

    // Whether it stopped inside its write.
    bool isInside() const { return inside; }
    void kill() {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    // Lets it write the rest: its exit code, 0 when replaceFile succeeded.
    int finish() {
        char c = 1;
        int status = 0;
        if (write(resume[1], &c, 1) != 1 || waitpid(child, &status, 0) != child)
            return -1;
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int reached[2] = {-1, -1};
    int resume[2] = {-1, -1};
    pid_t child = -1;
    bool inside = false;
};

class safeFileTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        std::filesystem::create_directories(folder / "sub");
    }

    bool writeSmallFile(const std::string& target) {
        return replaceFile(target, [](std::FILE* file) { return writeBytes(file, 16, 'x'); });
    }
};

TEST_F(safeFileTest, aKilledWritesTemporaryGoesWithTheNextWriteToItsFolder) {
    {
        stoppedWriter writer(path("sub/sound.wav"));
        ASSERT_TRUE(writer.isInside());
        writer.kill();
    }
    ASSERT_EQ(temporariesIn(path("sub")).size(), 1u);
    // A write elsewhere leaves that folder alone.
    ASSERT_TRUE(writeSmallFile(path("elsewhere.vlm")));
    ASSERT_EQ(temporariesIn(path("sub")).size(), 1u);

    ASSERT_TRUE(writeSmallFile(path("sub/other.vlm")));
    EXPECT_EQ(temporariesIn(path("sub")), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(path("sub/sound.wav")));
    EXPECT_EQ(std::filesystem::file_size(path("sub/other.vlm")), 16u);
}

TEST_F(safeFileTest, aLiveWritesTemporaryIsKeptAndItsWriteCompletes) {
    stoppedWriter writer(path("sub/sound.wav"));
    ASSERT_TRUE(writer.isInside());
    const std::vector<std::string> temporary = temporariesIn(path("sub"));
    ASSERT_EQ(temporary.size(), 1u);

    sweepStaleTemporaries(path("sub"));
    ASSERT_TRUE(writeSmallFile(path("sub/other.vlm")));
    EXPECT_EQ(temporariesIn(path("sub")), temporary);

    EXPECT_EQ(writer.finish(), 0);
    EXPECT_EQ(std::filesystem::file_size(path("sub/sound.wav")), 2 * halfOfTheFile);
    EXPECT_EQ(temporariesIn(path("sub")), std::vector<std::string>{});
}

// Writers that sweep one folder all the time never take each other's temporaries: each is locked
// from its creation until it has its final name.
TEST_F(safeFileTest, writersSweepingOneFolderNeverFailEachOther) {
    constexpr int writers = 3, writesEach = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t child = fork();
        if (child == 0) {
            const std::string target = path("sub/writer" + std::to_string(w) + ".wav");
            int failures = 0;
            for (int i = 0; i < writesEach; ++i)
                failures += replaceFile(
                                target, [](std::FILE* file) { return writeBytes(file, 2048, 'w'); }, false)
                                ? 0
                                : 1;
            _exit(std::min(failures, 255));
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes of one writer";
    }
    EXPECT_EQ(temporariesIn(path("sub")), std::vector<std::string>{});
}

// ---- which files the sweep takes ----

enum class sweptEntry { unlockedFile, lockedFile, folder, link };

struct sweepCase {
    const char* label;
    std::function<std::string(pid_t dead)> name;
    sweptEntry entry;
    bool removed;
};

void PrintTo(const sweepCase& c, std::ostream* os) {
    *os << c.label;
}

class sweepTest : public safeFileTest, public ::testing::WithParamInterface<sweepCase> {};

TEST_P(sweepTest, removesOnlyTemporariesNobodyHolds) {
    const sweepCase& c = GetParam();
    // A process that has ended and been reaped: its number names no running process.
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string name = c.name(dead), file = path("sub/" + name);
    writeFile("sub/keep.vlm", {4});
    int held = -1;
    switch (c.entry) {
    case sweptEntry::unlockedFile:
        writeFile("sub/" + name, {1, 2, 3});
        break;
    case sweptEntry::lockedFile:
        // A lock of another open file description, as a writer's in this process or another.
        writeFile("sub/" + name, {1, 2, 3});
        held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        break;
    case sweptEntry::folder:
        std::filesystem::create_directory(file);
        break;
    case sweptEntry::link:
        std::filesystem::create_symlink("keep.vlm", file);
        break;
    }

    sweepStaleTemporaries(path("sub"));
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(file)), !c.removed) << name;
    EXPECT_TRUE(std::filesystem::exists(path("sub/keep.vlm")));
    if (held >= 0)
        close(held);
}

std::string named(const std::string& before, pid_t pid, const std::string& after) {
    return before + std::to_string(pid) + after;
}

// The names replaceFile gives its temporaries.
std::string temporaryOf(pid_t pid, int attempt = 0) {
    return temporaryFileName(pid, attempt);
}

INSTANTIATE_TEST_SUITE_P(
    safeFile, sweepTest,
    ::testing::Values(
        sweepCase{"ofAnEndedProcess", [](pid_t dead) { return temporaryOf(dead); }, sweptEntry::unlockedFile,
                  true},
        sweepCase{"laterAttemptOfAnEndedProcess", [](pid_t dead) { return temporaryOf(dead, 17); },
                  sweptEntry::unlockedFile, true},
        // A number in a name says nothing: it may be another process's by now.
        sweepCase{"unlockedWithThisProcesssNumber", [](pid_t) { return temporaryOf(getpid()); },
                  sweptEntry::unlockedFile, true},
        sweepCase{"unlockedWithARunningProcesssNumber", [](pid_t) { return temporaryOf(getppid()); },
                  sweptEntry::unlockedFile, true},
        sweepCase{"lockedWithAnEndedProcesssNumber", [](pid_t dead) { return temporaryOf(dead); },
                  sweptEntry::lockedFile, false},
        sweepCase{"aFolder", [](pid_t dead) { return temporaryOf(dead); }, sweptEntry::folder, false},
        sweepCase{"aLink", [](pid_t dead) { return temporaryOf(dead); }, sweptEntry::link, false},
        sweepCase{"noAttemptNumber", [](pid_t dead) { return named(".velmo", dead, ".tmp"); },
                  sweptEntry::unlockedFile, false},
        sweepCase{"otherEnding", [](pid_t dead) { return temporaryOf(dead) + "~"; }, sweptEntry::unlockedFile,
                  false},
        sweepCase{"notANumber", [](pid_t) { return std::string(".velmoabc_0.tmp"); },
                  sweptEntry::unlockedFile, false},
        sweepCase{"someoneElsesTemporary", [](pid_t dead) { return named("x", dead, "_0.tmp"); },
                  sweptEntry::unlockedFile, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

// The example projects of a new project folder: written once, never over a user's file, each one a
// project file the program opens and renders into a sound without a message; the first command
// that makes the folder, the window or "velmo render", writes them.

#include "shell/exampleProjects.h"
#include "effects/effectWavFile.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "testSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class exampleProjectsTest : public engineTest {
protected:
    std::string projectFile(const exampleProject& example) const {
        return path(std::string(example.name) + ".vlm");
    }
    // The largest magnitude of the 16-bit samples of a WAV file the program wrote.
    int32_t peakOf(const std::string& wav) const {
        std::vector<unsigned char> bytes = readFile(wav);
        int32_t peak = 0;
        // Samples start after the 44 bytes of header and are stored low byte first. The bytes 00
        // 80 make 0x8000, which is -32768 as a signed sample and 32768 as a magnitude, so the peak
        // needs 32 bits. Testing i + 1 leaves out an odd last byte, and an empty file gives 0.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int32_t(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)))));
        return peak;
    }
};

TEST_F(exampleProjectsTest, thereAreFiveWithPlainDistinctRussianNames) {
    std::set<std::string> names;
    for (const exampleProject& example : exampleProjects()) {
        EXPECT_TRUE(isPlainFileName(example.name)) << example.name;
        // Searching backwards from position 0 can match only at the start, so the result 0 means
        // the name begins with the prefix.
        EXPECT_EQ(std::string(example.name).rfind("Пример - ", 0), 0u) << example.name;
        names.insert(example.name);
    }
    // The set drops repeats, so this one check proves both the count and that the names differ.
    EXPECT_EQ(names.size(), 5u);
}

TEST_F(exampleProjectsTest, eachOpensAndRendersWithoutAMessageAndIsHeardAtEveryRate) {
    ASSERT_EQ(writeExampleProjects(folder.string()), exampleProjects().size());
    // The files are written once, but each pass loads its project anew, so no rate works on a
    // project an earlier render has used.
    for (uint32_t rate : {11025u, 22050u, 44100u}) {
        for (const exampleProject& example : exampleProjects()) {
            SCOPED_TRACE(std::string(example.name) + " at " + std::to_string(rate));
            soundProject project;
            ASSERT_TRUE(loadProject(project, example.name, projects));
            EXPECT_EQ(project.name, example.name);
            render.sampleRate = rate;
            // The rendering context is shared by all fifteen passes, so the flag is cleared before
            // each one and cannot carry over.
            render.paramsCorrected = false;
            std::string wav = path("render.wav");
            ASSERT_EQ(renderProject(project, wav, render), renderOutcome::written);
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_FALSE(project.modified);
            // The peak must pass about a quarter of the 16-bit range, which rules out a file that
            // is well formed but silent or nearly so.
            EXPECT_GT(peakOf(wav), 8000);
        }
    }
}

TEST_F(exampleProjectsTest, theyHoldWhatTheirNamesPromise) {
    ASSERT_EQ(writeExampleProjects(folder.string()), exampleProjects().size());
    // The effect type codes of each track, in order.
    auto chains = [&](const char* name) {
        soundProject project;
        // An EXPECT is used because a failing ASSERT returns without a value, which a lambda
        // returning a vector can't do. A project that failed to load is still reported.
        EXPECT_TRUE(loadProject(project, name, projects));
        // The outer list is the tracks and each inner one a track's effects in order. Two tracks
        // of two effects and one track of four thus compare as different.
        std::vector<std::vector<int>> types;
        for (auto& track : project.tracks) {
            types.emplace_back();
            for (auto& effect : track->effects)
                types.back().push_back(effect->typeCode);
        }
        return types;
    };
    using chain = std::vector<std::vector<int>>;
    EXPECT_EQ(chains("Пример - тон с огибающей"), (chain{{typeGenerate, typeAmplify}}));
    EXPECT_EQ(chains("Пример - эхо"), (chain{{typeGenerate, typeAmplify, typeRepeat}}));
    EXPECT_EQ(chains("Пример - лазер"), (chain{{typeGenerate, typeAcceleration, typeAmplify}}));
    EXPECT_EQ(chains("Пример - аккорд"), (chain{{typeGenerate, typeAmplify}, {typeGenerate, typeAmplify}}));
    EXPECT_EQ(chains("Пример - эквалайзер"), (chain{{typeGenerate, typeEqualizer, typeAmplify}}));
}

// Each example's file, in the order written, against its size and digest recorded when it was
// known to be right: the examples are made anew by every build and must come out the same.
TEST_F(exampleProjectsTest, eachFileIsTheOneRecorded) {
    struct recorded {
        const char* name;
        // Size alone can't tell the files apart: two of those below have 6233 bytes each and
        // differ only in the digest.
        size_t size;
        uint64_t digest; // FNV-1a over the file's bytes
    };
    const std::vector<recorded> files = {
        {"Пример - тон с огибающей", 4172, 0x22f1b5a4c14fcb50ull},
        {"Пример - эхо", 4185, 0xcee930c9c1a2409full},
        {"Пример - лазер", 6233, 0xda5e1f0a00a46174ull},
        {"Пример - аккорд", 8303, 0x2c2982e4a217fa9bull},
        {"Пример - эквалайзер", 6233, 0x0f8fa610dfd185fbull},
    };
    ASSERT_EQ(writeExampleProjects(folder.string()), files.size());
    // The loop indexes both lists with the same i, so their lengths must agree before it starts.
    ASSERT_EQ(exampleProjects().size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(std::string(exampleProjects()[i].name), files[i].name);
        const std::vector<unsigned char> bytes = readFile(path(std::string(files[i].name) + ".vlm"));
        EXPECT_EQ(bytes.size(), files[i].size);
        EXPECT_EQ(fnv1a(bytes), files[i].digest);
    }
}

TEST_F(exampleProjectsTest, theyAreWrittenOnceAndNeverOverAUsersFile) {
    // The user's own files, one under an example's name in other letters.
    writeFile("Пример - эхо.vlm", {'m', 'i', 'n', 'e'});
    writeFile("ПРИМЕР - ЛАЗЕР.VLM", {'m', 'i', 'n', 'e'});

    // Two of the five names are taken, so three files are written. The one in capitals counts as
    // taken too, even where the file system tells the letters' case apart.
    EXPECT_EQ(writeExampleProjects(folder.string()), exampleProjects().size() - 2);
    EXPECT_EQ(readFile(path("Пример - эхо.vlm")), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(std::filesystem::exists(path("Пример - лазер.vlm")));
    EXPECT_TRUE(std::filesystem::exists(path("Пример - аккорд.vlm")));

    auto before = readFile(path("Пример - аккорд.vlm"));
    // All five names are now in use, by three examples and two files of the user's, so a second
    // call writes nothing.
    EXPECT_EQ(writeExampleProjects(folder.string()), 0u);
    EXPECT_EQ(readFile(path("Пример - аккорд.vlm")), before);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(exampleProjectsTest, onlyAFolderHoldingNothingIsNew) {
    // A file of any kind is enough to make the folder count as used, though it is no project and
    // clashes with no example's name.
    writeFile("notes.txt", {'x'});
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), 0u);
    EXPECT_FALSE(std::filesystem::exists(projectFile(exampleProjects()[0])));

    std::filesystem::remove(path("notes.txt"));
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), exampleProjects().size());
    for (const exampleProject& example : exampleProjects())
        EXPECT_TRUE(std::filesystem::exists(projectFile(example))) << example.name;
    // The next start finds the examples there.
    EXPECT_EQ(writeExamplesIntoNewFolder(folder.string()), 0u);
    // A folder that doesn't exist is not an error here; the call just reports that nothing was
    // written.
    EXPECT_EQ(writeExamplesIntoNewFolder(path("missing")), 0u);
}

struct commandRun {
    // Stays -1 for a run that did not end by exiting, so a crash can't be taken for an exit code
    // of the program.
    int exitCode = -1;
    std::string out, err;
};

std::string textOf(const std::string& file) {
    std::vector<unsigned char> bytes;
    // A file that can't be opened gives an empty text. The tests that expect no output therefore
    // check the exit code as well.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        // fread returns 0 both at the end of the file and on an error, so the loop ends either way
        // and keeps what was read so far.
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return std::string(bytes.begin(), bytes.end());
}

class examplesOnFirstRunTest : public exampleProjectsTest {
protected:
    std::string dataHome() const { return path("home/data"); }
    // Must name the folder the program itself derives from XDG_DATA_HOME, since the tests look
    // there for what the child process wrote.
    std::string projectFolder() const { return dataHome() + "/velmo/prj"; }

    // Runs "velmo ARGS" with HOME and the XDG folders in the scratch folder, and waits for it.
    commandRun runVelmo(std::vector<std::string> args) {
        std::filesystem::create_directories(path("home"));
        std::vector<std::string> environment =
            environmentWith({"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME="},
                            {"HOME=" + path("home"), "XDG_CONFIG_HOME=" + path("home/config"),
                             "XDG_DATA_HOME=" + dataHome()});
        // The program's path goes in front of the arguments, as argv[0] and as the file execve
        // runs.
        args.insert(args.begin(), VELMO_EXECUTABLE);
        // These lists hold pointers only, so args and environment must stay unchanged until the
        // child has called execve. They are built before the fork, which leaves the child nothing
        // but system calls to make.
        std::vector<char*> argv = execList(args), envp = execList(environment);
        const std::string outFile = path("stdout.txt"), errFile = path("stderr.txt");
        pid_t child = fork();
        if (child == 0) {
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 126 tells a failed preparation and 127 a failed execve, apart from the 0 and 1 the
            // tests expect of the program. _exit ends the child at once, without running the test
            // program's exit handlers or writing out its copied buffers.
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        commandRun run;
        int status = 0;
        EXPECT_GT(child, 0);
        // Both output files are read only after this wait, when the child has finished writing
        // them. A child that never ended would hold the test here.
        EXPECT_EQ(waitpid(child, &status, 0), child);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = textOf(outFile);
        run.err = textOf(errFile);
        return run;
    }

    std::set<std::string> projectFiles() const {
        std::set<std::string> names;
        // A directory iterator throws on a missing folder, so that case is tested first and gives
        // an empty set.
        if (std::filesystem::is_directory(projectFolder()))
            for (auto& entry : std::filesystem::directory_iterator(projectFolder()))
                names.insert(entry.path().filename().string());
        return names;
    }
    // The names are returned as a set, so comparing with projectFiles does not depend on the order
    // in which the folder lists them, and an extra file fails as a missing one does.
    static std::set<std::string> exampleFiles() {
        std::set<std::string> names;
        for (const exampleProject& example : exampleProjects())
            names.insert(std::string(example.name) + ".vlm");
        return names;
    }
};

TEST_F(examplesOnFirstRunTest, aRenderThatMakesTheProjectFolderWritesTheExamplesAndSaysNothingOfThem) {
    // The whole test rests on the render being what makes the folder, so it must not exist yet.
    ASSERT_FALSE(std::filesystem::exists(projectFolder()));
    const commandRun first = runVelmo({"render", "-o", path("first.wav")});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, path("first.wav") + "\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(projectFiles(), exampleFiles());
    // They are the program's own project files.
    for (const exampleProject& example : exampleProjects()) {
        // Loaded by full path, since these files lie in the child's project folder and not in the
        // scratch folder the fixture's projects use.
        soundProject project;
        EXPECT_TRUE(loadProject(project, projectFolder() + "/" + example.name + ".vlm", projects))
            << example.name;
    }

    // A folder already there is the user's: examples the user deleted do not come back, and the
    // command says the same as the first time.
    for (const exampleProject& example : exampleProjects())
        std::filesystem::remove(projectFolder() + "/" + example.name + ".vlm");
    const commandRun later = runVelmo({"render", "-o", path("later.wav")});
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(later.out, path("later.wav") + "\n");
    EXPECT_EQ(later.err, "");
    // The folder was there but empty. writeExamplesIntoNewFolder would fill an empty folder, so
    // the command must go by whether it made the folder itself, not by what the folder holds.
    EXPECT_TRUE(projectFiles().empty());
    // Equal bytes show that the sound rendered without naming a project does not depend on the
    // examples being there.
    EXPECT_EQ(readFile(path("later.wav")), readFile(path("first.wav")));
}

TEST_F(examplesOnFirstRunTest, aFailedRenderStillLeavesTheNewFolderWithTheExamples) {
    // The folder is made before the project is read, so it gets the examples either way; the
    // failure is reported as before.
    const commandRun run = runVelmo({"render", path("missing.vlm")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(projectFiles(), exampleFiles());
}

TEST_F(examplesOnFirstRunTest, theSettingsEveryCommandStartsFromMakeTheFolderWithTheExamplesOnce) {
    // These settings are loaded inside the test's own process, so the variable is set here for the
    // length of the test and not in a child's environment.
    scopedVariable data("XDG_DATA_HOME", dataHome());
    const settingsRecord first = loadSettingsWithExamples();
    EXPECT_TRUE(first.projectFolderMade);
    EXPECT_EQ(first.prjPath, projectFolder() + "/");
    EXPECT_EQ(projectFiles(), exampleFiles());

    std::filesystem::remove(projectFolder() + "/" + exampleProjects()[0].name + ".vlm");
    const settingsRecord again = loadSettingsWithExamples();
    EXPECT_FALSE(again.projectFolderMade);
    // One example was deleted and the folder was not made again, so four of the five names remain;
    // a second writing would have brought back the fifth.
    EXPECT_EQ(projectFiles().size(), exampleFiles().size() - 1);
}

} // namespace

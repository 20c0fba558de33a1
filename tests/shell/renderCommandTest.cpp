// "velmo render" as a user runs it: the real program, its output file, messages and exit code.
// HOME and the XDG folders point into the scratch folder, so the user's own settings stay untouched.

#include "base/texts.h"
#include "effects/effectAmplify.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/rendering.h"
#include "engine/settings.h"
#include "engine/soundFiles.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "shell/version.h"
#include "testSupport.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

// Runs the built velmo program as a child process and checks what its user would meet: exit code,
// both output streams, the files made and the files left alone. Tests build their projects in
// process with saveProjectFile, start the program through run, and read the sounds back with
// readWav or, for other formats, readSound. The fixture's scratch folder holds the home, working
// and temporary folders that each run is given. languageVariables and otherVariables feed every
// later run until a test changes them, so their order of assignment matters.
struct runResult {
    // Stays -1 when the child did not end through an exit, as when a signal killed it. A test that
    // expects 1 therefore also shows that the program outlived the signal.
    int exitCode = -1;
    std::string out;
    std::string err;
};

class renderCommandTest : public engineTest {
protected:
    void SetUp() override {
        // The base class goes first, since the folders below are made inside its scratch folder.
        engineTest::SetUp();
        std::filesystem::create_directories(folder / "home");
        std::filesystem::create_directories(folder / "run");
        // Kept apart from home and run, so a test can demand that it be empty after a render and
        // find any temporary the program left.
        std::filesystem::create_directories(folder / "tmp");
    }

    // Where the program's standard output goes: a file read afterwards, a pipe read as it runs,
    // a pipe with no reader left, or nowhere (the descriptor closed).
    enum class standardOutput { file, pipe, pipeWithoutReader, closed };

    // The environment velmo runs in: TMPDIR as well, to see that the program's temporaries go.
    std::vector<std::string> environment() const {
        // Put together anew for each run, so a change to languageVariables or otherVariables takes
        // effect at the next start.
        std::vector<std::string> added = {"HOME=" + path("home"), "TMPDIR=" + path("tmp"),
                                          "XDG_CONFIG_HOME=" + configFolder(),
                                          "XDG_DATA_HOME=" + path("home/data")};
        added.insert(added.end(), languageVariables.begin(), languageVariables.end());
        added.insert(added.end(), otherVariables.begin(), otherVariables.end());
        // XDG_CACHE_HOME is listed here but gets no value in added. The cache then goes under
        // HOME, where soundFilesOfOtherKindsRenderAsTheirOriginals looks for
        // home/.cache/velmo/decoded.
        return environmentWith({"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "TMPDIR="},
                               added);
    }
    // The desktop's language variables velmo is given ("LANG=en_US.UTF-8"); by default none.
    std::vector<std::string> languageVariables;
    // Any other variables velmo is given ("NAME=value").
    std::vector<std::string> otherVariables;

    // Runs velmo with the arguments in the given folder and waits for it; inChild runs in the
    // child just before velmo starts.
    runResult run(const std::vector<std::string>& args, const std::string& workingFolder = "",
                  standardOutput out = standardOutput::file, const std::function<void()>& inChild = {}) {
        // An empty workingFolder means the scratch folder's run, so relative names in a test's
        // arguments are names inside run.
        std::string cwd = workingFolder.empty() ? path("run") : workingFolder;
        std::string outFile = path("stdout.txt"), errFile = path("stderr.txt");

        std::vector<std::string> environmentText = environment();
        std::vector<std::string> argvText = {VELMO_EXECUTABLE};
        argvText.insert(argvText.end(), args.begin(), args.end());
        // Both pointer lists are made before the fork, which leaves the child little more than
        // system calls to do before execve. The texts they come from stay in scope until run
        // returns.
        std::vector<char*> argv = execList(argvText), envp = execList(environmentText);

        // -1 marks an end that is not open. The closing code below tests for it, so the file and
        // closed cases pass through the same lines without touching a pipe.
        int pipeEnds[2] = {-1, -1};
        if (out == standardOutput::pipe || out == standardOutput::pipeWithoutReader) {
            EXPECT_EQ(pipe(pipeEnds), 0);
            // Without a reader anywhere, every write to the pipe fails at once.
            if (out == standardOutput::pipeWithoutReader) {
                // Closed before the fork, so that the child inherits no reading end either. One
                // reader left in either process would let the program's writes succeed until the
                // pipe filled up.
                close(pipeEnds[0]);
                pipeEnds[0] = -1;
            }
        }

        runResult result;
        pid_t child = fork();
        if (child == 0) {
            // Standard error goes to a file in every case, so messages can be read even when
            // standard output is a pipe or closed. O_TRUNC drops what an earlier run in the same
            // test wrote.
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // 126 stands for a failed preparation here and 127 below for a failed execve, neither
            // of them a code the program's help lists (0, 1 and 2). _exit leaves without running
            // the test process's exit handlers or flushing its copied buffers a second time.
            if (err < 0 || chdir(cwd.c_str()) != 0 || dup2(err, 2) < 0)
                _exit(126);
            if (out == standardOutput::file) {
                int file = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file < 0 || dup2(file, 1) < 0)
                    _exit(126);
            } else if (out == standardOutput::closed) {
                // Descriptor 1 is then free, and the system hands out the lowest free number, so a
                // file the program opens may become its standard output unless it takes care.
                close(1);
            } else {
                // The child drops its copy of the reading end, so that the test process is the
                // pipe's one reader.
                if (pipeEnds[0] >= 0)
                    close(pipeEnds[0]);
                if (dup2(pipeEnds[1], 1) < 0)
                    _exit(126);
                // Descriptor 1 now refers to the pipe, and the spare copy would only be handed on
                // to the program.
                close(pipeEnds[1]);
            }
            // A reader that went away is the program's to notice, not the default signal's.
            signal(SIGPIPE, SIG_DFL);
            // Called after the redirections, so a limit set here, such as RLIMIT_FSIZE, applies to
            // the program's writes and cannot disturb the opening of the output files above.
            if (inChild)
                inChild();
            execve(argv[0], argv.data(), envp.data());
            // Reached only when execve failed, since a successful one does not return.
            _exit(127);
        }
        EXPECT_GT(child, 0);
        // The parent must give up its own writing end before it reads. While that copy stayed
        // open, read would never return 0 and the loop below would wait for ever after the program
        // had ended.
        if (pipeEnds[1] >= 0)
            close(pipeEnds[1]);
        // The pipe is emptied before waitpid. The new sound takes 44 + 66150 * 2 = 132344 bytes,
        // more than a pipe usually holds, so waiting first would leave the program stuck in its
        // write and the test stuck in its wait.
        if (pipeEnds[0] >= 0) {
            char buffer[4096];
            // Reads until 0, the end of the stream. A read broken off by a signal (EINTR) is tried
            // again, and any other error ends the loop with what has arrived so far.
            for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
                if (got > 0)
                    result.out.append(buffer, size_t(got));
                else if (errno != EINTR)
                    break;
            close(pipeEnds[0]);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        // WEXITSTATUS means something only for a child that exited, so a death by signal is turned
        // into -1 instead.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only in the file case. stdout.txt may still hold the output of an earlier run in
        // the same test, and the pipe case has filled result.out already.
        if (out == standardOutput::file)
            result.out = contentsOf(outFile);
        result.err = contentsOf(errFile);
        return result;
    }

    std::string configFolder() const { return path("home/config"); }
    // Lies under the folder that environment passes as XDG_CONFIG_HOME. No settings file exists
    // until a test writes one, and the velmo folder has to be created first.
    std::string settingsFile() const { return configFolder() + "/velmo/settings.ini"; }

    // Saves a project of one track holding the given effects into the scratch folder.
    std::string saveProjectFile(const std::string& name,
                                std::function<void(std::vector<std::unique_ptr<soundEffect>>&)> fill) {
        // The project is built with the engine linked into the test and written by saveProject, so
        // the program gets a real file and not a hand-made imitation.
        soundProject project;
        project.name = name;
        auto track = newTrack();
        fill(track->effects);
        project.tracks.push_back(std::move(track));
        // saveProject receives no file name, only the project and the folders in projects. The
        // path returned below is therefore built from the same name that was put into
        // project.name.
        EXPECT_TRUE(saveProject(project, projects));
        return path(name + ".vlm");
    }

    // The default 500 ms give 22050 * 0.5 = 11025 samples at the usual rate, or 44 + 11025 * 2 =
    // 22094 bytes of 16-bit WAV. The sizes expected for "tone" throughout these tests come from
    // this.
    std::string saveToneProject(const std::string& name, uint32_t lengthMs = 500) {
        return saveProjectFile(
            name, [&](auto& effects) { effects.push_back(std::make_unique<effectGenerate>(lengthMs)); });
    }

    // The samples of a 16-bit WAV file the program wrote, with its rate.
    struct wavContent {
        uint32_t rate = 0;
        std::vector<int16_t> samples;
        size_t fileSize = 0;
    };
    wavContent readWav(const std::string& file) {
        auto bytes = readFile(file);
        wavContent content;
        content.fileSize = bytes.size();
        // Anything shorter than the 44-byte header comes back with rate 0 and no samples, though
        // fileSize is set, so a caller's comparison fails without a read past the end.
        if (bytes.size() < 44)
            return content;
        // The rate stands at offset 24 as four bytes, lowest first: 22050 is 0x5622 and is stored
        // as 22 56 00 00.
        content.rate = uint32_t(bytes[24]) | uint32_t(bytes[25]) << 8 | uint32_t(bytes[26]) << 16 |
                       uint32_t(bytes[27]) << 24;
        // Samples are taken from byte 44 to the end of the file, so this fits only files whose
        // header is exactly 44 bytes and which carry nothing after the data. Each pair is low byte
        // first, so FF FF becomes -1, and an odd last byte is ignored.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            content.samples.push_back(static_cast<int16_t>(uint16_t(bytes[i] | bytes[i + 1] << 8)));
        return content;
    }

    // Searches dir and everything below it. Called on the scratch folder, it covers the working,
    // home and temporary folders too. Only the lower-case extension .wav counts.
    bool noWavFileIn(const std::string& dir) const {
        for (auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().extension() == ".wav")
                return false;
        return true;
    }
};

// Has no line end of its own, so each expectation adds one. An effect's own message, where there
// is one, comes on the line before it.
const std::string renderFailed = "Ошибка при расчете звука!";

// samples is three seconds at rate: 3 * 22050 = 66150 and 3 * 11025 = 33075. An empty rateArgs
// leaves the choice of the rate to the program.
struct newProjectCase {
    const char* name;
    std::vector<std::string> rateArgs;
    uint32_t rate;
    size_t samples;
};

void PrintTo(const newProjectCase& c, std::ostream* os) {
    *os << c.name;
}

class renderNewProjectTest : public renderCommandTest,
                             public ::testing::WithParamInterface<newProjectCase> {};

TEST_P(renderNewProjectTest, withoutProjectRendersTheNewSound) {
    std::vector<std::string> args = {"render", "-o", path("new.wav")};
    args.insert(args.end(), GetParam().rateArgs.begin(), GetParam().rateArgs.end());
    runResult r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole of standard output is the path and a line end, so a script can take it as it is.
    // Messages belong on standard error, which has to be empty here.
    EXPECT_EQ(r.out, path("new.wav") + "\n");
    EXPECT_EQ(r.err, "");

    wavContent wav = readWav(path("new.wav"));
    // At 22050 Hz this is 44 + 66150 * 2 = 132344 bytes. An exact size rules out both a cut sound
    // and extra data after it.
    EXPECT_EQ(wav.fileSize, 44 + GetParam().samples * 2);
    EXPECT_EQ(wav.rate, GetParam().rate);
    // The 3-second sine at full strength is scaled down to the mix's peak.
    int peak = 0;
    // The largest distance from zero on either side. The value is widened to int first because the
    // magnitude of -32768 does not fit into int16_t.
    for (int16_t s : wav.samples)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_EQ(peak, 32500);
}

// settingsDefault passes no --rate and the fixture has written no settings file, so its 22050 is
// the program's own default.
INSTANTIATE_TEST_SUITE_P(rates, renderNewProjectTest,
                         ::testing::Values(newProjectCase{"settingsDefault", {}, 22050, 66150},
                                           newProjectCase{"rate11025", {"--rate", "11025"}, 11025, 33075},
                                           newProjectCase{"rate22050", {"--rate", "22050"}, 22050, 66150},
                                           newProjectCase{"rate44100", {"--rate", "44100"}, 44100, 132300},
                                           newProjectCase{"rate48000", {"--rate", "48000"}, 48000, 144000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(renderCommandTest, newSoundGoesToTheCurrentFolderByDefault) {
    runResult r = run({"render"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With neither project nor -o the name is that of the new project, and the path is printed
    // with "./" in front although nobody typed one.
    EXPECT_EQ(r.out, std::string("./") + newProjectName + ".wav\n");
    EXPECT_EQ(std::filesystem::file_size(path("run/") + newProjectName + ".wav"), 44u + 66150 * 2);
    // Neither beside the program nor among the user's projects.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(VELMO_EXECUTABLE).parent_path() / "prj" /
                                         (std::string(newProjectName) + ".wav")));
    EXPECT_FALSE(std::filesystem::exists(path("home/data/velmo/prj/") + newProjectName + ".wav"));
}

TEST_F(renderCommandTest, projectIsRenderedBesideItselfUnderItsName) {
    std::string project = saveToneProject("tone");
    std::filesystem::create_directories(folder / "run" / "sub");
    // Moved out of the folder where it was saved, so that finding it depends on the working folder
    // and the path given.
    std::filesystem::rename(project, path("run/sub/tone.vlm"));

    runResult relative = run({"render", "sub/tone.vlm"});
    ASSERT_EQ(relative.exitCode, 0) << relative.err;
    // The printed path keeps the form of the argument: relative in, relative out, with only the
    // extension changed.
    EXPECT_EQ(relative.out, "sub/tone.wav\n");
    EXPECT_EQ(std::filesystem::file_size(path("run/sub/tone.wav")), 44u + 11025 * 2);

    // A bare file name is a file of the working folder, not a project of the project folder.
    std::filesystem::remove(path("run/sub/tone.wav"));
    // The earlier sound was removed above, so the file checked next must come from this run. Half
    // a second at 11025 Hz is 5512.5 samples, and the half is dropped: 44 + 5512 * 2 = 11068
    // bytes.
    runResult bare = run({"render", "tone.vlm", "--rate", "11025"}, path("run/sub"));
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    EXPECT_EQ(std::filesystem::file_size(path("run/sub/tone.wav")), 44u + 5512 * 2);
}

TEST_F(renderCommandTest, outputOptionChoosesTheFile) {
    std::string project = saveToneProject("tone");
    for (const char* option : {"-o", "--output"}) {
        SCOPED_TRACE(option);
        // The option is part of the name, chosen-o.wav and chosen--output.wav, so the second round
        // cannot pass on the file of the first.
        std::string out = path(std::string("chosen") + option + ".wav");
        runResult r = run({"render", project, option, out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, out + "\n");
        EXPECT_EQ(std::filesystem::file_size(out), 44u + 11025 * 2);
    }
    // A chosen file takes the place of the default one beside the project and is not written in
    // addition to it.
    EXPECT_FALSE(std::filesystem::exists(path("tone.wav")));
}

// What every usage error ends with, in place of the whole help.
const std::string tryHelp = "Try 'velmo --help' for more.\n";

struct usageCase {
    const char* name;
    std::vector<std::string> args; // PROJECT stands for a project file that renders
    std::string message;           // the one line after "velmo render: "
};

void PrintTo(const usageCase& c, std::ostream* os) {
    *os << c.name << ":";
    for (const auto& a : c.args)
        *os << " " << a;
}

class renderUsageTest : public renderCommandTest, public ::testing::WithParamInterface<usageCase> {};

// A usage error says in one line what is wrong and where to read more; the whole help would bury it.
TEST_P(renderUsageTest, usageErrorSaysWhatIsWrongAndExitsTwoWithoutRendering) {
    // PROJECT stands for a file that would render, so in the cases that use it nothing but the
    // command line can be the cause of the refusal.
    std::string project = saveToneProject("tone");
    std::vector<std::string> args = {"render"};
    // Only an argument that is PROJECT as a whole is replaced. The real path differs from run to
    // run, which is why the table cannot contain it.
    for (const std::string& a : GetParam().args)
        args.push_back(a == "PROJECT" ? project : a);
    std::string message = GetParam().message;
    // 7 is the length of "PROJECT". For twoProjects the expected line becomes "more than one
    // project given: " followed by the full path, and messages without the word stay as they are.
    if (size_t at = message.find("PROJECT"); at != std::string::npos)
        message.replace(at, 7, project);
    runResult r = run(args);
    EXPECT_EQ(r.exitCode, 2);
    // Compared as a whole, so a second complaint or a stray warning fails the test as surely as a
    // wrong text.
    EXPECT_EQ(r.err, "velmo render: " + message + "\n" + tryHelp);
    EXPECT_EQ(r.out, "");
    // A render that had begun in spite of the error would show up as tone.wav beside the project.
    EXPECT_TRUE(noWavFileIn(folder.string()));
}

// Values are checked as well as names, and combinations too: --bits fits WAV and FLAC, --quality
// fits OGG and Opus, and standard output takes only a 16-bit WAV file. Each message repeats the
// value as typed, so "5x" is quoted back and not shortened to 5.
INSTANTIATE_TEST_SUITE_P(
    errors, renderUsageTest,
    ::testing::Values(
        usageCase{"unsupportedRate",
                  {"PROJECT", "--rate", "8000"},
                  "unsupported rate 8000 (11025, 22050, 44100 or 48000)"},
        usageCase{"rateNotANumber",
                  {"PROJECT", "--rate", "fast"},
                  "unsupported rate fast (11025, 22050, 44100 or 48000)"},
        usageCase{"rateWithoutValue", {"PROJECT", "--rate"}, "--rate requires a value"},
        usageCase{"outputWithoutValue", {"PROJECT", "-o"}, "-o requires a value"},
        usageCase{"longOutputWithoutValue", {"PROJECT", "--output"}, "--output requires a value"},
        usageCase{"wavDirWithoutValue", {"PROJECT", "--wav-dir"}, "--wav-dir requires a value"},
        usageCase{"unknownOption", {"PROJECT", "--loud"}, "unknown option --loud"},
        usageCase{"twoProjects", {"PROJECT", "PROJECT"}, "more than one project given: PROJECT"},
        // Counted before anything is loaded: neither file exists.
        usageCase{"twoMissingProjects", {"a.vlm", "b.vlm"}, "more than one project given: b.vlm"},
        // Empty names are no file anybody meant.
        usageCase{"emptyOutput", {"PROJECT", "-o", ""}, "the output file's name is empty"},
        usageCase{"emptyWavFolder", {"PROJECT", "--wav-dir", ""}, "the --wav-dir folder's name is empty"},
        usageCase{"emptyProject", {""}, "the project file's name is empty"},
        // After "--" an option is a file name.
        usageCase{
            "optionAfterTheEndOfOptions", {"--", "PROJECT", "--yes"}, "more than one project given: --yes"},
        // Names that would not show as they are come quoted as the shell would take them back.
        usageCase{"unknownOptionWithANewline", {"PROJECT", "--lo\nud"}, "unknown option '--lo'$'\\n''ud'"},
        usageCase{
            "secondProjectWithALeadingSpace", {"PROJECT", " b.vlm"}, "more than one project given: ' b.vlm'"},
        usageCase{
            "unknownOutputKind",
            {"PROJECT", "-o", "x.mp3"},
            "the output x.mp3 names no sound format the program writes (.wav, .flac, .ogg or .opus); give "
            "--format"},
        usageCase{
            "unknownFormat", {"PROJECT", "--format", "mp3"}, "unknown format mp3 (wav, flac, ogg or opus)"},
        usageCase{"formatWithoutValue", {"PROJECT", "--format"}, "--format requires a value"},
        usageCase{"bitsWithoutValue", {"PROJECT", "--bits"}, "--bits requires a value"},
        usageCase{"qualityWithoutValue", {"PROJECT", "--quality"}, "--quality requires a value"},
        // A value that looks like an option is still the value.
        usageCase{"optionAsRate",
                  {"PROJECT", "--rate", "--yes"},
                  "unsupported rate --yes (11025, 22050, 44100 or 48000)"},
        usageCase{"unsupportedBits", {"PROJECT", "--bits", "8"}, "unsupported bits 8 (16 or 24)"},
        usageCase{"bitsOfOgg",
                  {"PROJECT", "-o", "x.ogg", "--bits", "24"},
                  "--bits 24 is for WAV and FLAC files only"},
        usageCase{"bitsOfOpusFormat",
                  {"PROJECT", "--format", "opus", "--bits", "16"},
                  "--bits 16 is for WAV and FLAC files only"},
        usageCase{"qualityTooHigh",
                  {"PROJECT", "-o", "x.ogg", "--quality", "11"},
                  "unsupported quality 11 (0 to 10)"},
        usageCase{"qualityNegative",
                  {"PROJECT", "-o", "x.ogg", "--quality", "-1"},
                  "unsupported quality -1 (0 to 10)"},
        usageCase{"qualityNotANumber",
                  {"PROJECT", "-o", "x.ogg", "--quality", "5x"},
                  "unsupported quality 5x (0 to 10)"},
        usageCase{"qualityOfFlac",
                  {"PROJECT", "-o", "x.flac", "--quality", "5"},
                  "--quality is for OGG and Opus files only"},
        usageCase{"qualityOfWav", {"PROJECT", "--quality", "5"}, "--quality is for OGG and Opus files only"},
        usageCase{"flacToStandardOutput",
                  {"PROJECT", "-o", "-", "--format", "flac"},
                  "standard output takes a 16-bit WAV file only"},
        usageCase{"wideWavToStandardOutput",
                  {"PROJECT", "-o", "-", "--bits", "24"},
                  "standard output takes a 16-bit WAV file only"},
        usageCase{"outputWithAnEscapeNamedAsAProject",
                  {"-o", "x\x1b.vlm"},
                  "the output 'x'$'\\x1b''.vlm' is named as a project file (.vlm), not a sound"}),
    [](const auto& info) { return std::string(info.param.name); });

struct selfOutputCase {
    const char* name;
    const char* projectFile; // in the working folder
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const selfOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class renderSelfOutputTest : public renderCommandTest,
                             public ::testing::WithParamInterface<selfOutputCase> {};

// A sound written over the project would destroy it; a sound named as a project is none.
TEST_P(renderSelfOutputTest, outputThatWouldReplaceAProjectIsRefused) {
    const selfOutputCase& c = GetParam();
    // The tone is moved into the working folder under the case's name. With bell.wav the project
    // already has the name that its sound would get by default.
    std::filesystem::rename(saveToneProject("tone"), path("run/") + c.projectFile);
    std::filesystem::create_directories(path("run/sub"));
    // The link's target is a bare name, resolved from the folder the link lies in. link.wav
    // therefore leads to the project whatever the working folder of the test process is.
    std::filesystem::create_symlink(c.projectFile, path("run/link.wav"));
    // A hard link is a second name for the same file. Comparing paths, even resolved ones, cannot
    // reveal it; only the identity of the file can.
    std::filesystem::create_hard_link(path("run/") + c.projectFile, path("run/hard.wav"));
    const auto before = readFile(path("run/") + c.projectFile);

    runResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, std::string("velmo render: ") + c.message + "\n" + tryHelp);
    EXPECT_EQ(r.out, "");
    // The exit code alone would not show a project that was opened for writing and emptied before
    // the refusal, so its bytes are compared with those read beforehand.
    EXPECT_EQ(readFile(path("run/") + c.projectFile), before);
    // A sound written to a temporary file and renamed over link.wav would leave the project whole
    // but replace the link, which this line catches.
    EXPECT_TRUE(std::filesystem::is_symlink(path("run/link.wav")));
    EXPECT_FALSE(std::filesystem::exists(path("run/OTHER.VLM")));
    EXPECT_FALSE(std::filesystem::exists(path("run/tone.wav")));
}

// The first three cases fall to the extension, whatever its capitals (.VLM, .Vlm); the other four
// fall to the file's identity. When same.vlm is both project and output, the message about the
// name is the one given, so the extension is judged first. sub/../bell.wav needs the sub folder
// made in the test, or the path would not resolve.
INSTANTIATE_TEST_SUITE_P(
    outputs, renderSelfOutputTest,
    ::testing::Values(selfOutputCase{"outputIsTheProject",
                                     "same.vlm",
                                     {"render", "same.vlm", "-o", "same.vlm"},
                                     "the output same.vlm is named as a project file (.vlm), not a sound"},
                      selfOutputCase{"outputNamedAsAProject",
                                     "same.vlm",
                                     {"render", "same.vlm", "-o", "OTHER.VLM"},
                                     "the output OTHER.VLM is named as a project file (.vlm), not a sound"},
                      selfOutputCase{"newSoundNamedAsAProject",
                                     "same.vlm",
                                     {"render", "-o", "x.Vlm"},
                                     "the output x.Vlm is named as a project file (.vlm), not a sound"},
                      selfOutputCase{"projectNamedWavRenderedBesideItself",
                                     "bell.wav",
                                     {"render", "bell.wav"},
                                     "the output ./bell.wav is the project file itself"},
                      selfOutputCase{"otherSpellingOfTheProject",
                                     "bell.wav",
                                     {"render", "bell.wav", "-o", "sub/../bell.wav"},
                                     "the output sub/../bell.wav is the project file itself"},
                      selfOutputCase{"linkToTheProject",
                                     "same.vlm",
                                     {"render", "same.vlm", "-o", "link.wav"},
                                     "the output link.wav is the project file itself"},
                      selfOutputCase{"hardLinkToTheProject",
                                     "same.vlm",
                                     {"render", "./same.vlm", "--output", "hard.wav"},
                                     "the output hard.wav is the project file itself"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(renderCommandTest, outputBesideTheProjectUnderAnotherNameIsWritten) {
    std::filesystem::rename(saveToneProject("tone"), path("run/bell.wav"));
    // Same folder, same extension and a shared beginning of the name are no ground for refusal, as
    // long as the output is another file.
    runResult r = run({"render", "bell.wav", "-o", "bell.sound.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(path("run/bell.sound.wav")), 44u + 11025 * 2);
}

// A file whose name begins with a dash is a project after "--", whatever it looks like.
TEST_F(renderCommandTest, everythingAfterTheEndOfOptionsIsAFileName) {
    struct endCase {
        std::string projectFile; // in the working folder
        std::vector<std::string> args;
        std::string sound;
    };
    // The sound's name swaps the last extension for .wav and adds .wav where there is none:
    // "--rate.vlm" gives "--rate.wav" and "--yes" gives "--yes.wav". In the last case --rate
    // before the "--" is still an option, while --rate.vlm after it is a file.
    const std::vector<endCase> cases = {
        {"-dash.vlm", {"render", "--", "-dash.vlm"}, "-dash.wav"},
        {"--yes", {"render", "--", "--yes"}, "--yes.wav"},
        {"--", {"render", "--", "--"}, "--.wav"},
        {"--rate.vlm", {"render", "--rate", "22050", "--", "--rate.vlm"}, "--rate.wav"},
    };
    const std::string tone = saveToneProject("tone");
    for (const endCase& c : cases) {
        SCOPED_TRACE(c.projectFile);
        // Copied and not moved, so the one saved tone serves every case under its odd name.
        std::filesystem::copy_file(tone, path("run/") + c.projectFile);
        runResult r = run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // A bare project name is printed with "./" in front, which also keeps the printed path
        // from looking like an option to the next command.
        EXPECT_EQ(r.out, "./" + c.sound + "\n");
        EXPECT_EQ(std::filesystem::file_size(path("run/") + c.sound), 44u + 11025 * 2);
    }
}

// The path the sound went to is printed as the shell would take it back when a control character,
// a byte that is no character or a space at an end would not show; an ordinary name as it is.
TEST_F(renderCommandTest, anOddOutputNameIsPrintedQuoted) {
    struct nameCase {
        std::vector<std::string> args;
        std::string sound; // in the working folder
        std::string printed;
    };
    // Quoted names are pieces that the shell joins: 'a'$'\n''b.wav' is a, a line feed and b.wav.
    // An apostrophe alone needs no quoting, but inside a quoted name it turns into '\''. The byte
    // ff occurs in no UTF-8 text, while c2 85 is valid UTF-8 for a control character, and both are
    // written as \x escapes. Cyrillic letters and inner spaces show as they are and stay unquoted.
    const std::vector<nameCase> cases = {
        {{"-o", "a\nb.wav"}, "a\nb.wav", "'a'$'\\n''b.wav'"},
        {{"-o", " lead.wav"}, " lead.wav", "' lead.wav'"},
        {{"-o", "trail.wav "}, "trail.wav ", "'trail.wav '"},
        {{"-o", "tab\there.wav"}, "tab\there.wav", "'tab'$'\\t''here.wav'"},
        {{"-o", "it's\r\x1b.wav"}, "it's\r\x1b.wav", "'it'\\''s'$'\\r\\x1b''.wav'"},
        {{"-o", "bad\xff.wav"}, "bad\xff.wav", "'bad'$'\\xff''.wav'"},
        {{"-o", "c1\xc2\x85.wav"}, "c1\xc2\x85.wav", "'c1'$'\\xc2\\x85''.wav'"},
        {{"-o", "Звук и шум.wav"}, "Звук и шум.wav", "Звук и шум.wav"},
        {{"-o", "it's.wav"}, "it's.wav", "it's.wav"},
        {{"odd\nname.vlm"}, "odd\nname.wav", "'./odd'$'\\n''name.wav'"},
    };
    // Serves the last case, which gives no -o. The quoting must then also cover a name derived
    // from the project, with its "./" inside the quotes.
    std::filesystem::copy_file(saveToneProject("tone"), path("run/odd\nname.vlm"));
    for (const nameCase& c : cases) {
        SCOPED_TRACE(c.printed);
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        runResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.printed + "\n");
        // Only the printed form is quoted; the file on disk has the raw name.
        EXPECT_TRUE(std::filesystem::exists(path("run/") + c.sound));
    }
}

TEST_F(renderCommandTest, helpPrintsUsageAndSucceeds) {
    runResult r = run({"render", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Only the command's name is looked for here. The full text is compared in
    // theHelpIsPrintedWholeAsItReads.
    EXPECT_NE(r.out.find("velmo render"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(noWavFileIn(folder.string()));
}

TEST_F(renderCommandTest, versionIsTheOneTheAboutDialogShows) {
    const std::string project = saveToneProject("tone");
    // The first entry spells out its type so that the braces form a list of vectors, and the
    // shorter entries convert to it. In the last one --version wins over a project that could have
    // been rendered.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "--version"}, {"--version"}, {"render", project, "--version"}}) {
        runResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args.back();
        // programVersion is the constant the test is compiled with, so no number has to be kept up
        // to date here.
        EXPECT_EQ(r.out, ::textOf(textId::programTitle) + " " + programVersion + "\n");
        EXPECT_EQ(r.err, "");
    }
    // Shows that "render PROJECT --version" stopped before rendering, since the sound would
    // otherwise lie beside the project.
    EXPECT_TRUE(noWavFileIn(folder.string()));
}

TEST_F(renderCommandTest, helpSaysTheSameInEnglishAndRussian) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "--help"}, {"--help"}, {"render", "-h"}}) {
        SCOPED_TRACE(args.front());
        runResult r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        // The Russian half begins at its own heading, and everything before it is taken as
        // English. Were the heading missing, substr would be given npos, so the test stops at the
        // next line in that case.
        const size_t russianStart = r.out.find("Использование:");
        ASSERT_NE(russianStart, std::string::npos) << r.out;
        const std::string english = r.out.substr(0, russianStart), russian = r.out.substr(russianStart);
        EXPECT_NE(english.find("Usage:"), std::string::npos) << english;
        EXPECT_NE(english.find("sample rate"), std::string::npos) << english;
        EXPECT_NE(russian.find("частота дискретизации"), std::string::npos) << russian;
        // Every option and every exit code in both.
        for (const char* item :
             {"velmo render", "-o ", "-o - ", "--rate", "--wav-dir", "--yes", "--version", "--help", "  --  ",
              "--screen", "--zoom", "--mic", "stderr", "0 - ", "1 - ", "2 - "}) {
            // Looked for in each half separately, so an option described in one language only is
            // caught. The spaces in "  --  " pick out the line for the end of options, which would
            // otherwise match the start of every long option.
            EXPECT_NE(english.find(item), std::string::npos) << item;
            EXPECT_NE(russian.find(item), std::string::npos) << item;
        }
    }
}

// The help as it reads, byte for byte, whichever way it is asked for.
const std::string wholeHelp = R"help(Usage:
  velmo [--screen WIDTHxHEIGHT] [--zoom N] [--mic SOUND.wav] [PROJECT.vlm]
  velmo render [PROJECT.vlm] [-o SOUND|-] [--format wav|flac|ogg|opus] [--bits 16|24]
               [--quality 0..10] [--rate 11025|22050|44100|48000] [--wav-dir FOLDER] [--yes]
  velmo new --kind KIND [--seed N] [-o PROJECT.vlm] [--replace]   (velmo new --help)
  velmo --help | --version

Without a command the program's window opens with the project editor; --screen sets the
screen size (480x640 by default, 240x320 for the small one), --zoom enlarges the picture,
--mic plays the WAV file in a loop in place of the microphone.

render computes the project's sound as the PLAY button does and writes it into a sound file
(mono): a 16-bit WAV file unless the file's name or --format asks for another format.
Without a PROJECT the new project "Новый звук" is rendered.

  -o SOUND          where to write the sound (by default NAME.wav beside the project); the
                    name's extension chooses the format: .wav, .flac, .ogg (OGG Vorbis) or
                    .opus; -o - writes a 16-bit WAV file to standard output
  --format FORMAT   wav, flac, ogg or opus, whatever the name's extension
  --bits 16|24      the bits of a WAV or FLAC file's samples (by default 16)
  --quality 0..10   the quality of an OGG or Opus file (by default 5)
  --rate RATE       sample rate (by default from the settings, usually 22050); an Opus file
                    is made at 48000 Hz, from any other rate resampled
  --wav-dir FOLDER  folder of the sound files of the "WAV файл" effect (by default the
                    project's folder)
  --yes             answer "Да" (yes) to questions (by default "Нет", no)
  --                the end of the options: what follows is the project's file name,
                    even one that begins with -
  --lang ru|en      the language of the program's texts (by default the desktop's)
  --version         print the program's version
  --help            print this help

The program's messages go to stderr. Exit code: 0 - the sound was written,
1 - loading or rendering failed, 2 - wrong command line.

Использование:
  velmo [--screen ШИРИНАxВЫСОТА] [--zoom N] [--mic ЗВУК.wav] [ПРОЕКТ.vlm]
  velmo render [ПРОЕКТ.vlm] [-o ЗВУК|-] [--format wav|flac|ogg|opus] [--bits 16|24]
               [--quality 0..10] [--rate 11025|22050|44100|48000] [--wav-dir ПАПКА] [--yes]
  velmo new --kind ВИД [--seed N] [-o ПРОЕКТ.vlm] [--replace]   (velmo new --help)
  velmo --help | --version

Без команды открывается окно программы с редактором проекта; --screen задает размер
экрана (480x640 по умолчанию, 240x320 для малого), --zoom увеличивает картинку,
--mic проигрывает WAV файл по кругу вместо микрофона.

render рассчитывает звук проекта так же, как кнопка PLAY, и записывает его в звуковой файл
(моно): WAV файл 16 бит, если имя файла или --format не просят другого формата.
Без ПРОЕКТА рассчитывается новый проект "Новый звук".

  -o ЗВУК           куда записать звук (по умолчанию ИМЯ.wav рядом с проектом); формат
                    выбирает расширение имени: .wav, .flac, .ogg (OGG Vorbis) или .opus;
                    -o - выводит WAV файл 16 бит в стандартный вывод
  --format ФОРМАТ   wav, flac, ogg или opus, каким бы ни было расширение имени
  --bits 16|24      разрядность отсчетов WAV или FLAC файла (по умолчанию 16)
  --quality 0..10   качество OGG или Opus файла (по умолчанию 5)
  --rate ЧАСТОТА    частота дискретизации (по умолчанию из настроек, обычно 22050); Opus
                    файл записывается с частотой 48000 Гц, другая пересчитывается в нее
  --wav-dir ПАПКА   папка звуковых файлов для эффекта "WAV файл" (по умолчанию папка
                    проекта)
  --yes             отвечать "Да" на вопросы (по умолчанию "Нет")
  --                конец параметров: дальше идет имя файла проекта, даже
                    начинающееся с -
  --lang ru|en      язык текстов программы (по умолчанию язык рабочего стола)
  --version         вывести версию программы
  --help            вывести эту справку

Сообщения программы выводятся в stderr. Код выхода: 0 - звук записан,
1 - ошибка загрузки или расчета, 2 - неверная командная строка.
)help";

TEST_F(renderCommandTest, theHelpIsPrintedWholeAsItReads) {
    // The last entry puts --rate 11025 before --help: the request for help counts even after other
    // valid options, and it leads to the same text with or without the command.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"render", "--help"},
                                                 {"render", "-h"},
                                                 {"render", "--rate", "11025", "--help"}}) {
        SCOPED_TRACE(args.back());
        runResult r = run(args);
        EXPECT_EQ(r.exitCode, 0);
        // Any change to the program's help, even to its spacing, has to be made in wholeHelp too.
        EXPECT_EQ(r.out, wholeHelp);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(noWavFileIn(folder.string()));
}

// The help and the version that cannot reach standard output fail, saying why, as a render does.
TEST_F(renderCommandTest, aHelpOrVersionThatCannotBeWrittenFails) {
    // With descriptor 1 closed, a write fails with EBADF, and that error's text ends the expected
    // line. The prefix is "velmo:" for all four, the two that begin with "render" included.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"render", "--help"}, {"render", "--version"}}) {
        SCOPED_TRACE(args.back());
        runResult r = run(args, "", standardOutput::closed);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "velmo: the text could not be written: " + std::string(std::strerror(EBADF)) + "\n");
    }
}

// The language follows --lang, then the settings file, then the desktop; an unknown one is refused.
TEST_F(renderCommandTest, theMessagesComeInTheLanguageChosen) {
    struct languageCase {
        const char* what;
        std::vector<std::string> args, variables;
        const char* setting; // the settings file's language=, or none
        int exitCode;
        std::string err;
    };
    // A missing project is a convenient probe: its first line is translated, while the second is
    // the path and the system's own error text, the same in both languages.
    const std::string missing = path("missing.vlm");
    const std::string russian =
        "Ошибка открытия файла проекта!\n" + missing + ": " + std::strerror(ENOENT) + "\n";
    const std::string english =
        "Error opening the project file!\n" + missing + ": " + std::strerror(ENOENT) + "\n";
    // Each case sets at most the option, the variables and the stored setting, so the order of
    // precedence can be read from the pairs. In "LANGUAGE=de:en" the program has no German and
    // takes the next entry, en. Under LC_ALL=C.UTF-8 the list in LANGUAGE is not consulted, and
    // the result is Russian, the same as when nothing is chosen.
    const languageCase cases[] = {
        {"nothing chosen", {"render", missing}, {}, nullptr, 1, russian},
        {"an English desktop", {"render", missing}, {"LANG=en_US.UTF-8"}, nullptr, 1, english},
        {"LANGUAGE's list", {"render", missing}, {"LANGUAGE=de:en", "LANG=de_DE.UTF-8"}, nullptr, 1, english},
        {"a C desktop", {"render", missing}, {"LC_ALL=C.UTF-8", "LANGUAGE=en"}, nullptr, 1, russian},
        {"the option", {"--lang", "en", "render", missing}, {}, nullptr, 1, english},
        {"the option after the command", {"render", "--lang=en", missing}, {}, nullptr, 1, english},
        {"the option over the desktop",
         {"render", "--lang", "ru", missing},
         {"LANG=en_US.UTF-8"},
         nullptr,
         1,
         russian},
        {"the setting over the desktop", {"render", missing}, {"LANG=en_US.UTF-8"}, "ru", 1, russian},
        {"the setting", {"render", missing}, {}, "en", 1, english},
        {"auto leaves it to the desktop", {"render", missing}, {"LANG=en_US.UTF-8"}, "auto", 1, english},
        {"the option over the setting", {"--lang", "ru", "render", missing}, {}, "en", 1, russian},
        {"an unknown language",
         {"--lang", "de", "render", missing},
         {},
         nullptr,
         2,
         "velmo: --lang needs ru or en\n"},
        {"no language", {"render", missing, "--lang"}, {}, nullptr, 2, "velmo: --lang needs ru or en\n"},
    };
    for (const languageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the setting a previous case left behind. Removing a file that is not there is no
        // error, so the first case needs no exception.
        std::filesystem::remove(settingsFile());
        if (c.setting) {
            std::filesystem::create_directories(configFolder() + "/velmo");
            // The doubled backslash is one backslash in the file. The section holds only the
            // language, and the runs accept a file that lacks the other keys.
            std::ofstream(settingsFile()) << "[SOFTWARE\\VELMO]\nlanguage=" << c.setting << "\n";
        }
        // Replaces the previous case's variables even when the new list is empty, so no desktop
        // language leaks from one case into the next.
        languageVariables = c.variables;
        runResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
    }
    // What follows "--" is a file's name, even one called --lang.
    languageVariables = {"LANG=en_US.UTF-8"};
    std::filesystem::remove(settingsFile());
    runResult r = run({"render", "--", "--lang"});
    // 1 and not 2: "--lang" was taken as a project that does not exist, instead of as an option
    // lacking its value. The English text comes from LANG alone.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Error opening the project file!\n"), std::string::npos) << r.err;
}

// A microphone file that cannot be read stops the start before any window opens.
TEST_F(renderCommandTest, anUnreadableMicrophoneFileIsAUsageError) {
    runResult r = run({"--mic", path("missing.wav")});
    EXPECT_EQ(r.exitCode, 2);
    // Looks only for the beginning of the message. The cause that follows the path is compared in
    // full in aWrongOptionOfTheWindowIsOneLineAndExitsTwo.
    EXPECT_NE(r.err.find("velmo: --mic needs a readable WAV file: " + path("missing.wav")), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// A wrong option of the window program is said in one line on stderr before any window opens.
TEST_F(renderCommandTest, aWrongOptionOfTheWindowIsOneLineAndExitsTwo) {
    struct optionCase {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string screenError = "velmo: --screen needs WIDTHxHEIGHT, for example 240x320\n";
    const std::string zoomError = "velmo: --zoom needs a number from 1 to 8\n";
    // 0 and 9 lie just outside the range 1 to 8. "100x100" has the right form but is no size the
    // program takes, while "wide" has not even the form, and both get the same line.
    const std::vector<optionCase> cases = {
        {{"--screen", "100x100"}, screenError},
        {{"--screen", "wide"}, screenError},
        {{"--zoom", "0"}, zoomError},
        {{"--zoom", "9"}, zoomError},
        {{"--loud"}, "velmo: unknown option --loud (see velmo --help)\n"},
        {{"--mic", path("missing.wav")},
         "velmo: --mic needs a readable WAV file: " + path("missing.wav") + ": " + std::strerror(ENOENT) +
             "\n"},
    };
    for (const optionCase& c : cases) {
        // The second argument is added only when there is one, as --loud stands alone.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        runResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// The sound written to standard output is the file's, byte for byte, and nothing else goes there.
TEST_F(renderCommandTest, dashOutputWritesTheSoundToStandardOutput) {
    std::string fixed = saveProjectFile("fixed", [](auto& effects) {
        auto tone = std::make_unique<effectGenerate>(500);
        // A negative start is outside what the program accepts. It renders all the same and
        // reports the correction, which makes this project a source of a harmless message.
        tone->startMs = -100; // a correction warning, which must stay on stderr
        effects.push_back(std::move(tone));
    });
    struct dashCase {
        const char* what;
        std::vector<std::string> project; // empty: the new sound, longer than a pipe holds
        standardOutput out;
        std::string err;
    };
    // Expected on standard error for the project case. Had the warning gone to standard output
    // instead, it would have landed among the bytes of the sound.
    const std::string corrected = "Значения некоторых параметров были автоматически откорректированы.\n";
    const std::vector<dashCase> cases = {
        {"the new sound into a pipe", {}, standardOutput::pipe, ""},
        {"the new sound into a file", {}, standardOutput::file, ""},
        {"a project into a pipe", {fixed}, standardOutput::pipe, corrected},
    };
    for (const dashCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), c.project.begin(), c.project.end());
        // Both command lines grow from the same arguments and differ only in the target, so any
        // difference in the bytes is due to the way they were written out.
        std::vector<std::string> toFile = args, toDash = args;
        toFile.insert(toFile.end(), {"-o", path("written.wav")});
        toDash.insert(toDash.end(), {"-o", "-"});

        runResult written = run(toFile);
        ASSERT_EQ(written.exitCode, 0) << written.err;
        runResult r = run(toDash, "", c.out);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        const auto expected = readFile(path("written.wav"));
        // Guards the comparison below, which two empty outputs or two bare headers would also
        // pass.
        EXPECT_GT(expected.size(), 44u);
        // The comparison sits inside EXPECT_TRUE, so a mismatch reports the two sizes and not over
        // a hundred thousand bytes. It also shows that no path is printed after the sound, as it
        // would be for a file.
        EXPECT_TRUE(std::vector<unsigned char>(r.out.begin(), r.out.end()) == expected)
            << r.out.size() << " bytes on stdout, " << expected.size() << " in the file";
        // Removed in every round, so that the search after the loop finds only WAV files that the
        // dash output itself left.
        std::filesystem::remove(path("written.wav"));
    }
    EXPECT_TRUE(noWavFileIn(folder.string()));
    // "-" must not be taken for the name of a file in the working folder.
    EXPECT_FALSE(std::filesystem::exists(path("run/-")));
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
}

TEST_F(renderCommandTest, dashOutputWithNowhereToGoExitsOne) {
    struct nowhereCase {
        const char* what;
        standardOutput out;
        std::string message;
    };
    // In the first case the sound is computed and the write fails with EPIPE. In the second the
    // message names the closed descriptor and gives no system error. Both must leave the temporary
    // folder empty.
    const std::vector<nowhereCase> cases = {
        {"a pipe without a reader", standardOutput::pipeWithoutReader,
         "velmo render: the sound could not be written to standard output: " + std::string(strerror(EPIPE)) +
             "\n"},
        {"a closed standard output", standardOutput::closed,
         "velmo render: standard output is closed, the sound has nowhere to go\n"},
    };
    for (const nowhereCase& c : cases) {
        SCOPED_TRACE(c.what);
        runResult r = run({"render", "-o", "-"}, "", c.out);
        EXPECT_EQ(r.exitCode, 1); // not -1: no death by a signal
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(noWavFileIn(folder.string()));
        EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
    }
}

// A file-size limit, as "ulimit -f" sets it, fails the write like a full disk: the program's
// message, exit code 1 and no file left, not a death by SIGXFSZ.
TEST_F(renderCommandTest, aFileSizeLimitIsAnOrdinaryWriteError) {
    // 5 s at 22050 Hz: 220 KB, over the limit of 64 KB.
    const std::string project = saveToneProject("long", 5000);
    struct limitCase {
        const char* what;
        std::vector<std::string> output;
    };
    for (const limitCase& c :
         {limitCase{"beside the project", {}}, limitCase{"to standard output", {"-o", "-"}}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"render", project};
        args.insert(args.end(), c.output.begin(), c.output.end());
        // The function runs in the child, so the limit binds the program and leaves the test
        // process free to write its own files.
        runResult r = run(args, "", standardOutput::file, [] {
            // As a shell leaves it: the signal at its default.
            signal(SIGXFSZ, SIG_DFL);
            // 64 * 1024 is 65536 bytes, and the sound needs 44 + 110250 * 2 = 220544. Setting the
            // hard limit as well means an ordinary user's process cannot raise it again.
            rlimit limit{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(125);
        });
        EXPECT_EQ(r.exitCode, 1) << "-1 is a death by a signal";
        // The same message appears for the output "-", because that sound is first made as a file
        // in TMPDIR and meets the limit there.
        EXPECT_NE(r.err.find("Ошибка при создании звукового файла"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(path("long.wav")));
        // A failed write must take its partial file away, both beside the project and, on the next
        // line, in the temporary folder.
        EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
    }
}

// A render to standard output keeps its sound in a folder of its own in $TMPDIR while it runs;
// one that was killed leaves it, and the next render to standard output removes it, never the
// folder of one that still runs.
TEST_F(renderCommandTest, aKilledRenderToStandardOutputLeavesNothingForTheNext) {
    const std::string project = saveProjectFile("fixed", [](auto& effects) {
        auto tone = std::make_unique<effectGenerate>(500);
        tone->startMs = -100; // a correction warning after the sound is written
        effects.push_back(std::move(tone));
    });
    // Left by a killed render of an older version, and things that are no render's to remove.
    std::filesystem::create_directories(path("tmp/velmo-render-old123"));
    writeFile("tmp/velmo-render-old123/sound.wav", {1, 2, 3});
    // A plain file with the prefix of the render folders. The cleaning has to look at what an
    // entry is and not only at its name.
    writeFile("tmp/velmo-render-file01", {4});
    std::filesystem::create_directories(path("tmp/keep"));
    std::vector<std::string> kept = {"keep", "velmo-render-file01"};
    // Only the superuser can give a folder to another user, so the case of a folder with a foreign
    // owner is added only then.
    if (geteuid() == 0) {
        std::filesystem::create_directories(path("tmp/velmo-render-other1"));
        ASSERT_EQ(chown(path("tmp/velmo-render-other1").c_str(), 54321, 54321), 0);
        // Goes to the end, where it also belongs alphabetically. renderFolders needs kept sorted,
        // because set_difference works on sorted ranges.
        kept.push_back("velmo-render-other1");
    }
    // Lists what lies in the temporary folder apart from the entries that must survive. The names
    // are sorted, since a directory comes in no fixed order and the results are compared as whole
    // lists.
    auto renderFolders = [&] {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(path("tmp")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> made;
        std::set_difference(names.begin(), names.end(), kept.begin(), kept.end(), std::back_inserter(made));
        return made;
    };
    // Taken before anything runs and checked at the very end: it shows that the abandoned folder
    // was there and that renderFolders can see it, so the later empty list means a removal.
    auto before = renderFolders();

    // Its stderr a pipe already full: the render stops at its warning with its sound written.
    int errPipe[2];
    // O_CLOEXEC keeps both ends out of the programs that run starts later. The copy made by dup2
    // in the child does not carry the flag, so the stopped render still gets the pipe as its
    // standard error.
    ASSERT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    // Without O_NONBLOCK the write that finds the pipe full would block the test itself. With it
    // that write fails, and the loop below ends.
    ASSERT_EQ(fcntl(errPipe[1], F_SETFL, O_NONBLOCK), 0);
    const std::vector<char> filler(4096, 'x');
    while (write(errPipe[1], filler.data(), filler.size()) > 0) {
    }
    // The mode belongs to the open pipe and is shared with the child's copies. Left non-blocking,
    // it would make the render's warning fail at once instead of holding the program in place.
    ASSERT_EQ(fcntl(errPipe[1], F_SETFL, 0), 0);
    std::vector<std::string> environmentText = environment();
    std::vector<std::string> argvText = {VELMO_EXECUTABLE, "render", project, "-o", "-"};
    std::vector<char*> argv = execList(argvText), envp = execList(environmentText);
    // Forked here and not through run, which waits for the child to end and so could not leave one
    // standing.
    pid_t stopped = fork();
    if (stopped == 0) {
        // The sound goes to /dev/null, which takes everything, so the full pipe on standard error
        // is the one place where the program gets stuck.
        int out = open("/dev/null", O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ASSERT_GT(stopped, 0);
    // Only the writing end is closed. The reading end has to stay open until the child is dead,
    // because without a reader the blocked write would fail and the render would go on and tidy
    // up.
    close(errPipe[1]);
    std::string itsFolder;
    // Looks once a millisecond, up to 20000 times, so for some 20 seconds at least. waitpid with
    // WNOHANG returns 0 while the child runs, and a render that ended early therefore breaks off
    // the wait at once.
    for (int wait = 0; wait < 20000 && itsFolder.empty() && waitpid(stopped, nullptr, WNOHANG) == 0; ++wait) {
        // The abandoned folder holds a sound.wav too and is left out by name. Otherwise it would
        // be mistaken for the folder of the running render.
        for (const std::string& name : renderFolders())
            if (name != "velmo-render-old123" && std::filesystem::exists(path("tmp/" + name + "/sound.wav")))
                itsFolder = name;
        usleep(1000);
    }
    ASSERT_FALSE(itsFolder.empty()) << "the render did not stop with its sound written";

    runResult whileItRuns = run({"render", project, "-o", "-"});
    EXPECT_EQ(whileItRuns.exitCode, 0) << whileItRuns.err;
    // One list shows three things: the abandoned folder was removed, the running render's folder
    // was spared, and the render that did the cleaning took its own away.
    EXPECT_EQ(renderFolders(), std::vector<std::string>{itsFolder});

    // SIGKILL cannot be caught, so the render has no chance to clean up. The wait that follows
    // makes sure it is gone before the folder is looked at again.
    kill(stopped, SIGKILL);
    waitpid(stopped, nullptr, 0);
    close(errPipe[0]);
    // The folder outlives its process. This has to hold before the next run, or the empty list
    // after it would prove nothing.
    EXPECT_EQ(renderFolders(), std::vector<std::string>{itsFolder});

    runResult next = run({"render", project, "-o", "-"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(renderFolders(), std::vector<std::string>{});
    // The entries that belong to no render of this user are still there after three renders have
    // passed through the folder.
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(path("tmp/" + name))) << name;
    EXPECT_EQ(before, std::vector<std::string>{"velmo-render-old123"});
}

struct loadFailure {
    const char* name;
    std::vector<unsigned char> bytes; // empty: no file at all
    const char* message;
    std::string reason = {}; // the second line's cause after the file's path, if there is one
};

// Gives the number of bytes instead of the bytes, which keeps the test's description readable.
void PrintTo(const loadFailure& c, std::ostream* os) {
    *os << c.name << " (" << c.bytes.size() << " bytes)";
}

class renderLoadFailureTest : public renderCommandTest, public ::testing::WithParamInterface<loadFailure> {};

TEST_P(renderLoadFailureTest, projectThatCannotBeLoadedExitsOne) {
    std::string project = path("bad.vlm");
    // An empty list writes no file at all, so the path given to the program leads nowhere. A file
    // of zero bytes cannot be expressed in this table.
    if (!GetParam().bytes.empty())
        writeFile("bad.vlm", GetParam().bytes);
    runResult r = run({"render", project});
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = GetParam().message;
    // Two lines are expected when there is a cause: the message, then the project's path, a colon
    // and the cause.
    if (!GetParam().reason.empty())
        expected += "\n" + project + ": " + GetParam().reason;
    EXPECT_EQ(r.err, expected + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(noWavFileIn(folder.string()));
}

// Builds a file that passes the check of the magic, so that loading fails further in, at the bytes
// of rest.
std::vector<unsigned char> magicFollowedBy(std::vector<unsigned char> rest) {
    std::vector<unsigned char> bytes;
    for (char c : projectMagic)
        bytes.push_back(static_cast<unsigned char>(c));
    for (unsigned char c : rest)
        bytes.push_back(c);
    return bytes;
}

// The two damaged files fail differently. An effect of an unknown type is a format error in one
// line, while a record that ends too soon is an opening error with a second line that gives the
// path and the cause.
INSTANTIATE_TEST_SUITE_P(
    files, renderLoadFailureTest,
    ::testing::Values(
        loadFailure{"notAProject", std::vector<unsigned char>(64, 'x'), "Ошибка формата файла!"},
        // Version 1, one track of one effect with type code 9.
        loadFailure{"unknownEffect", magicFollowedBy({1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0x89}),
                    "Ошибка формата файла!"},
        // Version 1, one track of one generator whose record is cut.
        loadFailure{"truncated", magicFollowedBy({1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0x80, 1, 2}),
                    "Ошибка открытия файла проекта!", "неверный формат файла (он обрезан или испорчен)"},
        loadFailure{"missing", {}, "Ошибка открытия файла проекта!", std::strerror(ENOENT)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(renderCommandTest, amplifierFirstFailsWithBothMessages) {
    std::string project = saveProjectFile("amp", [](auto& effects) {
        effects.push_back(std::make_unique<effectAmplify>(1000));
        // The generator is there, only in the second place. What fails is the order of the
        // effects, not the lack of a source.
        effects.push_back(std::make_unique<effectGenerate>(1000));
    });
    runResult r = run({"render", project});
    EXPECT_EQ(r.exitCode, 1);
    // The effect's own explanation comes first and the general failure after it, each on its line.
    EXPECT_EQ(r.err, "Первым эффектом должен быть генератор, звукозапись, wav файл или шум!\n" +
                         renderFailed + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(path("amp.wav")));
}

class renderVersionTest : public renderCommandTest {
protected:
    std::string saveVersionTwo() {
        std::string project = saveToneProject("later");
        auto bytes = readFile(project);
        // Only this byte changes, and the rest stays as saveProject wrote it. That is why the file
        // still renders once the question about the version is answered with yes.
        bytes[32] = 2;
        return writeFile("later.vlm", bytes);
    }
    const std::string question = "Не совпадает версия формата файла, открыть все равно?";
};

TEST_F(renderVersionTest, otherVersionIsRefusedByTheDefaultAnswer) {
    std::string project = saveVersionTwo();
    runResult r = run({"render", project});
    EXPECT_EQ(r.exitCode, 1);
    // Nobody is there to answer, so the question is printed together with the answer assumed for
    // it. No further error line follows, and the refusal shows in the exit code.
    EXPECT_EQ(r.err, question + " — Нет\n");
    EXPECT_FALSE(std::filesystem::exists(path("later.wav")));
}

TEST_F(renderVersionTest, otherVersionRendersWhenAnsweredYes) {
    std::string project = saveVersionTwo();
    runResult r = run({"render", project, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The question is reported even when --yes has settled it, and the exit code is that of an
    // ordinary render.
    EXPECT_EQ(r.err, question + " — Да\n");
    EXPECT_EQ(std::filesystem::file_size(path("later.wav")), 44u + 11025 * 2);
}

class renderWavEffectTest : public renderCommandTest {
protected:
    void SetUp() override {
        renderCommandTest::SetUp();
        // 4410 samples are 200 ms at 22050 Hz, the same length as the effect made below, so the
        // clip fills the rendered sound exactly.
        clip.resize(4410);
        // A saw of 200 steps from -5000 up to 199 * 50 - 5000 = 4950. The values are whole numbers
        // well inside 16 bits, so they survive the file unrounded, and neighbours differ, so a
        // shift by one sample would show.
        for (size_t i = 0; i < clip.size(); ++i)
            clip[i] = float(int(i % 200) * 50 - 5000);
        project = saveProjectFile("withClip", [](auto& effects) {
            // The effect names the clip without an extension, while writeClip makes clip.wav.
            effects.push_back(std::make_unique<effectWavFile>(200, "clip"));
        });
    }

    void writeClip(const std::string& dir) {
        std::filesystem::create_directories(dir);
        // A failed ASSERT leaves only this function, not the test that called it. The test goes on
        // and fails again at its own checks.
        ASSERT_TRUE(wavFile::write(dir + "/clip.wav", clip.data(), 22050, uint32_t(clip.size())));
    }

    // The clip comes out as it went in, up to its last sample, which the reader never emits.
    void expectClipIn(const std::string& wav) {
        wavContent content = readWav(wav);
        // The size is settled first, because the loop reads content.samples by the clip's indices.
        ASSERT_EQ(content.samples.size(), 4410u);
        for (size_t i = 0; i + 1 < clip.size(); ++i)
            ASSERT_EQ(content.samples[i], int16_t(clip[i])) << i;
    }

    std::vector<float> clip;
    std::string project;
};

TEST_F(renderWavEffectTest, readsTheClipFromTheWavFolderOption) {
    // The clip exists in this folder alone and not beside the project, so a correct sound proves
    // that the option was followed.
    writeClip(path("clips"));
    // Given without its trailing slash.
    runResult r = run({"render", project, "--wav-dir", path("clips")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectClipIn(path("withClip.wav"));
}

TEST_F(renderWavEffectTest, readsTheClipBesideTheProjectByDefault) {
    writeClip(folder.string());
    runResult r = run({"render", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectClipIn(path("withClip.wav"));
}

TEST_F(renderWavEffectTest, clipMissingFromTheWavFolderFailsTheRendering) {
    writeClip(folder.string()); // beside the project, but the option points elsewhere
    // The empty folder is never created in this test. The option replaces the project's folder as
    // the place to look, and there is no falling back to it.
    runResult r = run({"render", project, "--wav-dir", path("empty")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, renderFailed + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("withClip.wav")));
}

TEST_F(renderWavEffectTest, everyEffectButTheRecordingRendersAsInTheProgram) {
    writeClip(folder.string());
    // Sources first and later in the chain, and every transforming effect after them.
    std::string chain = saveProjectFile("everyEffect", [](auto& effects) {
        // The clip comes first because a chain must begin with a source. Noise and a generator
        // follow it, so sources are also exercised on a sound that already exists.
        effects.push_back(std::make_unique<effectWavFile>(200, "clip"));
        effects.push_back(std::make_unique<effectNoise>(300));
        effects.push_back(std::make_unique<effectGenerate>(1000));
        effects.push_back(std::make_unique<effectAmplify>(1000));
        effects.push_back(createEffect(typeAcceleration, 1000));
        effects.push_back(createEffect(typeReverse, 400));
        effects.push_back(createEffect(typeRepeat, 250));
        effects.push_back(createEffect(typeEqualizer, 800));
    });
    runResult r = run({"render", chain});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The same project rendered here, with the noise file the program reads beside itself.
    render.noiseFile = std::filesystem::path(VELMO_EXECUTABLE).parent_path().string() + "/noise.pcm";
    // The noise state is set back to its initial value, as in a program just started. State left
    // from earlier use could make the noise differ from the program's.
    render.noise = noiseState{};
    soundProject project;
    // Loads the saved file instead of reusing the effects in memory, so both renders start from
    // the same stored values.
    ASSERT_TRUE(loadProject(project, chain, projects));
    ASSERT_EQ(renderProject(project, path("here.wav"), render), renderOutcome::written);

    wavContent rendered = readWav(path("everyEffect.wav")), expected = readWav(path("here.wav"));
    EXPECT_GT(rendered.samples.size(), 22050u); // the repeat's second copy lies beyond the second
    EXPECT_EQ(rendered.samples, expected.samples);
    // Two silent sounds would be equal as well. At least one sample has to differ from zero for
    // the comparison above to mean anything.
    EXPECT_NE(std::count(rendered.samples.begin(), rendered.samples.end(), int16_t(0)),
              std::ptrdiff_t(rendered.samples.size()));
}

TEST_F(renderCommandTest, outputThatCannotBeWrittenExitsOne) {
    // The folder in the path does not exist, and the program reports this instead of creating it.
    runResult r = run({"render", "-o", path("noFolder/new.wav")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Ошибка при создании звукового файла\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(renderCommandTest, correctedParameterWarnsAfterWriting) {
    std::string project = saveProjectFile("fixed", [](auto& effects) {
        auto tone = std::make_unique<effectGenerate>(500);
        tone->startMs = -100;
        effects.push_back(std::move(tone));
    });
    runResult r = run({"render", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A correction is a warning and no failure: the exit code is 0 and the sound keeps its full
    // 11025 samples, since the start was corrected and not the length.
    EXPECT_EQ(r.err, "Значения некоторых параметров были автоматически откорректированы.\n");
    EXPECT_EQ(std::filesystem::file_size(path("fixed.wav")), 44u + 11025 * 2);
}

TEST_F(renderCommandTest, noiseComesFromTheFileBesideTheProgram) {
    std::string project = saveProjectFile(
        "noisy", [](auto& effects) { effects.push_back(std::make_unique<effectNoise>(100)); });
    runResult r = run({"render", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 100 ms at 22050 Hz are 2205 samples. The empty standard error before it shows that the noise
    // was found without a complaint.
    EXPECT_EQ(readWav(path("noisy.wav")).samples.size(), 2205u);
}

TEST_F(renderCommandTest, renderingLeavesTheSettingsFileAlone) {
    runResult first = run({"render", "-o", path("a.wav")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // A render with defaults must not leave a settings file behind where the user had none.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));

    // A stored rate is used, and the file stays as it was.
    std::filesystem::create_directories(configFolder() + "/velmo");
    const std::string stored = "[SOFTWARE\\VELMO]\nsampleRate=11025\nskin=2\ndeleteWavOnExit=N\n";
    std::ofstream(settingsFile()) << stored;
    // The option overrides the stored 11025 for this run. The third run, without the option, shows
    // that the override was not remembered: three seconds at 11025 Hz are 33075 samples.
    runResult second = run({"render", "-o", path("b.wav"), "--rate", "44100"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(readWav(path("b.wav")).rate, 44100u);
    runResult third = run({"render", "-o", path("c.wav")});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(std::filesystem::file_size(path("c.wav")), 44u + 33075 * 2);
    // Compared as text, so even a rewrite that only reordered the keys or added one would be
    // noticed.
    EXPECT_EQ(contentsOf(settingsFile()), stored);
}

TEST_F(renderCommandTest, noRunRewritesTheSettingsFileWhateverItsOptions) {
    std::filesystem::create_directories(configFolder() + "/velmo");
    // A save would write the program's own folders over these: any save shows in the text, and
    // the time shows a rewrite of the same text.
    const std::string stored = "[SOFTWARE\\VELMO]\nsampleRate=11025\nskin=3\nprjPath=/elsewhere/\n"
                               "wavPath=/elsewhere/\ndeleteWavOnExit=Y\n";
    std::ofstream(settingsFile()) << stored;
    const std::string project = saveToneProject("tone");
    struct settingsRun {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
    };
    // Covers the ways a run can end, with the exit codes 0, 1 and 2, as a save might sit on any of
    // them. The clips folder does not exist, which does not matter to a project without a WAV
    // effect.
    const std::vector<settingsRun> runs = {
        {"every option",
         {"render", project, "--rate", "44100", "--wav-dir", path("clips"), "-o", path("x.wav"), "--yes"},
         0},
        {"the new sound", {"render", "-o", path("new.wav")}, 0},
        {"a project that cannot be loaded", {"render", path("missing.vlm"), "--rate", "22050"}, 1},
        {"a usage error", {"render", project, "--rate", "8000"}, 2},
    };
    for (const auto& c : runs) {
        // Set again before each run, so that a rewrite is blamed on the run that did it. The time
        // lies so far back that the whole seconds of st_mtime are enough to tell.
        utimbuf old{978307200, 978307200}; // 2001-01-01
        ASSERT_EQ(utime(settingsFile().c_str(), &old), 0);
        runResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
        EXPECT_EQ(contentsOf(settingsFile()), stored) << c.what;
        struct stat status {};
        ASSERT_EQ(stat(settingsFile().c_str(), &status), 0);
        EXPECT_EQ(status.st_mtime, 978307200) << c.what << ": the file was written again";
    }
}

// Every message of "velmo render" in English on an English desktop, and as it always read on a C
// or a Russian one: the usage errors, the files that cannot be loaded or written, the effects' own messages,
// the question and standard output that takes nothing.
TEST_F(renderCommandTest, everyMessageIsEnglishOnAnEnglishDesktop) {
    // All the files are made once, before the loop, and serve every case on all three desktops. No
    // case may therefore change one of them.
    const std::string tone = saveToneProject("tone");
    writeFile("bad.vlm", std::vector<unsigned char>(64, 'x'));
    writeFile("unknown.vlm", magicFollowedBy({1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0x89}));
    writeFile("cut.vlm", magicFollowedBy({1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0x80, 1, 2}));
    auto later = readFile(saveToneProject("later"));
    // The same byte that saveVersionTwo changes, here for the question about the format version.
    later[32] = 2;
    writeFile("later.vlm", later);
    saveProjectFile("amp", [](auto& effects) {
        effects.push_back(std::make_unique<effectAmplify>(1000));
        effects.push_back(std::make_unique<effectGenerate>(1000));
    });
    saveProjectFile("clip",
                    [](auto& effects) { effects.push_back(std::make_unique<effectWavFile>(200, "clip")); });
    saveProjectFile("recording", [](auto& effects) { effects.push_back(createEffect(typeRecord, 500)); });
    // The name leads out of the project's folder. It is refused as a name, with its own message,
    // and not searched for as a missing file.
    saveProjectFile(
        "escape", [](auto& effects) { effects.push_back(std::make_unique<effectWavFile>(200, "../clip")); });
    saveProjectFile("fixed", [](auto& effects) {
        auto corrected = std::make_unique<effectGenerate>(500);
        corrected->startMs = -100;
        effects.push_back(std::move(corrected));
    });
    saveToneProject("long", 5000);
    std::filesystem::create_directories(path("damaged"));
    // 100 bytes are more than a WAV header needs, so the file is turned down for its content and
    // not for being short.
    writeFile("damaged/clip.wav", std::vector<unsigned char>(100, 'x'));
    std::filesystem::create_directories(path("empty"));
    // A project that bears the name of a sound, for the case where the default output would be the
    // project itself.
    std::filesystem::copy_file(tone, path("run/bell.wav"));

    enum class condition { none, sizeLimit, temporaryFolderIsAFile };
    struct messageCase {
        const char* what;
        std::vector<std::string> args; // after "render"
        int exitCode;
        // An empty russian means that the text is the same in both languages and english is
        // expected everywhere.
        std::string english, russian;
        standardOutput out = standardOutput::file;
        condition when = condition::none;
    };
    // A usage error reads the same in both languages, as the options do.
    auto usage = [](const std::string& what) { return "velmo render: " + what + "\n" + tryHelp; };
    const std::string missing = path("missing.vlm"), cut = path("cut.vlm");
    const std::string renderFailedEnglish = "Error rendering the sound!\n";
    const std::string notMadeEnglish = "Error creating the sound file\n",
                      notMadeRussian = "Ошибка при создании звукового файла\n";
    const std::vector<messageCase> cases = {
        {"a rate",
         {tone, "--rate", "8000"},
         2,
         usage("unsupported rate 8000 (11025, 22050, 44100 or 48000)"),
         ""},
        {"no value", {tone, "--wav-dir"}, 2, usage("--wav-dir requires a value"), ""},
        {"an unknown option", {tone, "--loud"}, 2, usage("unknown option --loud"), ""},
        {"two projects", {tone, "b.vlm"}, 2, usage("more than one project given: b.vlm"), ""},
        {"an empty project", {""}, 2, usage("the project file's name is empty"), ""},
        {"an empty output", {tone, "-o", ""}, 2, usage("the output file's name is empty"), ""},
        {"an empty folder", {tone, "--wav-dir", ""}, 2, usage("the --wav-dir folder's name is empty"), ""},
        {"a sound named as a project",
         {"-o", "x.vlm"},
         2,
         usage("the output x.vlm is named as a project file (.vlm), not a sound"),
         ""},
        {"the project itself",
         {"bell.wav"},
         2,
         usage("the output ./bell.wav is the project file itself"),
         ""},
        {"no project file", {path("bad.vlm")}, 1, "File format error!\n", "Ошибка формата файла!\n"},
        {"an unknown effect", {path("unknown.vlm")}, 1, "File format error!\n", "Ошибка формата файла!\n"},
        {"a cut project",
         {cut},
         1,
         "Error opening the project file!\n" + cut +
             ": invalid file format (the file is truncated or damaged)\n",
         "Ошибка открытия файла проекта!\n" + cut + ": неверный формат файла (он обрезан или испорчен)\n"},
        {"a missing project",
         {missing},
         1,
         "Error opening the project file!\n" + missing + ": " + std::strerror(ENOENT) + "\n",
         "Ошибка открытия файла проекта!\n" + missing + ": " + std::strerror(ENOENT) + "\n"},
        {"another version",
         {path("later.vlm")},
         1,
         "The file format version does not match. Open anyway? — No\n",
         "Не совпадает версия формата файла, открыть все равно? — Нет\n"},
        {"another version answered yes",
         {path("later.vlm"), "--yes", "-o", path("later.wav")},
         0,
         "The file format version does not match. Open anyway? — Yes\n",
         "Не совпадает версия формата файла, открыть все равно? — Да\n"},
        {"no source first",
         {path("amp.vlm")},
         1,
         "The first effect must be a generator, recording, WAV file or noise!\n" + renderFailedEnglish,
         "Первым эффектом должен быть генератор, звукозапись, wav файл или шум!\n" + renderFailed + "\n"},
        {"a missing clip",
         {path("clip.vlm"), "--wav-dir", path("empty")},
         1,
         renderFailedEnglish,
         renderFailed + "\n"},
        {"a damaged clip",
         {path("clip.vlm"), "--wav-dir", path("damaged")},
         1,
         "Invalid WAV file format\n" + renderFailedEnglish,
         "Неверный формат WAV файла\n" + renderFailed + "\n"},
        {"a clip outside its folder",
         {path("escape.vlm")},
         1,
         "Invalid WAV file name!\n" + renderFailedEnglish,
         "Недопустимое имя WAV файла!\n" + renderFailed + "\n"},
        // The render has no microphone.
        {"a recording",
         {path("recording.vlm")},
         1,
         "No sound recording device found\nerror starting recorder\n" + renderFailedEnglish,
         "Устройство записи звука не найдено\nerror starting recorder\n" + renderFailed + "\n"},
        {"a corrected parameter",
         {path("fixed.vlm"), "-o", path("fixed.wav")},
         0,
         "Some parameter values were corrected automatically.\n",
         "Значения некоторых параметров были автоматически откорректированы.\n"},
        {"no folder for the sound", {"-o", path("noFolder/new.wav")}, 1, notMadeEnglish, notMadeRussian},
        {"a file-size limit",
         {path("long.vlm")},
         1,
         notMadeEnglish,
         notMadeRussian,
         standardOutput::file,
         condition::sizeLimit},
        {"a closed standard output",
         {"-o", "-"},
         1,
         "velmo render: standard output is closed, the sound has nowhere to go\n",
         "",
         standardOutput::closed},
        {"a standard output nobody reads",
         {"-o", "-"},
         1,
         "velmo render: the sound could not be written to standard output: " + std::string(strerror(EPIPE)) +
             "\n",
         "",
         standardOutput::pipeWithoutReader},
        {"no temporary folder",
         {"-o", "-"},
         1,
         "velmo render: no temporary folder for the sound: " + std::string(strerror(ENOTDIR)) + "\n",
         "",
         standardOutput::file,
         condition::temporaryFolderIsAFile},
    };
    for (const messageCase& c : cases) {
        // LANG=C and a Russian desktop must give the same text, as Russian is what the program
        // speaks unless English is asked for.
        for (const char* desktop : {"LANG=en_US.UTF-8", "LANG=C", "LANG=ru_RU.UTF-8"}) {
            SCOPED_TRACE(std::string(c.what) + " on " + desktop);
            const bool english = desktop == std::string("LANG=en_US.UTF-8");
            languageVariables = {desktop};
            // With a plain file in place of the folder that TMPDIR names, no folder can be made
            // inside it, and the system answers ENOTDIR. The folder has to be removed first, or
            // the file could not take its name.
            if (c.when == condition::temporaryFolderIsAFile) {
                std::filesystem::remove_all(path("tmp"));
                writeFile("tmp", {1});
            }
            std::vector<std::string> args = {"render"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            // Every run gets this function, but it returns at once except in the size-limit case.
            // It is executed in the child, so _exit ends the child and not the test.
            runResult r = run(args, "", c.out, [&] {
                if (c.when != condition::sizeLimit)
                    return;
                signal(SIGXFSZ, SIG_DFL);
                rlimit limit{64 * 1024, 64 * 1024};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(125);
            });
            // Put back at once, because the next run is again given this path as TMPDIR and
            // expects a folder there.
            if (c.when == condition::temporaryFolderIsAFile) {
                std::filesystem::remove(path("tmp"));
                std::filesystem::create_directories(path("tmp"));
            }
            EXPECT_EQ(r.exitCode, c.exitCode);
            // The whole "or" is the condition: English text on an English desktop or where there
            // is no translation, and Russian otherwise.
            EXPECT_EQ(r.err, english || c.russian.empty() ? c.english : c.russian);
        }
    }
    // Checked once after every case, so it covers the renders that failed as well as those that
    // succeeded.
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
}

// On an English desktop the help is English alone, the names it quotes too; on a C one it is both.
TEST_F(renderCommandTest, theHelpIsEnglishOnAnEnglishDesktop) {
    // In UTF-8 a Cyrillic letter begins with a byte from d0 to d4. Bytes that continue a character
    // lie between 80 and bf, so a dash or another sign cannot be mistaken for one. The cast
    // matters where char is signed, as d0 would be negative there.
    auto hasCyrillic = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return (unsigned char)c >= 0xd0 && (unsigned char)c <= 0xd4; });
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"render", "--help"}, {"render", "-h"}}) {
        SCOPED_TRACE(args.back());
        languageVariables = {"LANG=en_US.UTF-8"};
        runResult english = run(args);
        EXPECT_EQ(english.exitCode, 0);
        EXPECT_EQ(english.err, "");
        // rfind with position 0 can match only at the very start, so nothing may come before the
        // heading.
        EXPECT_EQ(english.out.rfind("Usage:\n  velmo ", 0), 0u) << english.out;
        EXPECT_FALSE(hasCyrillic(english.out)) << english.out;
        // wholeHelp quotes these names in Russian even in its English half. On an English desktop
        // they have to be translated along with the rest.
        for (const char* quoted : {"\"New sound\"", "\"WAV file\"", "\"Yes\"", "\"No\""})
            EXPECT_NE(english.out.find(quoted), std::string::npos) << quoted;

        languageVariables = {"LANG=C"};
        runResult c = run(args);
        EXPECT_EQ(c.exitCode, 0);
        EXPECT_EQ(c.out, wholeHelp);
    }
}

// ---- sound files in other formats ----

// A file as libsndfile reads it back: its header and its samples at full scale 32768.
struct soundRead {
    SF_INFO info{};
    std::vector<float> samples;
};
soundRead readSound(const std::string& path) {
    soundRead read;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.info);
    // A file that cannot be opened gives zeros and no samples, so the callers' comparisons of
    // format and length fail without a separate check.
    if (!file)
        return read;
    read.samples.resize(size_t(read.info.frames) * size_t(read.info.channels));
    // The first resize makes room for as many frames as the header promises, and this one cuts the
    // vector to those that were really read. A file shorter than its header says is thereby
    // noticed.
    read.samples.resize(size_t(sf_readf_float(file, read.samples.data(), read.info.frames)) *
                        size_t(read.info.channels));
    sf_close(file);
    // libsndfile hands out floats between -1 and 1, so 0.5 becomes 16384. A 16-bit value divided
    // and multiplied by 32768, a power of two, comes back exactly, which lets the lossless formats
    // be compared with ==.
    for (float& v : read.samples)
        v *= 32768.0f;
    return read;
}

// The root of the mean square: for 3 and -4 it is the root of (9 + 16) / 2, about 3.54. No samples
// count as silence, which also avoids dividing by zero.
double levelOf(const std::vector<float>& samples) {
    double sum = 0;
    for (float v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    // Takes the magnitude, so 3 and -4 give 4, and an empty sound gives 0.
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// What soxi says of a file ("-D": the duration in seconds, "-r": the rate); empty when it cannot.
std::string soxi(const std::string& what, const std::string& file) {
    // The file goes between single quotes for the shell, so its path must not contain one itself.
    // Complaints are dropped, as failure is reported through the empty answer.
    std::string command = "soxi " + what + " '" + file + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[256] = {};
    // Only the first line is kept, with its line end, which the callers either expect or let stod
    // ignore.
    std::string answer = std::fgets(line, sizeof line, pipe) ? line : "";
    // The exit status is known only once the pipe is closed. An answer from a command that failed
    // is thrown away.
    return pclose(pipe) == 0 ? answer : std::string();
}

bool soxiInstalled() {
    // command -v is asked of the shell and fails where soxi is not installed. The export test then
    // does without this second opinion.
    return std::system("command -v soxi >/dev/null 2>&1") == 0;
}

// frames is half a second at rate: 11025 at 22050 Hz and 24000 at 48000 Hz. For Opus the rate is
// that of the file, 48000, even when the sound was rendered at another one.
struct exportRun {
    const char* label;
    std::vector<std::string> args; // after the project
    const char* output;            // in the scratch folder
    int format;                    // libsndfile's, read back
    uint32_t rate;
    uint64_t frames;
    bool lossy = false;
    bool soxReads = true;
};

void PrintTo(const exportRun& c, std::ostream* os) {
    *os << c.label;
}

class renderExportTest : public renderCommandTest, public ::testing::WithParamInterface<exportRun> {};

// Each format the name or the options ask for holds the sound the 16-bit WAV file holds.
TEST_P(renderExportTest, writesTheFormatAskedForWithTheRenderedSound) {
    const exportRun& c = GetParam();
    std::string project = saveToneProject("tone");
    std::vector<std::string> args = {"render", project};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string out = path(c.output);
    // The place of the output varies with the case, so OUT is replaced wherever it stands.
    for (std::string& a : args)
        if (a == "OUT")
            a = out;
    // The same sound as a 16-bit WAV file, to compare with.
    std::vector<std::string> wavArgs = {"render", project, "-o", path("plain.wav")};
    // Only --rate is carried over to the plain file, as it changes the samples themselves. Format,
    // bits and quality are what the test varies, so they stay out. The bound i + 1 makes sure that
    // the option has a value to copy.
    for (size_t i = 0; i + 1 < c.args.size(); ++i)
        if (c.args[i] == "--rate")
            wavArgs.insert(wavArgs.end(), {"--rate", c.args[i + 1]});
    ASSERT_EQ(run(wavArgs).exitCode, 0);
    const wavContent plain = readWav(path("plain.wav"));

    runResult r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out + "\n");
    soundRead back = readSound(out);
    EXPECT_EQ(back.info.format, c.format);
    EXPECT_EQ(back.info.channels, 1);
    EXPECT_EQ(uint32_t(back.info.samplerate), c.rate);
    EXPECT_EQ(uint64_t(back.info.frames), c.frames);
    const float plainPeak = peakOf(std::vector<float>(plain.samples.begin(), plain.samples.end()));
    // Makes sure that there is a sound to compare. Silence would agree with silence in every
    // format.
    ASSERT_GT(plainPeak, 1000.0f);
    if (!c.lossy) {
        ASSERT_EQ(back.samples.size(), plain.samples.size());
        // The 24-bit files must match exactly too, so their samples carry the same values as the
        // 16-bit ones on a finer scale.
        for (size_t i = 0; i < plain.samples.size(); ++i)
            ASSERT_EQ(back.samples[i], float(plain.samples[i])) << "at " << i;
    } else {
        // A lossy codec overshoots the edges of a square wave; its level stays.
        const double plainLevel = levelOf(std::vector<float>(plain.samples.begin(), plain.samples.end()));
        // Within a tenth of the plain file's level. The samples cannot be paired one by one here,
        // since a sound resampled for Opus has 24000 of them against 11025.
        EXPECT_NEAR(levelOf(back.samples), plainLevel, plainLevel * 0.1);
    }
    if (c.soxReads && soxiInstalled()) {
        EXPECT_EQ(soxi("-r", out), std::to_string(c.rate) + "\n");
        const std::string seconds = soxi("-D", out);
        ASSERT_FALSE(seconds.empty()) << "soxi cannot read " << out;
        // 11025 frames at 22050 Hz make 0.5 seconds, and 5512 at 11025 Hz make 0.49995, both well
        // within the tolerance of 0.01.
        EXPECT_NEAR(std::stod(seconds), double(c.frames) / c.rate, 0.01);
    }
    // A finished export leaves none of its working files, neither beside the output nor in the
    // temporary folder.
    EXPECT_TRUE(temporariesIn(folder).empty());
    EXPECT_TRUE(temporariesIn(path("tmp")).empty());
}

// The name's extension counts in any capitals, and --format outranks it without changing the name:
// formatOverTheName puts FLAC data into x.wav. For x.snd, an extension that names no format, the
// option is what makes the render possible. The two Opus cases leave soxi out.
INSTANTIATE_TEST_SUITE_P(
    formats, renderExportTest,
    ::testing::Values(
        exportRun{"wavByName", {"-o", "OUT"}, "x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 11025},
        exportRun{"flacByName", {"-o", "OUT"}, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 11025},
        exportRun{"flacInCapitals",
                  {"-o", "OUT", "--rate", "44100"},
                  "X.FLAC",
                  SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                  44100,
                  22050},
        exportRun{"oggByName", {"-o", "OUT"}, "x.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 11025, true},
        exportRun{
            "opusByName", {"-o", "OUT"}, "x.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 24000, true, false},
        exportRun{"opusAt48000",
                  {"-o", "OUT", "--rate", "48000"},
                  "x.opus",
                  SF_FORMAT_OGG | SF_FORMAT_OPUS,
                  48000,
                  24000,
                  true,
                  false},
        exportRun{
            "wav24", {"-o", "OUT", "--bits", "24"}, "x.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 11025},
        exportRun{"flac24",
                  {"-o", "OUT", "--bits", "24", "--rate", "11025"},
                  "x.flac",
                  SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                  11025,
                  5512},
        exportRun{"formatOverTheName",
                  {"--format", "flac", "-o", "OUT"},
                  "x.wav",
                  SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                  22050,
                  11025},
        exportRun{"formatForAnUnknownExtension",
                  {"-o", "OUT", "--format", "ogg", "--quality", "10"},
                  "x.snd",
                  SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                  22050,
                  11025,
                  true},
        exportRun{"wavFormatAt48000",
                  {"--format", "wav", "-o", "OUT", "--rate", "48000"},
                  "x.ogg",
                  SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                  48000,
                  24000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(renderCommandTest, theFormatsExtensionNamesTheSoundBesideTheProject) {
    std::string project = saveToneProject("tone");
    runResult r = run({"render", project, "--format", "ogg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path("tone.ogg") + "\n");
    EXPECT_EQ(readSound(path("tone.ogg")).info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // Checked before the next run, which does write tone.wav.
    EXPECT_FALSE(std::filesystem::exists(path("tone.wav")));
    // A 24-bit WAV file keeps the WAV file's name.
    r = run({"render", project, "--bits", "24"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readSound(path("tone.wav")).info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST_F(renderCommandTest, theQualityChangesTheOggFile) {
    std::string project = saveProjectFile(
        "noisy", [&](auto& effects) { effects.push_back(std::make_unique<effectNoise>(2000)); });
    ASSERT_EQ(run({"render", project, "-o", path("low.ogg"), "--quality", "0"}).exitCode, 0);
    ASSERT_EQ(run({"render", project, "-o", path("high.ogg"), "--quality", "10"}).exitCode, 0);
    // The best quality has to take more than twice the space of the lowest. Noise suits this, as a
    // codec finds little in it to leave out and the difference in size becomes plain.
    EXPECT_LT(std::filesystem::file_size(path("low.ogg")) * 2, std::filesystem::file_size(path("high.ogg")));
}

TEST_F(renderCommandTest, anExportThatCannotBeWrittenKeepsTheOldFileAndExitsOne) {
    std::string project = saveToneProject("tone");
    // A folder stands where the sound should go, so the finished file cannot take its place.
    ASSERT_TRUE(makeSpecialFile(path("folder.flac"), "folder"));
    runResult r = run({"render", project, "-o", path("folder.flac")});
    EXPECT_EQ(r.exitCode, 1);
    // Compares only the beginning with the translated text, as the program may add the cause after
    // it.
    EXPECT_EQ(r.err.substr(0, textOf(textId::soundFileNotMade).size()), textOf(textId::soundFileNotMade));
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_directory(path("folder.flac")));
    EXPECT_TRUE(temporariesIn(folder).empty());
}

// A project whose WAV-file effects name a stereo 24-bit WAV file, a FLAC and an OGG file renders
// them as their 16-bit mono originals would be.
TEST_F(renderWavEffectTest, soundFilesOfOtherKindsRenderAsTheirOriginals) {
    // Half a second of a 440 Hz sine with a peak of 12000, which leaves room for a lossy codec to
    // overshoot without clipping.
    std::vector<int16_t> tone(11025);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * double(i) / 22050)));
    auto write = [&](const std::string& name, int format, int channels) {
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << name;
        std::vector<float> frames;
        for (int16_t v : tone)
            frames.insert(frames.end(), size_t(channels), float(v) / 32768.0f);
        // Counts frames and not single values: 11025 for the stereo files as well, although frames
        // then holds 22050 numbers.
        EXPECT_EQ(sf_writef_float(file, frames.data(), sf_count_t(tone.size())), sf_count_t(tone.size()));
        EXPECT_EQ(sf_close(file), 0);
    };
    write("stereo24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2);
    write("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1);
    write("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2);
    std::vector<float> values(tone.begin(), tone.end());
    ASSERT_TRUE(wavFile::write(path("original.wav"), values.data(), 22050, uint32_t(values.size())));

    // Makes a project with a single effect for the file and returns the samples it renders to.
    // "of_tone.flac" is saved as of_tone.flac.vlm, and only the last extension is swapped, hence
    // of_tone.flac.wav.
    auto rendered = [&](const std::string& file) {
        std::string p = saveProjectFile("of_" + file, [&](auto& effects) {
            effects.push_back(std::make_unique<effectWavFile>(400, file));
        });
        runResult r = run({"render", p});
        EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
        EXPECT_EQ(r.err, "") << file;
        return readWav(path("of_" + file + ".wav")).samples;
    };
    const std::vector<int16_t> original = rendered("original.wav");
    // 400 ms at 22050 Hz are 8820 samples. The effect is shorter than the half-second tone, so the
    // end of the file does not come into play.
    ASSERT_EQ(original.size(), 8820u);
    // FLAC is lossless and the file is 16-bit mono at the same rate, so every sample has to be
    // equal.
    EXPECT_EQ(rendered("tone.flac"), original);
    const std::vector<int16_t> wide = rendered("stereo24.wav");
    ASSERT_EQ(wide.size(), original.size());
    for (size_t i = 0; i < wide.size(); ++i)
        ASSERT_LE(std::abs(wide[i] - original[i]), 1) << "at " << i;
    const std::vector<int16_t> ogg = rendered("tone.ogg");
    ASSERT_EQ(ogg.size(), original.size());
    const float oggPeak = peakOf(std::vector<float>(ogg.begin(), ogg.end()));
    // The samples of a lossy file differ, so only the peak is compared, between 10800 and 13200. A
    // wrong scale or a doubled channel would fall far outside.
    EXPECT_NEAR(oggPeak, 12000.0f, 1200.0f);
    // Decoded once, into the user's cache.
    EXPECT_TRUE(std::filesystem::is_directory(path("home/.cache/velmo/decoded")));
}

// libsndfile is loaded only for a file that needs it, and never by the static command: with a
// broken one on the library path, the program's own WAV files still render there, while a FLAC
// file to decode or an export is handed to the window program, whose loader then refuses it.
TEST_F(renderWavEffectTest, theSoundLibraryIsLoadedOnlyForAFileThatNeedsIt) {
    writeClip(folder.string());
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* flac = sf_open(path("clip.flac").c_str(), SFM_WRITE, &info);
    ASSERT_NE(flac, nullptr);
    // libsndfile expects floats between -1 and 1, so the clip's 16-bit values are divided by 32768
    // first.
    std::vector<float> scaled;
    for (float v : clip)
        scaled.push_back(v / 32768.0f);
    EXPECT_EQ(sf_writef_float(flac, scaled.data(), sf_count_t(scaled.size())), sf_count_t(scaled.size()));
    EXPECT_EQ(sf_close(flac), 0);
    const std::string withFlac = saveProjectFile("withFlac", [](auto& effects) {
        effects.push_back(std::make_unique<effectWavFile>(200, "clip.flac"));
    });

    std::filesystem::create_directories(path("libs"));
    // A few letters of text under the library's file name. The loader looks through
    // LD_LIBRARY_PATH before the system's folders, finds this file first and gives up on it.
    writeFile("libs/libsndfile.so.1", {'n', 'o', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y'});
    otherVariables = {"LD_LIBRARY_PATH=" + path("libs")};
    // The beginning of the loader's own message, up to the folder of the broken library. The name
    // in front shows which of the two programs failed to start.
    const std::string refused = "velmo-window: error while loading shared libraries: " + path("libs");

    runResult plain = run({"render", project});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    // The samples are checked as well as the exit code, so the render without the library is a
    // full one.
    expectClipIn(path("withClip.wav"));

    runResult decoded = run({"render", withFlac});
    EXPECT_NE(decoded.exitCode, 0);
    EXPECT_NE(decoded.err.find(refused), std::string::npos) << decoded.err;
    // A failed start must not leave a sound that looks finished.
    EXPECT_FALSE(std::filesystem::exists(path("withFlac.wav")));

    runResult exported = run({"render", project, "-o", path("out.flac")});
    EXPECT_NE(exported.exitCode, 0);
    EXPECT_NE(exported.err.find(refused), std::string::npos) << exported.err;
    EXPECT_FALSE(std::filesystem::exists(path("out.flac")));

    // Once decoded, the FLAC file renders in the command itself, without the library.
    otherVariables = {};
    // The variable was emptied just before, so this run finds the real library, decodes clip.flac
    // and leaves the result in the cache for the run below.
    ASSERT_EQ(run({"render", withFlac}).exitCode, 0);
    otherVariables = {"LD_LIBRARY_PATH=" + path("libs")};
    // The broken library is on the path again. Success and an empty standard error now mean that
    // the decoded copy was used.
    runResult cached = run({"render", withFlac});
    EXPECT_EQ(cached.exitCode, 0) << cached.err;
    EXPECT_EQ(cached.err, "");
}

} // namespace

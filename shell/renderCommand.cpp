#include "shell/renderCommand.h"

#include "base/filePath.h"
#include "base/folderWalker.h"
#include "base/texts.h"
#include "base/utf8.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/rendering.h"
#include "engine/safeFile.h"
#include "engine/settings.h"
#include "engine/soundFiles.h"
#include "engine/soundProject.h"
#include "shell/exampleProjects.h"
#include "shell/version.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

void sayOnStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Prints every message on stderr and answers questions as the command line asked.
class consoleMessages final : public messages {
public:
    explicit consoleMessages(bool answerYes) : answerYes(answerYes) {}

    messageAnswer show(const std::string& text, const std::string&, messageIcon, messageButtons buttons,
                       bool) override {
        if (buttons == messageButtons::ok) {
            sayOnStderr(text);
            return messageAnswer::ok;
        }
        const std::string& answer = textOf(answerYes ? textId::answerYes : textId::answerNo);
        sayOnStderr(formatText(textId::renderQuestionAnswered, {text, answer}));
        return answerYes ? messageAnswer::yes : messageAnswer::no;
    }

private:
    bool answerYes;
};

// Says nothing and answers as the command line asked: for a look at a project before the render
// that tells its messages.
class quietMessages final : public messages {
public:
    explicit quietMessages(bool answerYes) : answerYes(answerYes) {}
    messageAnswer show(const std::string&, const std::string&, messageIcon, messageButtons buttons,
                       bool) override {
        if (buttons == messageButtons::ok)
            return messageAnswer::ok;
        return answerYes ? messageAnswer::yes : messageAnswer::no;
    }

private:
    bool answerYes;
};

// Whether a WAV-file effect of the project has a file to decode first.
bool decodesAFile(const soundProject& project, const std::string& wavPath) {
    for (const auto& track : project.tracks)
        for (const auto& effect : track->effects)
            if (effect->enabled && effect->typeCode == typeWavFile &&
                needsSoundLibrary(wavPath + static_cast<const effectWavFile&>(*effect).fileInFolder()))
                return true;
    return false;
}

struct renderOptions {
    std::optional<std::string> project;
    std::optional<std::string> output;
    std::optional<std::string> wavDir;
    std::optional<uint32_t> rate;
    std::optional<exportFormat> format; // --format: wav16, flac, oggVorbis or opus
    std::optional<std::string> bits;
    std::optional<double> quality; // 0..1
    bool yes = false;
};

// A usage error: what is wrong in one line, and where to read more; the help itself is long.
int usageError(const std::string& what) {
    sayOnStderr(formatText(textId::renderUsageError, {what}));
    return 2;
}

// Whether the name's last part ends in an extension: a dot after its first character, then letters
// and digits only.
bool hasExtension(const std::string& path) {
    const std::string base = path.substr(path.rfind('/') + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
        return false;
    return std::all_of(base.begin() + long(dot) + 1, base.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A quality of 0 to 10 as the command line gives it, as the encoder takes it: 0 to 1.
std::optional<double> qualityOf(const std::string& text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(value >= 0 && value <= 10))
        return std::nullopt;
    return value / 10;
}

} // namespace

// A name as the messages print it: as it is, unless a control character, a byte that is no
// character or a space at either end would not show, or would mislead; then in the shell's
// quotes ('a'$'\n''b'), so that it can be pasted back into a command.
std::string quotedName(const std::string& name) {
    auto odd = [](char32_t c, size_t bytes) {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c == 0xfffd && bytes == 1);
    };
    bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ';
    for (size_t at = 0; plain && at < name.size();) {
        const size_t from = at;
        const char32_t c = nextCharacter(name, at);
        plain = !odd(c, at - from);
    }
    if (plain)
        return name;
    // Runs of plain characters in '...', of odd bytes in $'...', a quote as \'.
    enum class run { none, quoted, escaped } open = run::none;
    std::string out;
    auto enter = [&](run next) {
        if (open == next)
            return;
        if (open != run::none)
            out += '\'';
        if (next == run::quoted)
            out += '\'';
        else if (next == run::escaped)
            out += "$'";
        open = next;
    };
    for (size_t at = 0; at < name.size();) {
        const size_t from = at;
        const char32_t c = nextCharacter(name, at);
        if (odd(c, at - from)) {
            enter(run::escaped);
            for (size_t i = from; i < at; ++i) {
                const unsigned char byte = static_cast<unsigned char>(name[i]);
                if (byte == '\n' || byte == '\t' || byte == '\r') {
                    out += '\\';
                    out += byte == '\n' ? 'n' : byte == '\t' ? 't' : 'r';
                } else {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
                    out += escape;
                }
            }
        } else if (c == '\'') {
            enter(run::none);
            out += "\\'";
        } else {
            enter(run::quoted);
            out.append(name, from, at - from);
        }
    }
    enter(run::none);
    return out.empty() ? "''" : out;
}

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A sound written under a project's name would be taken for a project and fail to open.
bool namesAProjectFile(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".vlm";
}

// The same file however it is spelled, links included.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The folders of sounds on their way to standard output: "velmo-render-" and six characters.
constexpr std::string_view scratchPrefix = "velmo-render-";

// Empties the folder held open as fd (a sound's folder holds files only) and removes it, as name
// in the folder parent.
void removeHeldFolder(int fd, int parent, const char* name) {
    {
        folderWalker walker(fd);
        while (const char* file = walker.next())
            unlinkat(fd, file, 0);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the folders that killed renders to standard output left in base: those nobody holds.
void sweepAbandonedScratchFolders(const std::string& base) {
    if (base.empty())
        return;
    folderWalker walker(base);
    while (const char* entry = walker.next()) {
        std::string_view name = entry;
        if (name.size() != scratchPrefix.size() + 6 || name.substr(0, scratchPrefix.size()) != scratchPrefix)
            continue;
        int fd = takeAbandonedEntry(walker.fd(), entry, true);
        if (fd >= 0) {
            removeHeldFolder(fd, walker.fd(), entry);
            close(fd);
        }
    }
}

// A folder of our own in $TMPDIR for a sound on its way to standard output, gone with the object.
// It is locked for its whole life, so that a later render can tell it from one whose render was
// killed; those go when the next one is made.
class scratchFolder {
public:
    bool create(std::string& failure) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) {
            failure = error.message();
            return false;
        }
        sweepAbandonedScratchFolders(base.string());
        // Another render's sweep may take a new folder before its lock: then it is made anew.
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::string pattern = (base / (std::string(scratchPrefix) + "XXXXXX")).string();
            if (!mkdtemp(pattern.data())) {
                failure = std::strerror(errno);
                return false;
            }
            int fd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat info;
            if (fd >= 0 && holdMadeEntry(fd, pattern) && fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
                (info.st_mode & 077) == 0) {
                folder = pattern;
                lock = fd;
                return true;
            }
            if (fd >= 0)
                close(fd);
        }
        failure = std::strerror(EAGAIN);
        return false;
    }
    ~scratchFolder() { remove(); }
    scratchFolder() = default;
    scratchFolder(const scratchFolder&) = delete;
    scratchFolder& operator=(const scratchFolder&) = delete;

    void remove() {
        if (lock >= 0) {
            removeHeldFolder(lock, AT_FDCWD, folder.c_str());
            close(lock);
            lock = -1;
        }
    }
    const std::string& path() const { return folder; }

private:
    std::string folder;
    int lock = -1;
};

// Copies the finished file to standard output in order, so a pipe gets the header with its final
// sizes first. False with the reason when a read or a write fails.
bool copyToStandardOutput(int in, std::string& failure) {
    std::vector<char> buffer(size_t(1) << 16);
    bool ok = true;
    while (ok) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            if (!ok)
                failure = std::strerror(errno);
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(STDOUT_FILENO, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                failure = std::strerror(errno);
                ok = false;
            } else {
                done += put;
            }
        }
    }
    return ok;
}

} // namespace

namespace {

// Writes the text whole and flushed; says so on stderr when it could not be (a closed pipe, a
// full disk).
int printed(const std::string& text, std::FILE* out) {
    if (std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0)
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%s\n", formatText(textId::textNotWritten, {std::strerror(error)}).c_str());
    return 1;
}

} // namespace

int printUsage(bool toStderr) {
    return printed(textOf(textId::commandLineHelp), toStderr ? stderr : stdout);
}

int printVersion() {
    return printed(formatText(textId::versionLine, {textOf(textId::programTitle), programVersion}) + "\n",
                   stdout);
}

int renderCommand(int argc, char** argv, const std::function<int()>& handOver) {
    static constexpr const char* optionsWithValue[] = {"-o",     "--output",  "--rate",   "--format",
                                                       "--bits", "--quality", "--wav-dir"};
    renderOptions options;
    bool optionsEnded = false; // after "--" every argument is a file name
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // An option's value, which the line must give.
        std::string v;
        if (!optionsEnded && std::find(std::begin(optionsWithValue), std::end(optionsWithValue), arg) !=
                                 std::end(optionsWithValue)) {
            if (i + 1 >= argc)
                return usageError(formatText(textId::renderOptionWithoutValue, {arg}));
            v = argv[++i];
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || arg.empty() || arg[0] != '-') {
            if (arg.empty())
                return usageError(textOf(textId::renderProjectNameEmpty));
            if (options.project)
                return usageError(formatText(textId::renderSecondProject, {quotedName(arg)}));
            options.project = arg;
        } else if (arg == "-o" || arg == "--output") {
            if (v.empty())
                return usageError(textOf(textId::renderOutputNameEmpty));
            options.output = v;
        } else if (arg == "--rate") {
            if (v != "11025" && v != "22050" && v != "44100" && v != "48000")
                return usageError(formatText(textId::renderUnsupportedRate, {quotedName(v)}));
            options.rate = static_cast<uint32_t>(std::stoul(v));
        } else if (arg == "--format") {
            // 16 or 24 bits are --bits' to say.
            options.format = exportFormatNamed(v);
            if (!options.format)
                return usageError(formatText(textId::renderUnknownFormat, {quotedName(v)}));
        } else if (arg == "--bits") {
            if (v != "16" && v != "24")
                return usageError(formatText(textId::renderUnsupportedBits, {quotedName(v)}));
            options.bits = v;
        } else if (arg == "--quality") {
            options.quality = qualityOf(v);
            if (!options.quality)
                return usageError(formatText(textId::renderUnsupportedQuality, {quotedName(v)}));
        } else if (arg == "--wav-dir") {
            if (v.empty())
                return usageError(textOf(textId::renderWavFolderNameEmpty));
            options.wavDir = v;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            return printUsage(false);
        } else if (arg == "--version") {
            return printVersion();
        } else {
            return usageError(formatText(textId::renderUnknownOption, {quotedName(arg)}));
        }
    }

    if (options.output && namesAProjectFile(*options.output))
        return usageError(formatText(textId::renderOutputNamedAsProject, {quotedName(*options.output)}));
    const bool toStandardOutput = options.output == "-";
    // The format: --format, else the output's extension; a name without one is a WAV file, as ever.
    exportFormat format = options.format.value_or(exportFormat::wav16);
    if (!options.format && options.output && !toStandardOutput) {
        const std::optional<exportFormat> named = exportFormatOfName(*options.output);
        if (named)
            format = *named;
        else if (hasExtension(*options.output))
            return usageError(formatText(textId::renderUnknownOutputKind, {quotedName(*options.output)}));
    }
    const bool lossy = format == exportFormat::oggVorbis || format == exportFormat::opus;
    if (toStandardOutput && (format != exportFormat::wav16 || options.bits == "24" || options.quality))
        return usageError(textOf(textId::renderStandardOutputWavOnly));
    if (options.bits && lossy)
        return usageError(formatText(textId::renderBitsNotForFormat, {*options.bits}));
    if (options.quality && !lossy)
        return usageError(textOf(textId::renderQualityNotForFormat));
    if (options.bits == "24")
        format = format == exportFormat::flac ? exportFormat::flac24 : exportFormat::wav24;
    // With it closed, the first file opened would take its number and the sound would go there.
    if (toStandardOutput && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        sayOnStderr(textOf(textId::renderStandardOutputClosed));
        return 1;
    }

    // Settings and projects in a shared folder that anybody may prepare would be no user's own.
    if (!userFoldersKnown()) {
        sayOnStderr(textOf(textId::renderNoHomeFolder));
        return 1;
    }
    // The settings give the defaults; nothing here writes them back.
    const settingsRecord settings = loadSettingsWithExamples();
    consoleMessages console(options.yes);
    trackNumbers numbers;
    projectContext projects{settings.prjPath, settings.wavPath, console, numbers, createEffect};
    headlessRenderHost host;
    renderContext context(host, console);
    context.sampleRate = options.rate.value_or(settings.sampleRate);
    context.noiseFile = runningProgramPlace().dataFile("noise.pcm");

    soundProject project;
    // A new sound has no folder of its own: it goes where the command was given. A project's
    // name is always a path, so that a bare file name is not taken for one of the project folder.
    std::string projectPath;
    if (options.project)
        projectPath =
            options.project->find('/') == std::string::npos ? "./" + *options.project : *options.project;
    const std::string outputFolder = options.project ? folderOf(projectPath) : "./";
    context.wavPath = options.wavDir ? withSlash(*options.wavDir) : outputFolder;
    // What needs libsndfile goes to the one who may load it, before anything is said here.
    if (handOver) {
        bool needed = format != exportFormat::wav16;
        if (!needed && options.project) {
            quietMessages quiet(options.yes);
            trackNumbers lookNumbers;
            projectContext quietProjects{settings.prjPath, settings.wavPath, quiet, lookNumbers,
                                         createEffect};
            soundProject look;
            needed = loadProject(look, projectPath, quietProjects) && decodesAFile(look, context.wavPath);
        }
        if (needed)
            return handOver();
    }
    if (options.project) {
        if (!loadProject(project, projectPath, projects))
            return 1;
    } else {
        newProject(project, projects);
    }
    std::string output = options.output ? *options.output : projectWavPath(outputFolder, project.name);
    if (!options.output && format != exportFormat::wav16 && format != exportFormat::wav24)
        output = output.substr(0, output.size() - 4) + extensionOf(format);
    if (!toStandardOutput && !projectPath.empty() && sameFile(output, projectPath))
        return usageError(formatText(textId::renderOutputIsTheProject, {quotedName(output)}));

    // Standard output may be a pipe: the sound is made whole in a file of our own first. So is
    // a sound in another format, made from the 16-bit WAV file the rendering writes.
    scratchFolder scratch;
    const std::string target = output;
    const bool exported = format != exportFormat::wav16;
    if (toStandardOutput || exported) {
        std::string failure;
        if (!scratch.create(failure)) {
            sayOnStderr(formatText(textId::renderNoTemporaryFolder, {failure}));
            return 1;
        }
        output = scratch.path() + "/sound.wav";
    }

    renderOutcome outcome = renderProject(project, output, context);
    if (outcome == renderOutcome::failed)
        console.showMessage(textOf(textId::renderFailed), messageIcon::error);
    if (outcome != renderOutcome::written)
        return 1;
    if (exported) {
        exportChoice choice;
        choice.format = format;
        choice.sampleRate = context.sampleRate;
        choice.quality = options.quality.value_or(choice.quality);
        result<void> written = exportRenderedSound(output, target, choice);
        scratch.remove();
        if (!written) {
            console.showSystemError(written.error().message, written.error().systemError);
            return 1;
        }
        output = target;
    }
    if (toStandardOutput) {
        // A reader that went away is a failed write, reported here, not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        // Open, the sound needs its folder no more: a kill while a slow reader takes it leaves nothing.
        int in = open(output.c_str(), O_RDONLY | O_CLOEXEC);
        std::string failure = in < 0 ? std::strerror(errno) : "";
        scratch.remove();
        const bool copied = in >= 0 && copyToStandardOutput(in, failure);
        if (in >= 0)
            close(in);
        if (!copied) {
            sayOnStderr(formatText(textId::renderStandardOutputFailed, {failure}));
            return 1;
        }
        return 0;
    }
    std::printf("%s\n", quotedName(output).c_str());
    return 0;
}

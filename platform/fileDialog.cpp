// The desktop's file dialogs in turn, zenity and kdialog run as programs of their own (without a
// shell: what the user typed never becomes a command), and the scripted dialog of the tests.

#include "platform/fileDialog.h"

#include "base/texts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// Handed to the spawned tool, so the dialog runs with this program's own environment.
extern char** environ;

namespace {

// Tries the portal, then zenity, then kdialog, and asks the fallback only when none of them gave
// an answer. The fallback is held by reference and must outlive this object, while the waiting
// callback is kept as its own.
class desktopFileDialog final : public fileDialog {
public:
    desktopFileDialog(fileDialog& fallback, dialogWaiting waiting)
        : fallback(fallback), waiting(std::move(waiting)) {}

    fileChoice choose(fileDialogMode mode, const fileRequest& request) override {
        if (auto chosen = chooseWithPortal(mode, request, waiting))
            return std::move(*chosen);
        // Only an empty outer optional moves on to the next tool. A cancel or a failure of a tool
        // that did start is an answer too and ends the search, so the user is not shown a second
        // dialog after closing the first.
        for (dialogTool tool : {dialogTool::zenity, dialogTool::kdialog})
            if (auto chosen = chooseWithTool(tool, mode, request, waiting))
                return std::move(*chosen);
        return fallback.choose(mode, request);
    }

private:
    fileDialog& fallback;
    dialogWaiting waiting;
};

// A descriptor closed when it goes.
struct ownedFd {
    // -1 means nothing to close. Objects of this type must not be copied, as both copies would
    // close the same descriptor.
    int fd = -1;
    ~ownedFd() {
        if (fd >= 0)
            close(fd);
    }
};

std::string upperCase(std::string text) {
    // Only ASCII letters change, whatever the locale; the bytes of other UTF-8 characters pass
    // through untouched.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return text;
}

// "*.vlm *.VLM": the patterns of a filter in both letter cases.
std::string patternsOf(const fileFilter& filter) {
    std::string patterns;
    for (const std::string& extension : filter.extensions) {
        // Extensions come without their dot: {"txt", "md"} gives "*.txt *.TXT *.md *.MD". Mixed
        // spellings such as "Txt" are not added.
        for (const std::string& spelling : {extension, upperCase(extension)}) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += "*." + spelling;
        }
    }
    return patterns;
}

// A filter's name without the characters the tools take as separators.
std::string plainName(std::string name) {
    for (char& c : name)
        if (c == '|' || c == '\n')
            c = ' ';
    return name;
}

std::string startPath(fileDialogMode mode, const fileRequest& request) {
    std::string folder =
        request.folder.empty() || request.folder.back() == '/' ? request.folder : request.folder + "/";
    // Only saving adds the suggested name. For the folder "/data" and the name "a.txt", saving
    // starts at "/data/a.txt" and opening at "/data/". An empty folder stays empty and gains no
    // slash, which would turn it into the root.
    return mode == fileDialogMode::save ? folder + request.suggestedName : folder;
}

std::vector<std::string> toolArguments(dialogTool tool, fileDialogMode mode, const fileRequest& request) {
    const std::string start = startPath(mode, request);
    if (tool == dialogTool::zenity) {
        // Options and their values joined, so that no value can be taken for an option.
        std::vector<std::string> arguments = {"zenity", "--file-selection", "--title=" + request.title,
                                              "--filename=" + start};
        if (mode == fileDialogMode::save)
            arguments.push_back("--save");
        for (const fileFilter& filter : request.filters)
            arguments.push_back("--file-filter=" + plainName(filter.name) + " | " + patternsOf(filter));
        return arguments;
    }
    // kdialog takes all filters in one argument, one per line and with the patterns first, as in
    // "*.txt *.TXT|Text"; zenity gets one option per filter with the name first.
    std::string filters;
    for (const fileFilter& filter : request.filters) {
        if (!filters.empty())
            filters += '\n';
        filters += patternsOf(filter) + "|" + plainName(filter.name);
    }
    std::vector<std::string> arguments = {
        "kdialog", "--title", request.title,
        mode == fileDialogMode::save ? "--getsavefilename" : "--getopenfilename", start};
    // Without filters the argument is left out altogether instead of being passed empty.
    if (!filters.empty())
        arguments.push_back(filters);
    return arguments;
}

const char* toolName(dialogTool tool) {
    return tool == dialogTool::zenity ? "zenity" : "kdialog";
}

} // namespace

std::unique_ptr<fileDialog> createDesktopFileDialog(fileDialog& fallback, dialogWaiting waiting) {
    return std::make_unique<desktopFileDialog>(fallback, std::move(waiting));
}

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // A name with a slash is refused, so the result is always a program found through PATH.
    if (!path || program.empty() || program.find('/') != std::string::npos)
        return {};
    std::string folders = path;
    // For "/usr/bin::/bin", the entries start at 0, 9 and 10; the one at 9 is empty and skipped,
    // and the last step sets from to 15, past the length of 14, which ends the loop.
    for (size_t from = 0; from <= folders.size();) {
        size_t end = folders.find(':', from);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the working folder, which a program of ours never searches.
        if (end > from) {
            std::string candidate = folders.substr(from, end - from) + "/" + program;
            struct stat info;
            // Folders can pass the X_OK test as well, so the candidate must also be a regular
            // file.
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        from = end + 1;
    }
    return {};
}

std::optional<fileChoice> chooseWithTool(dialogTool tool, fileDialogMode mode, const fileRequest& request,
                                         const dialogWaiting& waiting) {
    // Returns nullopt only while the tool has not been started, which lets the caller try another.
    // Once it runs, the result is a path, an empty inner optional for a cancel, or a failure.
    const std::string program = findOnPath(toolName(tool));
    if (program.empty())
        return std::nullopt;
    std::vector<std::string> arguments = toolArguments(tool, mode, request);
    // These pointers lead into the strings of arguments, which must stay unchanged until the spawn
    // is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a stray copy of
    // the writing end would hold back the end of the output. The duplicate made as descriptor 1
    // does not carry the flag, so the tool keeps its output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    ownedFd reading{pipeEnds[0]}, writing{pipeEnds[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.fd, 1);
    // The toolkits' warnings are no message of ours.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    // The tool starts with no signal blocked and every signal at its default. Unlike the opener in
    // openWithDesktop, it stays in this program's process group, so Ctrl+C in the terminal reaches
    // it too.
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // The mask and the default set take effect only through these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // The program is already a full path, so no second search is made. The error number is the
    // return value, not errno.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // One that cannot start is passed over, as if it were not there.
    if (spawned != 0)
        return std::nullopt;
    // While this process holds a writing end, read would never report the end of the output.
    // Setting -1 keeps the destructor from closing the number again after it may have been reused.
    close(writing.fd);
    writing.fd = -1;

    std::string output;
    int status = 0;
    bool ended = false;
    for (bool open = true; open;) {
        pollfd ready{reading.fd, POLLIN, 0};
        // Waits at most 20 ms at a time, so that the waiting callback runs regularly while the
        // dialog is open. A closed pipe also counts as ready, and read then returns 0, which ends
        // the loop.
        if (poll(&ready, 1, 20) > 0) {
            char buffer[4096];
            ssize_t got = read(reading.fd, buffer, sizeof buffer);
            if (got > 0)
                output.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                open = false;
        } else if (waiting) {
            waiting();
        }
    }
    // The output has been read to its end by now, so the tool cannot be stuck on a full pipe. A
    // wait interrupted by a signal is repeated; on another error status stays 0 and the output
    // alone decides.
    while (!ended) {
        pid_t done = waitpid(child, &status, 0);
        ended = done == child || (done < 0 && errno != EINTR);
    }
    // The tool was ended by a signal. This is reported as a failure instead of passing to the next
    // tool.
    if (!WIFEXITED(status))
        return fileChoice(failure{formatText(textId::fileDialogStopped, {toolName(tool)})});
    const int code = WEXITSTATUS(status);
    // 1 is the tools' cancel.
    if (code == 1)
        return fileChoice(std::optional<std::string>());
    if (code != 0)
        return fileChoice(
            failure{formatText(textId::fileDialogFailed, {toolName(tool), std::to_string(code)})});
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    // Success without a path is treated like a cancel.
    if (output.empty())
        return fileChoice(std::optional<std::string>());
    // A relative answer is taken from the requested folder: "a.txt" with the folder "/data"
    // becomes "/data/a.txt". The open mode is passed even when saving, so that the suggested name
    // is not put in between.
    if (output.front() != '/')
        output = startPath(fileDialogMode::open, request) + output;
    return fileChoice(std::optional<std::string>(output));
}

std::optional<std::string> pathOfFileUri(const std::string& uri) {
    const std::string scheme = "file://";
    // The comparison is exact, so a scheme in capitals is not accepted.
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string rest = uri.substr(scheme.size());
    // "file://host/path": only this machine's files are ours.
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        auto hex = [](char c) -> int {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // A '%' without two hex digits after it rejects the whole address instead of being kept as
        // it stands.
        if (i + 2 >= rest.size() || hex(rest[i + 1]) < 0 || hex(rest[i + 2]) < 0)
            return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space. Each escape is one byte, so a UTF-8 character of
        // several bytes is put together over several escapes.
        const char decoded = char(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
        // A NUL would cut the path short.
        if (decoded == '\0')
            return std::nullopt;
        path += decoded;
        // Skips the two digits; the loop's own step passes the '%'.
        i += 2;
    }
    return path;
}

fileChoice scriptedFileDialog::choose(fileDialogMode mode, const fileRequest& request) {
    // Recorded before an answer is looked for, so a request that finds none is kept too. Answers
    // are used up in order, one per call, and once they run out each call counts as cancelled.
    requests.push_back({mode, request});
    if (answers.empty())
        return fileChoice(std::optional<std::string>());
    fileChoice next = std::move(answers.front());
    answers.pop_front();
    return next;
}

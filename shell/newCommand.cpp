/*
 * Turns the arguments after "new" into a project file on disk. newCommand reads them into a kind,
 * a seed and an output path, and fills in a random seed or a numbered name in the projects' folder
 * where these were not given. It then builds the project and hands it to writeNewProject, which
 * prints the path once the file is saved. Usage errors come back as 2 before anything is written,
 * later failures as 1. The helpers that cut off an extension rely on it having been checked or
 * appended first.
 */
#include "shell/newCommand.h"

#include "base/folderWalker.h"
#include "base/texts.h"
#include "browsers/folderListing.h"
#include "engine/projectFile.h"
#include "engine/settings.h"
#include "engine/soundProject.h"
#include "shell/exampleProjects.h"
#include "shell/renderCommand.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <unistd.h>

namespace {

void sayOnStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

int usageError(const std::string& what) {
    sayOnStderr(formatText(textId::newUsageError, {what}));
    return 2;
}

// The length test keeps the index of the character before the dot in range. That character must
// not be a slash, so "sounds/.vlm" is refused and projectNameOf gets a name that is not empty.
bool endsWithProjectExtension(const std::string& path) {
    return path.size() > 4 && hasExtension(path, "vlm") && path[path.size() - 5] != '/';
}

// The file's name without its folder and extension: a project's name.
std::string projectNameOf(const std::string& path) {
    // The path must end in a four-character extension, or the subtraction below would wrap around.
    // newCommand sees to that: a given output has passed endsWithProjectExtension, and the default
    // path gets ".vlm" appended. "sounds/Hit.vlm" gives "Hit".
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.size() - 4);
}

// Takes decimal digits only, with no sign or spaces. The whole text must be used up: "12x" stops
// at the x and is refused, as is 18446744073709551616, one more than 64 bits hold.
std::optional<uint64_t> seedOf(std::string_view text) {
    uint64_t seed = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, seed);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return seed;
}

// Writes the project at path. Without replace a file already there is kept: the place is claimed
// first, so that a file made meanwhile is never replaced either.
int writeNewProject(soundProject& project, const std::string& path, bool replace) {
    bool claimed = false;
    if (!replace) {
        // O_EXCL makes the test and the creation one step, and counts a link at that place as
        // existing even when it leads nowhere. What is made here is an empty file that holds the
        // name until the save.
        int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (claim < 0 && errno == EEXIST) {
            sayOnStderr(formatText(textId::newOutputExists, {quotedName(path)}));
            return 1;
        }
        if (claim < 0) {
            sayOnStderr(formatText(textId::newNotWritten, {quotedName(path), std::strerror(errno)}));
            return 1;
        }
        close(claim);
        claimed = true;
    }
    // Cleared so that a save that fails without setting errno is reported as an I/O error, not
    // with the reason of some earlier call.
    errno = 0;
    if (!saveProject(project, path)) {
        // Kept before unlink and the formatting, which may change errno. Only a file claimed above
        // is removed; with --replace the file there may be the user's earlier project.
        const int error = errno;
        if (claimed)
            unlink(path.c_str());
        sayOnStderr(formatText(textId::newNotWritten,
                               {quotedName(path), error ? std::strerror(error) : std::strerror(EIO)}));
        return 1;
    }
    std::printf("%s\n", quotedName(path).c_str());
    return 0;
}

} // namespace

// Gaps are not filled: with "Выстрел 2.vlm" and "выстрел 5.vlm" in the folder the result is number
// 6, and with no match it is 1. The kind's name is the one in the language of the run, so files
// named in another language do not count.
std::string freeKindName(const std::string& folder, soundKind kind) {
    const std::string& name = textOf(soundKindOf(kind).name);
    const std::u32string prefix = foldedName(name + " ");
    uint64_t highest = 0;
    folderWalker walker(folder);
    while (const char* entry = walker.next()) {
        const std::string_view file = entry;
        if (!hasExtension(file, "vlm"))
            continue;
        const std::u32string folded = foldedName(file.substr(0, file.size() - 4));
        // At least one character must follow the prefix, so the number below is never empty and
        // std::stoull has digits to read.
        if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The rest is the number, in ASCII digits only.
        const std::u32string rest = folded.substr(prefix.size());
        // Nine digits at most keep std::stoull from throwing on a number out of range; a file with
        // a longer number is passed over.
        if (rest.size() > 9 || rest.find_first_not_of(U"0123456789") != std::u32string::npos)
            continue;
        highest = std::max<uint64_t>(highest, std::stoull(std::string(rest.begin(), rest.end())));
    }
    return formatText(textId::kindProjectName, {name, std::to_string(highest + 1)});
}

int newCommand(int argc, char** argv) {
    std::optional<soundKind> kind;
    std::optional<uint64_t> seed;
    std::optional<std::string> output;
    bool replace = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option: in "--seed -5"
        // the "-5" goes to seedOf, which refuses it.
        auto value = [&]() -> std::optional<std::string> {
            return i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
        };
        if (arg == "--kind" || arg == "--seed" || arg == "-o" || arg == "--output") {
            const std::optional<std::string> v = value();
            if (!v)
                return usageError(formatText(textId::renderOptionWithoutValue, {arg}));
            if (arg == "--kind") {
                kind = soundKindNamed(*v);
                if (!kind)
                    return usageError(formatText(textId::newUnknownKind, {quotedName(*v)}));
            } else if (arg == "--seed") {
                seed = seedOf(*v);
                if (!seed)
                    return usageError(formatText(textId::newBadSeed, {quotedName(*v)}));
            } else {
                if (v->empty())
                    return usageError(textOf(textId::renderOutputNameEmpty));
                if (!endsWithProjectExtension(*v))
                    return usageError(formatText(textId::newOutputNotProject, {quotedName(*v)}));
                output = *v;
            }
        } else if (arg == "--replace") {
            replace = true;
        } else if (arg == "--help" || arg == "-h") {
            // Flushed here so that a full disk or closed pipe shows in the exit code.
            if (std::fputs(textOf(textId::newCommandHelp).c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
                return 0;
            sayOnStderr(formatText(textId::textNotWritten, {std::strerror(errno)}));
            return 1;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(formatText(textId::renderUnknownOption, {quotedName(arg)}));
        } else {
            return usageError(formatText(textId::newUnexpectedArgument, {quotedName(arg)}));
        }
    }
    if (!kind)
        return usageError(textOf(textId::newKindMissing));
    // Two draws fill the upper and the lower 32 bits.
    if (!seed)
        seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();

    std::string path;
    if (output) {
        path = *output;
    } else {
        // Without a file named, the project goes where the window keeps its projects.
        if (!userFoldersKnown()) {
            sayOnStderr(textOf(textId::newNoHomeFolder));
            return 1;
        }
        const settingsRecord settings = loadSettingsWithExamples();
        // The name is only free as of this look at the folder; writeNewProject still refuses a
        // file made since, unless --replace was given.
        path = pathInFolder(settings.prjPath, freeKindName(settings.prjPath, *kind) + ".vlm");
    }
    trackNumbers numbers;
    soundProject project;
    project.name = projectNameOf(path);
    buildKindProject(project, numbers, *kind, *seed);
    return writeNewProject(project, path, replace);
}

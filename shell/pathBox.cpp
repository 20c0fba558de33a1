/*
 * Asks for a path in a text box and turns what was typed into a full path or a refusal. choose
 * shows the box and passes the text to checkTypedPath, which completes the path first and then
 * tests it against the disk. A fileChoice carries one of three results: a path, an empty optional
 * for a cancel, or a failure with the words to show.
 */
#include "shell/pathBox.h"

#include "base/filePath.h"
#include "base/texts.h"
#include "base/userFolders.h"
#include "ui/askText.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer than any path the system opens.
constexpr size_t longestPath = 4096;

// An empty folder stays empty, since a slash alone would mean the root.
std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The name after the last '/'.
std::string lastPart(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

fileChoice refused(textId text, const std::string& path) {
    return fileChoice(failure{formatText(text, {path})});
}

} // namespace

fileChoice checkTypedPath(fileDialogMode mode, const std::string& typed, const fileRequest& request) {
    if (typed.empty())
        return fileChoice(failure{textOf(textId::noFileNameTyped)});
    std::string path = typed;
    // Only the user's own home is expanded; "~other/a" counts as a name in the request's folder.
    if (path == "~" || path.compare(0, 2, "~/") == 0)
        path = homeFolder() + path.substr(1);
    else if (path.front() != '/')
        path = withSlash(request.folder) + path;

    const std::string name = lastPart(path);
    if (name.empty() || name == "." || name == ".." || isFolder(path))
        return refused(textId::pathIsFolder, path);
    const std::string extension = request.filters.empty() || request.filters[0].extensions.empty()
                                      ? ""
                                      : request.filters[0].extensions[0];
    struct stat info;
    if (mode == fileDialogMode::open) {
        // "Звук" for "Звук.vlm", as the box's help says nothing of the extension.
        if (stat(path.c_str(), &info) != 0 && !extension.empty() &&
            stat((path + "." + extension).c_str(), &info) == 0)
            path += "." + extension;
        // Asked again because the path may have changed and a failed stat leaves nothing usable in
        // info. A folder that matched only with the extension added is caught by the next test.
        if (stat(path.c_str(), &info) != 0)
            return refused(textId::pathNotFound, path);
        if (!S_ISREG(info.st_mode))
            return refused(textId::pathIsFolder, path);
        if (access(path.c_str(), R_OK) != 0)
            return refused(textId::pathNotReadable, path);
        return fileChoice(std::optional<std::string>(path));
    }
    // Any dot counts as an extension: "take.2" stays as typed, while "take" gets the filter's.
    if (!extension.empty() && name.find('.') == std::string::npos)
        path += "." + extension;
    std::string folder = folderOf(path);
    // Drops the closing slash, but leaves the root "/" whole.
    if (folder.size() > 1)
        folder.pop_back();
    if (!isFolder(folder))
        return refused(textId::folderMissing, folder);
    // Creating a file in a folder takes both the write and the search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return refused(textId::folderNotWritable, folder);
    return fileChoice(std::optional<std::string>(path));
}

fileChoice pathBoxDialog::choose(fileDialogMode mode, const fileRequest& request) {
    if (!w)
        return fileChoice(std::optional<std::string>());
    // To open, the box starts with the folder alone, ready for a name to be added.
    const std::string start =
        withSlash(request.folder) + (mode == fileDialogMode::save ? request.suggestedName : "");
    std::optional<std::string> typed =
        askText(*w, metrics, request.title, textOf(textId::pathBoxHelp), start, longestPath);
    if (!typed)
        return fileChoice(std::optional<std::string>());
    return checkTypedPath(mode, *typed, request);
}

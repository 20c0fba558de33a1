/*
 * Turns the text of the recent-projects file into a list of paths and back. Loading drops lines
 * that no longer name a regular file, so a list can come back shorter than it was saved.
 * withRecentProject builds a new list in memory and touches no file; its result lasts once
 * saveRecentProjects has written it, and a failed write leaves the old file in place.
 */
#include "engine/settingsRecent.h"

#include "base/filePath.h"
#include "base/regularFile.h"
#include "base/texts.h"
#include "base/userFolders.h"
#include "engine/safeFile.h"
#include "engine/settingsFile.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// A list of eight paths is far below this; anything larger is no list of ours.
constexpr uint64_t largestListFile = 64 * 1024;

// stat follows symbolic links, so a link to a regular file counts and a dangling one does not.
bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string recentProjectsFilePath() {
    const std::string config = configHomeFolder();
    return config.empty() ? config : config + "/velmo/recent-projects";
}

std::vector<std::string> loadRecentProjects(const std::string& file) {
    std::vector<std::string> recent;
    std::FILE* stream = file.empty() ? nullptr : openRegularFile(file, largestListFile);
    if (!stream)
        return recent;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    std::fclose(stream);
    // The limit counts accepted paths, not lines: a stale or repeated line takes no place from a
    // later good one.
    for (size_t from = 0; from < text.size() && recent.size() < recentProjectsKept;) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string path = text.substr(from, end - from);
        // Without a final line end, from lands one past the text's size, which ends the loop.
        from = end + 1;
        // A project deleted or moved since is no choice any more.
        if (!path.empty() && path[0] == '/' && isRegularFile(path) &&
            std::find(recent.begin(), recent.end(), path) == recent.end())
            recent.push_back(std::move(path));
    }
    return recent;
}

result<void> saveRecentProjects(const std::vector<std::string>& recent, const std::string& file) {
    if (file.empty() || !makeFolders(folderOf(file)))
        return failure{formatText(textId::settingsNotSaved, {file}), errno};
    const bool written = replaceFile(file, [&recent](std::FILE* stream) {
        for (const std::string& path : recent)
            if (std::fprintf(stream, "%s\n", path.c_str()) < 0)
                return false;
        return true;
    });
    if (!written)
        return failure{formatText(textId::settingsNotSaved, {file}), errno};
    return success();
}

std::vector<std::string> withRecentProject(const std::vector<std::string>& recent, const std::string& path) {
    std::vector<std::string> next;
    // A path the list cannot hold on one line is not kept.
    if (!path.empty() && path.find('\n') == std::string::npos)
        next.push_back(path);
    // With eight paths listed, a new one pushes out the last; reopening the third gives third,
    // first, second, fourth and so on, still eight.
    for (const std::string& each : recent)
        if (each != path && next.size() < recentProjectsKept)
            next.push_back(each);
    return next;
}

#include "browsers/screenProjectOpen.h"

#include "base/texts.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"

#include <optional>
#include <sys/stat.h>

namespace {

// A listed file's facts for a path of any folder; nothing when it is no regular file.
std::optional<listedFile> fileAt(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return listedFile{name, dot == std::string::npos || dot == 0 ? name : name.substr(0, dot), info.st_mtime,
                      uint64_t(info.st_size)};
}

} // namespace

screenProjectOpen::screenProjectOpen(uiContext& ui, projectBrowserContext& context, std::string listed)
    : fileBrowser(ui, std::move(listed)), context(context) {
    lines.push_back(std::make_unique<browserTextLine>(this, textOf(textId::otherFolderLine),
                                                      [&context] { context.openFromOtherFolder(); }));
    bool recentListed = false;
    for (const std::string& path : context.recentProjects()) {
        uint32_t tracks = 0, effects = 0;
        auto file = fileAt(path);
        if (!file || !probeProjectFile(path, tracks, effects))
            continue;
        if (!recentListed)
            lines.push_back(std::make_unique<browserTextLine>(this, textOf(textId::recentProjectsHeader)));
        recentListed = true;
        auto line = std::make_unique<fileLine>(this, *file, projectFileInfo(file->modified, tracks, effects));
        line->fullPath = path;
        lines.push_back(std::move(line));
    }
    if (recentListed)
        lines.push_back(std::make_unique<browserTextLine>(this, textOf(textId::projectFolderHeader)));
    const size_t before = lines.size();
    for (const listedFile& file : listFolder(folder, "vlm")) {
        uint32_t tracks = 0, effects = 0;
        // A file that is no project file is left out without a word.
        if (probeProjectFile(pathInFolder(folder, file.fileName), tracks, effects))
            lines.push_back(
                std::make_unique<fileLine>(this, file, projectFileInfo(file.modified, tracks, effects)));
    }
    // The folder holds nothing to open: it says so where its projects would be.
    if (lines.size() == before)
        lines.push_back(std::make_unique<browserTextLine>(this, textOf(textId::noProjectsListed)));
}

std::unique_ptr<soundProject> screenProjectOpen::load(const fileLine& line) {
    auto project = std::make_unique<soundProject>();
    // By its path, so that the file is read under its real name, whatever the extension's case.
    if (!loadProject(*project, pathOf(line), context.projects()))
        return nullptr;
    return project;
}

void screenProjectOpen::take(fileLine& line) {
    if (auto project = load(line))
        context.openProject(std::move(project), pathOf(line));
}

void screenProjectOpen::play(fileLine& line) {
    // The project is only heard: it goes again without a question, whatever the rendering
    // corrected in it.
    if (auto project = load(line))
        context.playProject(*project);
}

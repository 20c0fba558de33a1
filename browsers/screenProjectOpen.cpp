#include "browsers/screenProjectOpen.h"

#include "base/texts.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"

screenProjectOpen::screenProjectOpen(uiContext& ui, projectBrowserContext& context, std::string listed)
    : fileBrowser(ui, std::move(listed)), context(context) {
    emptyText = textOf(textId::noProjectsListed);
    for (const listedFile& file : listFolder(folder, "vlm")) {
        uint32_t tracks = 0, effects = 0;
        // A file that is no project file is left out without a word.
        if (probeProjectFile(pathInFolder(folder, file.fileName), tracks, effects))
            lines.push_back(
                std::make_unique<fileLine>(this, file, projectFileInfo(file.modified, tracks, effects)));
    }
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

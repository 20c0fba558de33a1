// Files anywhere: "Другая папка..." and "Сохранить как..." through the desktop's file dialog, the
// projects opened last, and "Экспорт...", which renders the project at the chosen rate and writes
// it in the chosen format where the user says, outside the project folder.

#include "base/filePath.h"
#include "base/texts.h"
#include "base/userFolders.h"
#include "browsers/folderListing.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/settingsRecent.h"
#include "engine/soundProject.h"
#include "shell/application.h"
#include "shell/exportDialog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string resolvedFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string lastPart(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::vector<fileFilter> projectFilters() {
    return {{textOf(textId::projectFilesFilter), {"vlm"}}};
}

// The export's kinds of file, the one chosen last first: a name typed without an extension takes it.
std::vector<fileFilter> soundFilters(exportFormat first) {
    std::vector<fileFilter> filters = {{textOf(textId::soundKindWav), {"wav"}},
                                       {textOf(textId::soundKindFlac), {"flac"}},
                                       {textOf(textId::soundKindVorbis), {"ogg"}}};
    const std::string extension = std::string(extensionOf(first)).substr(1);
    std::stable_partition(filters.begin(), filters.end(),
                          [&](const fileFilter& f) { return f.extensions[0] == extension; });
    return filters;
}

// Whether the name's extension is the one files of the format have.
bool namedFor(const std::string& path, exportFormat format) {
    return hasExtension(lastPart(path), std::string(extensionOf(format)).substr(1));
}

// A folder of its own for the sound rendered at a rate other than the settings', gone with it.
class temporaryFolder {
public:
    temporaryFolder() {
        std::string base = privateRuntimeFolder();
        if (base.empty())
            base = "/tmp";
        std::string pattern = base + "/velmo-export-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~temporaryFolder() {
        if (path.empty())
            return;
        for (const std::string& file : made)
            std::remove(file.c_str());
        rmdir(path.c_str());
    }
    temporaryFolder(const temporaryFolder&) = delete;
    temporaryFolder& operator=(const temporaryFolder&) = delete;

    std::string file(const std::string& name) {
        made.push_back(path + "/" + name);
        return made.back();
    }

    std::string path;

private:
    std::vector<std::string> made;
};

} // namespace

void application::useDesktopFileDialogs() {
    desktopDialogs = createDesktopFileDialog(pathBox, [this] {
        if (w)
            w->pumpMessages();
    });
    files = desktopDialogs.get();
}

void application::useRecentProjectsFile(const std::string& file) {
    recentFile = file;
    recent = loadRecentProjects(file);
}

std::vector<std::string> application::recentProjects() const {
    return recent;
}

void application::rememberOpened(const std::string& path) {
    // Saved again, the project first on the list leaves the list as it is.
    if (path.empty() || (!recent.empty() && recent.front() == path))
        return;
    recent = withRecentProject(recent, path);
    if (recentFile.empty())
        return;
    // The list is a convenience: a failure to keep it stops no open or save, and is told on stderr.
    if (result<void> saved = saveRecentProjects(recent, recentFile); !saved)
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
}

fileChoice application::chooseFile(fileDialogMode mode, const fileRequest& request) {
    // A desktop dialog runs beside the window, which is painted meanwhile: no input may act on it.
    const bool held = cleaning;
    cleaning = true;
    fileChoice chosen = files->choose(mode, request);
    cleaning = held;
    if (exitWhenDone) {
        exitWhenDone = false;
        w->close();
        return fileChoice(std::optional<std::string>());
    }
    if (!chosen)
        out.showMessage(chosen.error().message, messageIcon::error);
    return chosen;
}

void application::openFromOtherFolder() {
    // Run once the browser's tap has returned: an open replaces the browser.
    changes.defer([this] {
        const std::string folder = recent.empty() ? homeFolder() : folderOf(recent.front());
        fileChoice chosen = chooseFile(fileDialogMode::open,
                                       {textOf(textId::openProjectTitle), folder, {}, projectFilters()});
        if (!chosen || !*chosen)
            return;
        auto loaded = std::make_unique<soundProject>();
        bool ok = false;
        {
            pointerShown busy(*w, pointerShape::busy);
            // The loader says what is wrong with a file that cannot be opened.
            ok = loadProject(*loaded, **chosen, projects());
        }
        if (ok)
            installProject(std::move(loaded), **chosen);
    });
}

void application::saveAs() {
    fileChoice chosen = chooseFile(fileDialogMode::save, {textOf(textId::newNamePrompt), projects().prjPath,
                                                          currentProject->name + ".vlm", projectFilters()});
    if (!chosen || !*chosen || !currentProject)
        return;
    std::string target = **chosen;
    // A desktop dialog gives the name as typed.
    if (!hasExtension(lastPart(target), "vlm"))
        target += ".vlm";
    const std::string fileName = lastPart(target);
    const std::string name = fileName.substr(0, fileName.size() - 4);
    if (name.empty()) {
        out.showMessage(textOf(textId::projectSaveError), messageIcon::error);
        return;
    }
    // Declining to replace another file keeps the project as it was, its name included.
    if (!mayReplace(target, ownFile))
        return;
    currentProject->name = name;
    writeProjectFile(*currentProject, target, ownFile);
}

void application::exportSound() {
    commitOpenEdit();
    const std::string folder = exportFolder.empty() ? homeFolder() : exportFolder;
    fileChoice chosen =
        chooseFile(fileDialogMode::save,
                   {textOf(textId::exportAction), folder,
                    currentProject->name + extensionOf(lastExport.format), soundFilters(lastExport.format)});
    if (!chosen || !*chosen || !currentProject)
        return;
    std::string target = **chosen;

    exportChoice choice = lastExport;
    // The name's extension chooses the format; ".wav" keeps the bits chosen last.
    if (!namedFor(target, choice.format))
        if (auto byName = exportFormatOfName(target))
            choice.format = *byName == exportFormat::flac24 ? exportFormat::flac : *byName;
    if (choice.format == exportFormat::opus || choice.format == exportFormat::flac24)
        choice.format = exportFormat::flac;
    if (std::find(exportRates.begin(), exportRates.end(), choice.sampleRate) == exportRates.end())
        choice.sampleRate = 44100;
    exportDialog dialog(metrics, lastPart(target), choice);
    w->runModal(dialog);
    if (!dialog.confirmed || !currentProject)
        return;
    choice = dialog.choice;
    // The file's name says what it holds.
    if (!namedFor(target, choice.format)) {
        if (exportFormatOfName(target))
            target.erase(target.rfind('.'));
        target += extensionOf(choice.format);
    }

    // The project folder's sounds go with the next edit and with the clean-up.
    const std::string targetFolder = resolvedFolder(folderOf(target));
    if (targetFolder.empty() || targetFolder == resolvedFolder(projects().prjPath) ||
        targetFolder == resolvedFolder(projects().wavPath)) {
        out.showMessage(textOf(textId::exportInProjectFolder), messageIcon::warning);
        return;
    }
    if (!mayReplace(target, {}))
        return;

    soundProject& project = *currentProject;
    temporaryFolder scratch;
    std::string rendered = projectWavPath(project, projects());
    renderOutcome outcome = renderOutcome::written;
    {
        pointerShown busy(*w, pointerShape::busy);
        if (choice.sampleRate == currentSettings.sampleRate) {
            // At the settings' rate the project's own sound serves, made anew when it is stale.
            if (project.wavStale || !render.wroteSoundOf(rendered, projectBytes(project)))
                outcome = renderProject(project, rendered, render);
        } else if (scratch.path.empty()) {
            out.showMessage(formatText(textId::soundFileNotMadeBecause, {target}), messageIcon::error);
            return;
        } else {
            // Another rate makes a sound of its own, which leaves the project's sound as it was.
            rendered = scratch.file(projectWavName(project.name));
            const bool stale = project.wavStale;
            const auto written = render.lastWritten;
            render.sampleRate = choice.sampleRate;
            outcome = renderProject(project, rendered, render);
            render.sampleRate = currentSettings.sampleRate;
            render.lastWritten = written;
            project.wavStale = stale;
        }
    }
    if (outcome == renderOutcome::failed)
        out.showMessage(textOf(textId::renderFailed), messageIcon::error);
    if (outcome != renderOutcome::written)
        return;
    result<void> exported = exportRenderedSound(rendered, target, choice);
    if (!exported) {
        out.showMessage(exported.error().message, messageIcon::error);
        return;
    }
    exportFolder = folderOf(target);
    lastExport = choice;
    out.showMessage(formatText(textId::exportWritten, {target}), messageIcon::information);
}

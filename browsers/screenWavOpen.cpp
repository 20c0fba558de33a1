#include "browsers/screenWavOpen.h"

#include "base/texts.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "platform/window.h"

namespace {

// Whether the effect still belongs to the open project: the shell may have closed the project
// beneath the browser.
bool inProject(const soundProject* project, const soundEffect* effect) {
    if (!project || !effect)
        return false;
    for (const auto& track : project->tracks)
        for (const auto& each : track->effects)
            if (each.get() == effect)
                return true;
    return false;
}

} // namespace

screenWavOpen::screenWavOpen(uiContext& ui, wavBrowserContext& context, std::string listed,
                             effectWavFile* target)
    : fileBrowser(ui, std::move(listed)), context(context), target(target) {
    emptyText = textOf(textId::noWavFilesListed);
    for (const listedFile& file : listFolder(folder, "wav")) {
        uint32_t rate = 0, durationMs = 0;
        // A file whose header is refused is left out without a word.
        if (wavFile::probe(pathInFolder(folder, file.fileName), rate, durationMs))
            lines.push_back(
                std::make_unique<fileLine>(this, file, wavFileInfo(file.modified, rate, durationMs)));
    }
}

bool screenWavOpen::folderHasWavFiles(const std::string& folder) {
    uint32_t rate = 0, durationMs = 0;
    for (const listedFile& file : listFolder(folder, "wav"))
        if (wavFile::probe(pathInFolder(folder, file.fileName), rate, durationMs))
            return true;
    return false;
}

void screenWavOpen::tap(uint16_t x, uint16_t y) {
    // With nothing to choose the only way on is back.
    if (lines.empty() && !currentPopup()) {
        context.closeChildScreen();
        return;
    }
    fileBrowser::tap(x, y);
}

void screenWavOpen::key(int key) {
    if (key == keyEscape)
        context.closeChildScreen();
    else
        fileBrowser::key(key); // the list's scrolling keys
}

void screenWavOpen::take(fileLine& line) {
    if (target && inProject(context.project(), target)) {
        // The project file keeps names as UTF-16: bytes that are no text would come back as
        // another name, which the effect would never find.
        if (!isWellFormedUtf8(line.fileName)) {
            ui.out.showMessage(textOf(textId::badWavFileName), messageIcon::error);
            return;
        }
        // The real name with its own extension, so that "DRUM.WAV" is the file that plays; the
        // effect adds the folder when it loads the file.
        target->fileName = line.fileName;
        context.projectChanged();
    }
    context.closeChildScreen();
    ui.repaint();
}

void screenWavOpen::play(fileLine& line) {
    std::string path = pathOf(line);
    uint32_t rate = 0, durationMs = 0;
    // The file may have changed since it was listed; only one the program reads is handed on.
    if (!wavFile::probe(path, rate, durationMs)) {
        ui.out.showMessage(textOf(textId::badWavFileFormat), messageIcon::error);
        return;
    }
    context.playWavFile(path);
}

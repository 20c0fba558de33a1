#include "browsers/screenWavOpen.h"

#include "base/texts.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/soundFiles.h"
#include "engine/soundProject.h"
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

bool isSoundFileName(std::string_view name) {
    return hasSoundFileExtension(std::string(name));
}

// The length the effect had from the program, not from the user: a new effect has no file yet,
// and a length that a choice gave stays the file's (from the effect's start in it) until the
// user changes it.
bool lengthFollowsFile(const effectWavFile& effect, const std::string& folder) {
    if (!effect.fileName)
        return true;
    auto before = readSoundFileFacts(pathInFolder(folder, effect.fileInFolder()));
    return before && int64_t(before->durationMs) - effect.fileStartMs == effect.lengthMs;
}

} // namespace

screenWavOpen::screenWavOpen(uiContext& ui, wavBrowserContext& context, std::string listed,
                             effectWavFile* target)
    : fileBrowser(ui, std::move(listed)), context(context), target(target) {
    emptyText = textOf(textId::noWavFilesListed);
    for (const listedFile& file : listFolderWhere(folder, isSoundFileName)) {
        // A file the program cannot read is shown grey with the reason, not left out.
        if (auto facts = readSoundFileFacts(pathInFolder(folder, file.fileName))) {
            auto line = std::make_unique<fileLine>(
                this, file, wavFileInfo(file.modified, facts->sampleRate, facts->durationMs));
            line->kind = facts->kind;
            lines.push_back(std::move(line));
        } else {
            auto line = std::make_unique<fileLine>(this, file,
                                                   unreadableFileInfo(file.modified, facts.error().message));
            line->readable = false;
            lines.push_back(std::move(line));
        }
    }
}

bool screenWavOpen::folderHasWavFiles(const std::string& folder) {
    for (const listedFile& file : listFolderWhere(folder, isSoundFileName))
        if (readSoundFileFacts(pathInFolder(folder, file.fileName)))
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
        auto facts = readSoundFileFacts(pathOf(line));
        if (!facts) {
            ui.out.showMessage(formatText(textId::soundFileNotReadable, {line.text, facts.error().message}),
                               messageIcon::error);
            return;
        }
        const bool followFile = lengthFollowsFile(*target, folder);
        target->fileName = line.fileName;
        if (followFile && int64_t(facts->durationMs) > target->fileStartMs)
            target->lengthMs = int32_t(facts->durationMs) - target->fileStartMs;
        context.projectChanged();
    }
    context.closeChildScreen();
    ui.repaint();
}

void screenWavOpen::play(fileLine& line) {
    // The file may have changed since it was listed; only one the program reads is handed on,
    // a file of another kind as the 16-bit sound it is read as.
    if (!readSoundFileFacts(pathOf(line))) {
        ui.out.showMessage(textOf(textId::badWavFileFormat), messageIcon::error);
        return;
    }
    result<std::string> playable = soundFileForReader(pathOf(line));
    if (!playable) {
        ui.out.showMessage(playable.error().message, messageIcon::error);
        return;
    }
    context.playWavFile(*playable);
}

// What the program does beyond the device as a desktop program: the keyboard's shortcuts, undo
// and redo over every change of the project, and the window title naming the project.

#include "editor/screenProjectEditor.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "shell/application.h"
#include "ui/activeWindow.h"

#include <algorithm>
#include <utility>

namespace {

projectState stateOf(const soundProject& project, const trackNumbers& numbers) {
    return {projectBytes(project), numbers.trackCounter};
}

} // namespace

std::string application::title() const {
    if (!currentProject)
        return textOf(textId::programTitle);
    return formatText(currentProject->modified ? textId::changedProjectWindowTitle
                                               : textId::projectWindowTitle,
                      {currentProject->name, textOf(textId::programTitle)});
}

void application::keyDown(int key) {
    asEvent([&] {
        if (!currentScreen() || rendering() || cleaning)
            return;
        if (!shortcut(key))
            currentScreen()->key(key);
        changes.defer([this] { checkpoint(); });
    });
}

bool application::shortcut(int key) {
    screen* s = currentScreen();
    // The analyser has keys of its own and no project commands: PLAY, its menu and leaving it are
    // its only shortcuts.
    if (s->kind() == screenKind::analyser && key != keySpace && key != (keyCtrl | keyReturn) &&
        key != keyF10 && key != keyAlt && key != ctrlKey('Q'))
        return false;
    switch (key) {
    case keySpace:
    case keyCtrl | keyReturn:
        command(commandPlay);
        return true;
    case ctrlKey('S'):
        command(commandSave);
        return true;
    case ctrlKey('S') | keyShift:
        command(commandSaveAs);
        return true;
    case ctrlKey('O'):
        command(commandOpen);
        return true;
    case ctrlKey('N'):
        command(commandNew);
        return true;
    case ctrlKey('E'):
        command(commandExport);
        return true;
    case ctrlKey('Q'):
        command(commandExit);
        return true;
    case ctrlKey('M'):
        command(commandMutate);
        return true;
    case keyF1:
        command(commandHelp);
        return true;
    case keyF10:
    case keyAlt:
        w->openSoftKeyMenu();
        return true;
    case ctrlKey('Z'):
        undo();
        return true;
    case ctrlKey('Z') | keyShift:
    case ctrlKey('Y'):
        redo();
        return true;
    case keyEscape:
        if (currentEditOwner()) {
            cancelOpenEdit();
            return true;
        }
        if (s->currentPopup()) {
            s->closePopup();
            repaint();
            return true;
        }
        return false; // a screen may go back on it
    case keyReturn:
    case keyTab:
        if (!currentEditOwner())
            return false;
        commitOpenEdit();
        return true;
    default:
        return false;
    }
}

void application::resetHistory() {
    if (currentProject)
        steps.reset(stateOf(*currentProject, numbers));
    else
        steps.reset({});
    savedBytes = currentProject ? projectBytes(*currentProject) : std::vector<unsigned char>{};
}

void application::checkpoint() {
    // A held press goes on (an arrow's run, a stroke): the whole of it becomes one step at its end.
    if (currentProject && !stylusHeld && !rendering())
        steps.record(stateOf(*currentProject, numbers));
    updateTitle();
}

void application::updateTitle() {
    if (w && w->title() != title())
        w->setTitle(title());
}

void application::wheel(int32_t, int32_t, int32_t notches) {
    screen* s = currentScreen();
    // Over an open pop-up the wheel does nothing; during a rendering the list stands still.
    if (!s || s->currentPopup() || rendering() || cleaning)
        return;
    s->wheel(notches);
}

void application::pointerMove(int32_t x, int32_t y) {
    if (screen* s = currentScreen(); s && !rendering() && !cleaning)
        s->hover(x, y);
}

void application::openFilesAsked() {
    // Not while a box or a dialog waits for an answer about the project open now, nor while a
    // rendering reads it: the files wait for the next turn.
    if (filesAsked.empty() || rendering() || cleaning || !w || w->modalOpen())
        return;
    const std::vector<std::string> files = std::exchange(filesAsked, {});
    // One after the other, each loaded once the one before is open.
    for (const std::string& file : files) {
        changes.defer([this, file] {
            commitOpenEdit();
            auto loaded = std::make_unique<soundProject>();
            pointerShown busy(*w, pointerShape::busy);
            // The loader says what is wrong with a file that cannot be opened.
            if (loadProject(*loaded, file, projects()))
                installProject(std::move(loaded), file);
        });
    }
    changes.defer([this] { checkpoint(); });
}

void application::undo() {
    walkHistory(&projectHistory::undo);
}

void application::redo() {
    walkHistory(&projectHistory::redo);
}

void application::walkHistory(std::optional<projectState> (projectHistory::*walk)()) {
    if (!currentProject)
        return;
    // What is typed is a change too, the newest one.
    commitOpenEdit();
    checkpoint();
    if (auto state = (steps.*walk)())
        restoreState(*state);
}

void application::restoreState(const projectState& state) {
    auto restored = std::make_unique<soundProject>();
    if (!projectFromBytes(*restored, state.bytes, projects()))
        return;
    restored->name = currentProject->name;
    restored->wavStale = currentProject->wavStale;
    // Folds stay as the user left them where the tracks are still the same ones.
    for (size_t i = 0; i < restored->tracks.size() && i < currentProject->tracks.size(); ++i)
        if (restored->tracks[i]->number == currentProject->tracks[i]->number)
            restored->tracks[i]->expanded = currentProject->tracks[i]->expanded;
    uint16_t top = 0;
    if (screenProjectEditor* editor = currentEditor())
        top = editor->topLine;
    showScreen(nullptr);
    const bool stripShown = lastSound && lastSound->serial == projectSerial;
    replaceProject(std::move(restored));
    // A step back or forward is the same project: its strip stays, dimmed by the change.
    if (stripShown)
        lastSound->serial = projectSerial;
    numbers.trackCounter = state.trackCounter;
    // Like any edit: the sound rendered before is no longer this project's. Back where it was
    // opened or saved, though, there is nothing to save.
    markChanged(*currentProject, projects());
    currentProject->modified = state.bytes != savedBytes;
    auto editor = makeProjectEditor(*this, *this, *currentProject);
    if (!editor->lines.empty())
        editor->topLine = std::min<uint16_t>(top, uint16_t(editor->lines.size() - 1));
    showEditor(std::move(editor));
    repaint();
}

// The sounds by kind in the window: a new project of a kind of sound from the menu, and the random
// change of the open one; each plays at once, for the next roll of the dice to follow.

#include "editor/screenProjectEditor.h"
#include "engine/projectContext.h"
#include "engine/soundProject.h"
#include "shell/application.h"
#include "shell/newCommand.h"

#include <random>

menuItem newOfKindMenu() {
    std::vector<menuItem> items;
    for (const soundKindInfo& info : soundKinds())
        items.push_back(menuItem::entry(textOf(info.name), commandFirstKind + int(info.kind)));
    return menuItem::submenuOf(textOf(textId::menuNewOfKind), std::move(items));
}

bool application::kindCommand(int id) {
    if (id == commandMutate) {
        mutate();
        return true;
    }
    if (id < commandFirstKind || id >= commandFirstKind + int(soundKindCount))
        return false;
    newOfKind(soundKind(id - commandFirstKind));
    return true;
}

uint64_t application::nextKindSeed() {
    if (!kindDice) {
        std::random_device source;
        kindDice.emplace(uint64_t(source()) << 32 ^ source());
    }
    return kindDice->next();
}

void application::newOfKind(soundKind kind) {
    commitOpenEdit();
    if (currentProject && !closeCurrentProject())
        return;
    // The editor's lines point into the old project: it goes first.
    showScreen(nullptr);
    replaceProject(std::make_unique<soundProject>());
    currentProject->name = freeKindName(projects().prjPath, kind);
    buildKindProject(*currentProject, numbers, kind, nextKindSeed());
    // Made, not changed: like a new project it starts the history and asks nothing when given up.
    resetHistory();
    replaceEditor();
    playProject(*currentProject);
}

void application::mutate() {
    if (!currentProject)
        return;
    commitOpenEdit();
    mutateProject(*currentProject, nextKindSeed(), currentSettings.sampleRate);
    // The lines show the fields themselves: a repaint shows the new numbers.
    projectChanged();
    repaint();
    playProject(*currentProject);
}

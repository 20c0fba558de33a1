#pragma once
// The lines that carry the project's structure: a header line heads each track (expand box, the
// track menu that creates and deletes tracks and adds effects), an effect line heads each effect
// (its name, a disabled mark, the menu that deletes, switches and moves it). A project without
// tracks shows one line that adds a track.

#include "editor/screenProjectEditor.h"
#include "platform/window.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <string>

class soundTrack;
class soundEffect;

class headerLine : public editorLine, public menuOwner {
public:
    headerLine(screenProjectEditor* owner, std::string label, int trackIndex, soundTrack* track);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void menuCommandChosen(int command) override;

    soundTrack* track;
    int trackIndex;
};

// The one line of a project without tracks, drawn like a track's header: a tap gives the
// project the new project's track, a generator on "Дорожка 001" (or the next number).
class addTrackLine : public editorLine {
public:
    explicit addTrackLine(screenProjectEditor* owner);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
};

class effectLine : public editorLine, public menuOwner {
public:
    effectLine(screenProjectEditor* owner, std::string label, soundEffect* effect);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void menuCommandChosen(int command) override;
    const soundEffect* lineEffect() const override { return effect; }

    soundEffect* effect;
};

// The box at the left of a header line: a minus for an expanded group, a plus for a collapsed one.
void drawExpandBox(deviceContext& dc, bool largeScreen, bool expanded);

// "Создать дорожку", "Удалить дорожку" and the effect items of the effect table.
menu trackMenu();
// "Удалить", "Отключить" (or "Включить" for a disabled effect), "Сместить вверх", "Сместить вниз".
menu effectMenu(bool effectEnabled);

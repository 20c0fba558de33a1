/*
 * Draws the track, effect and add-track lines and turns taps on them into changes of the project.
 * A tap on a header's box folds its track; other taps on a header or an effect open a menu with
 * the line as its owner, and the choice comes back through menuCommandChosen. Changes of structure
 * go through the operations of the project editor, which request a new editor, while folding and
 * enabling change the existing objects in place. Each draw stores the line's y, which the next tap
 * needs to place its menu.
 */
#include "editor/structureLines.h"

#include "base/texts.h"
#include "editor/editorCommands.h"
#include "editor/screenProjectEditor.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/soundProject.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

menu trackMenu() {
    menu m{{menuItem::entry(textOf(textId::menuAddTrack), commandAddTrack),
            menuItem::entry(textOf(textId::menuDeleteTrack), commandDeleteTrack)}};
    // The effect items come from the table, and headerLine::menuCommandChosen finds the chosen
    // kind by the same menuCommand values.
    for (const effectKind* kind : effectsInMenuOrder())
        m.items.push_back(menuItem::entry(textOf(kind->menuItem), kind->menuCommand()));
    return m;
}

// Both labels of the second item send the same command, which flips whatever state the effect has
// when it is handled.
menu effectMenu(bool effectEnabled) {
    const auto item = [](textId text, int command) { return menuItem::entry(textOf(text), command); };
    return {{item(textId::menuDeleteEffect, commandDeleteEffect),
             item(effectEnabled ? textId::menuDisableEffect : textId::menuEnableEffect, commandToggleEffect),
             item(textId::menuMoveEffectUp, commandMoveEffectUp),
             item(textId::menuMoveEffectDown, commandMoveEffectDown)}};
}

namespace {

// The box with its minus, and the stroke that makes the minus a plus, in a header line's pixels.
struct expandBoxShape {
    // The bar is the horizontal stroke at barY, the stem the vertical one at stemX.
    rect box;
    int32_t barY, barLeft, barRight;
    int32_t stemX, stemTop, stemBottom;
};

// Bar and stem cross at the middle of the box. In the large one that is (31, 17): halfway between
// 20 and 42, and between 6 and 28.
constexpr expandBoxShape largeExpandBox{{20, 6, 42, 28}, 17, 24, 38, 31, 10, 24};
constexpr expandBoxShape smallExpandBox{{10, 3, 21, 14}, 8, 12, 19, 15, 5, 12};

} // namespace

void drawExpandBox(deviceContext& dc, bool largeScreen, bool expanded) {
    deviceContextSaver keep(dc);
    // With the null brush the rectangle is only outlined, so the line bar drawn before it stays
    // visible inside.
    dc.selectBrush(nullBrush());
    // The small box keeps the line's own pen.
    if (largeScreen)
        dc.selectPen(pen::solid(black, 2));
    const expandBoxShape& shape = largeScreen ? largeExpandBox : smallExpandBox;
    dc.rectangle(shape.box);
    dc.moveTo(shape.barLeft, shape.barY);
    dc.lineTo(shape.barRight, shape.barY);
    if (!expanded) {
        dc.moveTo(shape.stemX, shape.stemTop);
        dc.lineTo(shape.stemX, shape.stemBottom);
    }
}

headerLine::headerLine(screenProjectEditor* owner, std::string label, int trackIndex, soundTrack* track)
    : editorLine(owner, std::move(label)), track(track), trackIndex(trackIndex) {
    // The mark repeats track->expanded and is what draw reads, so code that changes one must set
    // the other.
    groupMark = track->expanded ? '-' : '+';
}

void headerLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, lineBar::whole);
    y = static_cast<int16_t>(lineY);
    dc.selectFont(owner->boldFont);
    dc.drawText(text, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);

    drawExpandBox(dc, owner->ui.metrics.largeScreen, groupMark == '-');

    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    flushBuffer(0, lineY);
}

void headerLine::tap(int32_t x) {
    // The fold area is two line heights wide, more than the box itself: with a line height of 20
    // it takes x from 0 to 39.
    if (x < 2 * owner->ui.metrics.lineHeight) {
        track->expanded = !track->expanded;
        groupMark = track->expanded ? '-' : '+';
        // Once per press: a held stylus must not fold and unfold the track every 100 ms.
        owner->ui.endTapRepetition();
        owner->ui.repaint();
        return;
    }
    owner->openPopup(std::make_unique<menuWindow>(*owner, trackMenu(), x, y + owner->rowHeight / 2, this));
    owner->ui.repaint();
}

void headerLine::menuCommandChosen(int command) {
    editorContext& editor = editorOf(*this);
    soundProject* open = editor.project();
    if (!open)
        return;
    soundProject& project = *open;
    // Measured before the new effect joins the track, so createEffect gets the length the track
    // has without it.
    const uint32_t lengthMs = track->outputLength();
    if (command == commandAddTrack) {
        addTrack(editor, project, std::make_unique<soundTrack>(editor.projects().numbers));
        return;
    }
    if (command == commandDeleteTrack) {
        // Without a track nothing could be added to the project again.
        if (project.tracks.size() < 2) {
            owner->ui.out.showMessage(textOf(textId::onlyTrackCannotGo), messageIcon::warning);
            return;
        }
        // A track's effects are the user's work: ask before they go.
        if (!track->effects.empty() &&
            owner->ui.out.showMessage(textOf(textId::deleteTrackQuestion), messageIcon::warning,
                                      messageButtons::yesNo) != messageAnswer::yes)
            return;
        // Destroys the track this line points to, so nothing may use the member track after this
        // call.
        deleteTrack(editor, project, trackIndex);
        return;
    }
    const effectKind* kind = nullptr;
    // A command that matches no kind leaves the pointer null and is ignored below.
    for (const effectKind* each : effectsInMenuOrder())
        if (each->menuCommand() == command)
            kind = each;
    if (!kind)
        return;
    uint8_t type = kind->identity.typeCode;
    // Tested before the effect is created, so with no file to choose the track gains no effect,
    // though it still unfolds.
    if (type == typeWavFile && !editor.wavFilesToChoose()) {
        owner->ui.out.showMessage(textOf(textId::noWavFilesInFolder), messageIcon::warning);
        track->expanded = true;
        groupMark = '-';
        return;
    }
    auto effect = createEffect(type, lengthMs);
    // The effect is moved into the project below, and this pointer is how the file chooser reaches
    // it afterwards.
    soundEffect* added = effect.get();
    // Set before addEffect, because the header of the rebuilt editor takes its mark from this
    // flag.
    track->expanded = true;
    addEffect(editor, project, trackIndex, std::move(effect));
    if (type == typeWavFile)
        editor.chooseWavFile(static_cast<effectWavFile&>(*added));
}

addTrackLine::addTrackLine(screenProjectEditor* owner) : editorLine(owner, textOf(textId::addTrackLine)) {}

void addTrackLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, lineBar::whole);
    dc.selectFont(owner->boldFont);
    dc.drawText(text, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);
    y = static_cast<int16_t>(lineY);
    flushBuffer(0, lineY);
}

void addTrackLine::tap(int32_t) {
    editorContext& editor = editorOf(*this);
    soundProject* project = editor.project();
    // The tap counts only while there are no tracks, so a second tap before the rebuilt editor
    // arrives adds nothing.
    if (!project || !project->tracks.empty())
        return;
    const projectContext& places = editor.projects();
    auto track = std::make_unique<soundTrack>(places.numbers);
    // The effect is put in before the track joins the project, so a single addTrack call and a
    // single rebuild cover both.
    track->effects.push_back(places.createEffect(typeGenerate, 0));
    addTrack(editor, *project, std::move(track));
}

effectLine::effectLine(screenProjectEditor* owner, std::string label, soundEffect* effect)
    : editorLine(owner, std::move(label)), effect(effect) {
    isEffectLine = true;
}

void effectLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, lineBar::whole);
    // Worked out at each draw from the effect's present state, so switching it needs no new line.
    const std::string shown = effect->enabled ? text : formatText(textId::disabledEffectLine, {text});
    dc.selectFont(owner->boldFont);
    dc.drawText(shown, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);
    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    y = static_cast<int16_t>(lineY);
    flushBuffer(0, lineY);
}

void effectLine::tap(int32_t x) {
    // The menu is built at each tap, so its second item fits the present state of the effect.
    owner->openPopup(
        std::make_unique<menuWindow>(*owner, effectMenu(effect->enabled), x, y + owner->rowHeight / 2, this));
    owner->ui.repaint();
}

void effectLine::menuCommandChosen(int command) {
    editorContext& editor = editorOf(*this);
    soundProject* project = editor.project();
    if (!project)
        return;
    switch (command) {
    case commandDeleteEffect:
        // The effect is gone after this call and the member effect dangles, so the case ends
        // without touching it.
        deleteEffect(editor, *project, effect);
        break;
    case commandToggleEffect:
        // The set of lines stays the same, so the change is only reported and no new editor is
        // requested.
        effect->enabled = !effect->enabled;
        editor.projectChanged();
        break;
    case commandMoveEffectUp:
        // A move past the end of the chain is refused by moveEffect, and the result is ignored:
        // the command then does nothing.
        moveEffect(editor, *project, effect, direction::up);
        break;
    case commandMoveEffectDown:
        moveEffect(editor, *project, effect, direction::down);
        break;
    default:
        break;
    }
}

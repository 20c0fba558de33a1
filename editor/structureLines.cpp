#include "editor/structureLines.h"

#include "base/texts.h"
#include "editor/screenProjectEditor.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/soundProject.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

namespace {

// The track menu's items before its effect items.
constexpr uint32_t firstEffectItem = 2;

} // namespace

const std::string& trackMenuItems() {
    static const std::string items = [] {
        std::string text = "Создать дорожку\nУдалить дорожку";
        for (const effectKind* kind : effectsInMenuOrder())
            text += std::string("\n") + kind->menuItem;
        return text;
    }();
    return items;
}

headerLine::headerLine(screenProjectEditor* owner, std::string label, int trackIndex, soundTrack* track)
    : editorLine(owner, std::move(label)), track(track), trackIndex(trackIndex) {
    groupMark = track->expanded ? '-' : '+';
}

void headerLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, lineBar::whole);
    y = static_cast<int16_t>(lineY);
    dc.selectFont(owner->boldFont);
    dc.drawText(text, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);

    // The expand box: a minus for an expanded track, a plus for a collapsed one.
    {
        deviceContextSaver keep(dc);
        dc.selectBrush(nullBrush());
        if (owner->ui.metrics.largeScreen) {
            dc.selectPen(pen::solid(black, 2));
            dc.rectangle({20, 6, 42, 28});
            dc.moveTo(24, 17);
            dc.lineTo(38, 17);
            if (groupMark == '+') {
                dc.moveTo(31, 10);
                dc.lineTo(31, 24);
            }
        } else {
            dc.rectangle({10, 3, 21, 14});
            dc.moveTo(12, 8);
            dc.lineTo(19, 8);
            if (groupMark == '+') {
                dc.moveTo(15, 5);
                dc.lineTo(15, 12);
            }
        }
    }

    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    flushBuffer(0, lineY);
}

void headerLine::tap(int32_t x) {
    if (x < 2 * owner->ui.metrics.lineHeight) {
        track->expanded = !track->expanded;
        groupMark = track->expanded ? '-' : '+';
        // Once per press: a held stylus must not fold and unfold the track every 100 ms.
        owner->ui.endTapRepetition();
        owner->ui.repaint();
        return;
    }
    owner->openPopup(
        std::make_unique<menuWindow>(*owner, trackMenuItems().c_str(), x, y + owner->rowHeight / 2, this));
    owner->ui.repaint();
}

void headerLine::menuItemChosen(uint32_t index) {
    editorContext& editor = editorOf(*this);
    soundProject* open = editor.project();
    if (!open)
        return;
    soundProject& project = *open;
    const uint32_t lengthMs = track->outputLength();
    if (index == 0) {
        addTrack(editor, project, std::make_unique<soundTrack>(editor.projects().numbers));
        return;
    }
    if (index == 1) {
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
        deleteTrack(editor, project, trackIndex);
        return;
    }
    std::vector<const effectKind*> kinds = effectsInMenuOrder();
    if (index < firstEffectItem || index - firstEffectItem >= kinds.size())
        return;
    uint8_t type = kinds[index - firstEffectItem]->identity.typeCode;
    if (type == typeWavFile && !editor.wavFilesToChoose()) {
        owner->ui.out.showMessage(textOf(textId::noWavFilesInFolder), messageIcon::warning);
        track->expanded = true;
        groupMark = '-';
        return;
    }
    auto effect = createEffect(type, lengthMs);
    soundEffect* added = effect.get();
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
    if (!project || !project->tracks.empty())
        return;
    const projectContext& places = editor.projects();
    auto track = std::make_unique<soundTrack>(places.numbers);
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
    const std::string shown = effect->enabled ? text : formatText(textId::disabledEffectLine, {text});
    dc.selectFont(owner->boldFont);
    dc.drawText(shown, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);
    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    y = static_cast<int16_t>(lineY);
    flushBuffer(0, lineY);
}

void effectLine::tap(int32_t x) {
    menuText = effect->enabled ? "Удалить\nОтключить\nСместить вверх\nСместить вниз"
                               : "Удалить\nВключить\nСместить вверх\nСместить вниз";
    owner->openPopup(
        std::make_unique<menuWindow>(*owner, menuText.c_str(), x, y + owner->rowHeight / 2, this));
    owner->ui.repaint();
}

void effectLine::menuItemChosen(uint32_t index) {
    editorContext& editor = editorOf(*this);
    soundProject* project = editor.project();
    if (!project)
        return;
    switch (index) {
    case 0:
        deleteEffect(editor, *project, effect);
        break;
    case 1:
        effect->enabled = !effect->enabled;
        editor.projectChanged();
        break;
    case 2:
        moveEffect(editor, *project, effect, direction::up);
        break;
    case 3:
        moveEffect(editor, *project, effect, direction::down);
        break;
    default:
        break;
    }
}

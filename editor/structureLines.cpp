#include "editor/structureLines.h"

#include "editor/screenProjectEditor.h"
#include "engine/messages.h"
#include "engine/renderServices.h"
#include "engine/soundProject.h"
#include "ui/activeWindow.h"
#include "ui/appState.h"
#include "ui/displayMetrics.h"
#include "ui/skin.h"

namespace {

// Track menu items 2 to 10 and the effects they add.
constexpr uint8_t addedType[] = {typeGenerate,     typeWavFile, typeRecord, typeNoise,    typeAmplify,
                                 typeAcceleration, typeReverse, typeRepeat, typeEqualizer};

} // namespace

headerLine::headerLine(screenWithLinesAndScrolling* owner, std::string label, int trackIndex,
                       soundTrack* track)
    : scrLine(owner, std::move(label)), track(track), trackIndex(trackIndex) {
    groupMark = track->expanded ? '-' : '+';
}

void headerLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, false);
    y = static_cast<int16_t>(lineY);
    dc.selectFont(owner->boldFont);
    dc.drawText(text, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);

    // The expand box: a minus for an expanded track, a plus for a collapsed one.
    brush previousBrush = dc.selectBrush(nullBrush());
    pen previousPen = dc.currentPen();
    if (largeScreen) {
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
    dc.selectPen(previousPen);
    dc.selectBrush(previousBrush);

    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    flushBuffer(0, lineY);
}

void headerLine::tap(int32_t x) {
    if (x < 2 * lineHeight) {
        track->expanded = !track->expanded;
        groupMark = track->expanded ? '-' : '+';
        repaint();
        return;
    }
    new menuWindow(trackMenuItems, x, y + owner->rowHeight / 2, this); // owned through currentPopup
    repaint();
}

void headerLine::menuItemChosen(uint32_t index) {
    if (!currentProject)
        return;
    soundProject& project = *currentProject;
    const uint32_t lengthMs = track->outputLength();
    if (index == 0) {
        addTrack(project, std::make_unique<soundTrack>());
        return; // this line is gone with the rebuilt editor
    }
    if (index == 1) {
        if (project.tracks.size() >= 2)
            deleteTrack(project, trackIndex);
        return;
    }
    if (index < 2 || index > 10)
        return;
    uint8_t type = addedType[index - 2];
    if (type == typeWavFile) {
        // Choosing the file needs the WAV browser, which finds nothing to offer here yet.
        showMessage("В каталоге нет wav фалов!", messageIcon::warning);
        track->expanded = true;
        groupMark = '-';
        return;
    }
    auto effect = createEffect(type, lengthMs);
    soundEffect* added = effect.get();
    track->expanded = true;
    addEffect(project, trackIndex, std::move(effect));
    if (auto* editor = dynamic_cast<screenWithLinesAndScrolling*>(currentScreen))
        editor->showEffectLine(added);
}

effectLine::effectLine(screenWithLinesAndScrolling* owner, std::string label, soundEffect* effect)
    : scrLine(owner, std::move(label)), effect(effect) {
    isEffectLine = true;
}

void effectLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, false);
    std::string shown = text + (effect->enabled ? "" : " (отключено)");
    dc.selectFont(owner->boldFont);
    dc.drawText(shown, {w / 7, 0, w, r}, textSingleLine | textVCentre | textLeft);
    owner->activeSkin->drawMenuIcon(dc, w - l + 2, 2);
    y = static_cast<int16_t>(lineY);
    flushBuffer(0, lineY);
}

void effectLine::tap(int32_t x) {
    menuText = effect->enabled ? "Удалить\nОтключить\nСместить вверх\nСместить вниз"
                               : "Удалить\nВключить\nСместить вверх\nСместить вниз";
    new menuWindow(menuText.c_str(), x, y + owner->rowHeight / 2, this); // owned through currentPopup
    repaint();
}

void effectLine::menuItemChosen(uint32_t index) {
    if (!currentProject)
        return;
    switch (index) {
    case 0:
        deleteEffect(*currentProject, effect);
        break;
    case 1:
        effect->enabled = !effect->enabled;
        markChanged(*currentProject);
        break;
    case 2:
        moveEffect(*currentProject, effect, true);
        break;
    case 3:
        moveEffect(*currentProject, effect, false);
        break;
    default:
        break;
    }
}

/*
 * Shows an effect's curve as a small filled picture in the value column and changes it through a
 * pop-up menu. The picture is a cached row of 480 heights, which draw redoes first when it is
 * marked stale. A tap in the column opens the menu, whose choice comes to menuCommandChosen: a
 * ready shape overwrites the curve at once, while the last item opens the form editor on the same
 * curve.
 */
#include "editor/formLine.h"

#include "base/texts.h"
#include "editor/editorCommands.h"
#include "editor/editorContext.h"
#include "editor/parameterLine.h"
#include "editor/screenFormEditor.h"
#include "effects/envelopeEffect.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

#include <algorithm>
#include <limits>

formLine::formLine(screenProjectEditor* owner, soundEffect* effect, std::string label, formCurve* curve)
    : editorLine(owner, std::move(label)), curve(curve), effect(effect) {
    updateThumbnail();
}

std::pair<int32_t, int32_t> formEditorLabels(const soundEffect& effect, uint32_t sampleRate) {
    if (effect.typeCode == typeAmplify || effect.typeCode == typeAcceleration) {
        // The effect table makes every effect of these two codes an envelope.
        const auto& envelope = static_cast<const envelopeEffect&>(effect);
        // The envelope is stretched over [start, start + length): the right edge is its end.
        const int64_t end = int64_t(envelope.startMs) + int64_t(envelope.lengthMs);
        // The sum is made in 64 bits and clamped: a start of 2147483000 with a length of 1000
        // would overflow 32 bits, and gives 2147483647 here.
        return {envelope.startMs, int32_t(std::clamp<int64_t>(end, std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max()))};
    }
    if (effect.typeCode == typeEqualizer)
        return {0, int32_t(sampleRate / 2)};
    return {0, 0};
}

void formLine::updateThumbnail() {
    thumbnailStale = false;
    const int32_t r = owner->rowHeight;
    for (int32_t i = 0; i < 480; ++i) {
        int32_t s = (*curve)[size_t(i * 1024 / 480)];
        // Heights count from the row's bottom, with zero at r / 2. For r = 20 a sample of 32767
        // gives 8 + 10 = 18, and one of -32768 gives -8 + 10 = 2.
        int32_t t = (s * (r - 3)) / 65536;
        thumbnail[size_t(i)] = static_cast<uint8_t>(t + r / 2);
    }
}

void formLine::draw(deviceContext& target, int32_t lineY) {
    if (thumbnailStale)
        updateThumbnail();
    const int32_t w = owner->usableWidth(), r = owner->rowHeight, s = valueColumnWidth(w), x0 = w - s;
    // The label may run five pixels further than on the other parameter lines.
    deviceContext& dc = beginParameterLine(*this, target, lineY, x0);
    // The curve filled against its zero line, positive values upwards.
    for (int32_t x = x0 + 1; x < w - 2 && s > 0; ++x) {
        // The loop's test of s keeps this from dividing by zero. In a column 200 pixels wide,
        // pixel 100 reads height 240.
        uint32_t i = uint32_t((x - x0) * 480) / uint32_t(s);
        if (i >= thumbnail.size())
            i = uint32_t(thumbnail.size() - 1);
        dc.moveTo(x, r - r / 2 - 1);
        dc.lineTo(x, r - thumbnail[i] - 1);
    }
    flushBuffer(0, lineY);
}

void formLine::tap(int32_t x) {
    const int32_t w = owner->usableWidth(), s = valueColumnWidth(w);
    // A tap on the label, up to and including the column's left edge, opens nothing.
    if (w - x >= s)
        return;
    owner->openPopup(std::make_unique<menuWindow>(*owner, formMenu(), x, y + owner->rowHeight / 2, this));
    owner->ui.repaint();
}

menu formMenu() {
    const auto item = [](textId text, int command) { return menuItem::entry(textOf(text), command); };
    return {{item(textId::menuShapeSine, commandShapeSine), item(textId::menuShapeSquare, commandShapeSquare),
             item(textId::menuShapeSawUp, commandShapeSawUp),
             item(textId::menuShapeSawDown, commandShapeSawDown),
             item(textId::menuShapeOther, commandFormEditor)}};
}

void formLine::menuCommandChosen(int command) {
    if (command == commandFormEditor) {
        editorContext& editor = editorOf(*this);
        auto [low, high] = formEditorLabels(*effect, editor.sampleRate());
        editor.openChildScreen(std::make_unique<screenFormEditor>(owner->ui, editor, this, curve, low, high));
        // Only a change made there marks the project: opening and closing the editor keeps the
        // rendered sound.
        owner->ui.repaint();
        return;
    }
    const char shape = formShapeOf(command);
    if (shape == 0)
        return;
    // The curve is changed in place, so the thumbnail must be redone before the repaint, or draw
    // would show the old shape.
    fillFormCurve(*curve, shape);
    updateThumbnail();
    editorOf(*this).projectChanged();
    owner->ui.repaint();
}

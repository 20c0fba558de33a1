/*
 * Does the drawing steps that parameter lines share, handing back the buffer's context for the
 * caller to finish.
 */
#include "editor/parameterLine.h"

#include "ui/skin.h"

deviceContext& beginParameterLine(scrLine& line, deviceContext& target, int32_t y, int32_t labelRight) {
    screenWithLinesAndScrolling& owner = *line.owner;
    const int32_t w = owner.usableWidth();
    deviceContext& dc = line.beginBuffer(target, w, owner.ui.metrics.lineHeight);
    owner.activeSkin->drawLineBar(dc, w, owner.rowHeight, lineBar::split);
    // Recorded because numberLine later redraws itself and places its edit box there.
    line.y = static_cast<int16_t>(y);
    dc.selectFont(owner.normalFont);
    dc.drawText(line.text, {10, 0, labelRight, owner.rowHeight}, textSingleLine | textVCentre);
    return dc;
}

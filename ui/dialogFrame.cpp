/*
 * Paints the caption strip, the white page and the buttons of full-screen dialogs. drawPage also
 * records where it put the done button, and doneButton returns that rectangle for hit tests, so a
 * dialog has to draw its page before it can recognise a tap there.
 */
#include "ui/dialogFrame.h"

#include "base/texts.h"

namespace {
constexpr colour captionColour = rgb(0, 84, 166);
}

dialogFrame::dialogFrame(displayMetrics metrics)
    : metrics(metrics), captionFont(createFont({"Tahoma", metrics.scaled(14, 28), 700, fontEdges::smooth})),
      textFont(createFont({"Tahoma", metrics.scaled(13, 26), 400, fontEdges::smooth})) {}

rect dialogFrame::drawPage(deviceContext& dc, int32_t width, int32_t height, const std::string& caption) {
    const int32_t strip = metrics.scaled(24, 48);
    dc.fillRect({0, 0, width, strip}, brush::solid(captionColour));
    dc.fillRect({0, strip, width, height}, whiteBrush());
    deviceContextSaver keep(dc);
    dc.selectFont(captionFont);
    dc.setTextColour(white);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.drawText(caption, {metrics.scaled(6, 12), 0, width - metrics.scaled(60, 120), strip},
                textSingleLine | textVCentre);
    // On a small screen 240 wide the button spans 182 to 236, while the caption's rectangle ends
    // at 180, so the two do not overlap.
    done = {width - metrics.scaled(58, 116), metrics.scaled(3, 6), width - metrics.scaled(4, 8),
            strip - metrics.scaled(3, 6)};
    dc.drawEdge(done, edgeAll);
    dc.drawText(textOf(textId::dialogDone), done, textSingleLine | textVCentre | textCentre);
    return {0, strip, width, height};
}

void dialogFrame::drawButton(deviceContext& dc, const rect& r, const std::string& label, buttonKind kind) {
    dc.fillRect(r, lightGreyBrush());
    dc.drawEdge(r, edgeAll);
    // The second rim lies one pixel outside r, so a hit test against r does not include it.
    if (kind == buttonKind::preselected)
        dc.drawEdge({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, edgeAll);
    deviceContextSaver keep(dc);
    dc.selectFont(textFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.drawText(label, r, textSingleLine | textVCentre | textCentre);
}

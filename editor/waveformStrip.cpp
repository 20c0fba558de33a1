/*
 * Adds the strip's lines to an editor, draws them and turns taps into folding or playing. The
 * lines hold no copy of the sound: draw and the picture's tap ask the context for the strip's
 * state each time and cope with there being none. The picture is computed once in the coordinates
 * of the whole strip, and each row draws only the band that falls to it. The playhead and the tap
 * use the same linear scale between seconds and pixels, in opposite directions.
 */
#include "editor/waveformStrip.h"

#include "base/texts.h"
#include "editor/structureLines.h"
#include "ui/skin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The length as whole seconds and hundredths, rounded to the nearest hundredth.
std::string lengthText(double seconds) {
    // Rounding before the split lets the carry reach the seconds: 1.999 gives 200 hundredths, so 2
    // and "00". A negative length counts as zero.
    const auto hundredths = static_cast<unsigned long long>(std::llround(std::max(seconds, 0.0) * 100));
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02u", unsigned(hundredths % 100));
    return formatText(textId::soundStripLength, {std::to_string(hundredths / 100), fraction});
}

} // namespace

void addSoundStripLines(screenProjectEditor& editor) {
    if (!editor.editor.soundStrip())
        return;
    // Set only once there is a strip, so the flag agrees with the lines added below.
    editor.soundStripShown = true;
    editor.lines.push_back(std::make_unique<soundHeaderLine>(&editor));
    // The rows are added even when the strip is folded.
    for (int32_t band = 0; band < waveformRows; ++band)
        editor.lines.push_back(std::make_unique<waveformLine>(&editor, band));
}

soundHeaderLine::soundHeaderLine(screenProjectEditor* owner) : editorLine(owner) {
    // The folded state is read from the context, so a new editor's header starts with the mark
    // that fits it.
    groupMark = context.soundStripFolded() ? '+' : '-';
}

void soundHeaderLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, l);
    owner->activeSkin->drawLineBar(dc, w, r, lineBar::whole);
    y = static_cast<int16_t>(lineY);
    const std::optional<soundStripState> strip = context.soundStrip();
    if (strip && strip->outline) {
        // The buffer keeps no font of the editor's once drawn.
        deviceContextSaver keep(dc);
        dc.selectFont(owner->boldFont);
        dc.drawText(lengthText(strip->outline->seconds()), {w / 7, 0, w, r},
                    textSingleLine | textVCentre | textLeft);
        if (strip->changed) {
            dc.selectFont(owner->normalFont);
            dc.drawText(textOf(textId::soundStripChanged), {w / 2, 0, w - l / 2, r},
                        textSingleLine | textVCentre | textRight);
        }
    }
    drawExpandBox(dc, owner->ui.metrics.largeScreen, groupMark == '-');
    flushBuffer(0, lineY);
}

void soundHeaderLine::tap(int32_t x) {
    // Only the area of the box reacts, as wide as on a track's header; a tap further right does
    // nothing.
    if (x >= 2 * owner->ui.metrics.lineHeight)
        return;
    // The new state, the opposite of the one the mark shows: a minus means open, so the tap folds.
    const bool folded = groupMark != '+';
    context.foldSoundStrip(folded);
    groupMark = folded ? '+' : '-';
    // Once per press, as a track's box.
    owner->ui.endTapRepetition();
    owner->ui.repaint();
}

void waveformLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), r = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, r);
    y = static_cast<int16_t>(lineY);
    dc.fillRect({0, 0, w, r}, whiteBrush());
    // The picture's own coordinates: the whole strip, this row a band of it.
    const int32_t height = waveformRows * r, top = band * r;
    // With rows 20 pixels high the strip is 60 high, middle is 30 and reach 28, so the loudest
    // sample stays 2 pixels from the edge. The middle line falls in band 1, at its own row 10.
    const int32_t middle = height / 2, reach = height / 2 - 2;
    if (middle >= top && middle < top + r)
        dc.fillRect({0, middle - top, w, middle - top + 1}, brush::solid(lightGrey));
    const std::optional<soundStripState> strip = context.soundStrip();
    // Without an outline the row still shows its white ground and the middle line.
    if (!strip || !strip->outline) {
        flushBuffer(0, lineY);
        return;
    }
    const soundOutline& outline = *strip->outline;
    const brush wave = brush::solid(strip->changed ? waveformDimmedColour : waveformColour);
    if (!outline.lows.empty())
        for (int32_t x = 0; x < w; ++x) {
            const auto [low, high] = outline.column(x, w);
            // Rounded to the nearest pixel; a quiet column still shows one.
            const int32_t from = middle - int32_t(std::lround(double(high) * reach / 32768.0));
            // Pixels grow downwards, so the low sample gives the larger value. With middle 30 and
            // reach 28, samples of 16384 and -16384 give from = 16 and to = 44.
            const int32_t to = middle - int32_t(std::lround(double(low) * reach / 32768.0));
            // Clips the column to this row, with b one past the last pixel. The span from 16 to 44
            // leaves 16 to 19 for band 0, all of band 1 and 40 to 44 for band 2; where a reaches b
            // the row has nothing to draw.
            const int32_t a = std::max(from, top), b = std::min(to + 1, top + r);
            if (a < b)
                dc.fillRect({x, a - top, x + 1, b - top}, wave);
        }
    if (strip->playhead && !strip->changed && outline.seconds() > 0) {
        // Second 5 of 20 on a strip 240 wide falls at x = 60. The clamp keeps a position at the
        // very end on the last column, and the length was tested above because it is the divisor.
        const int32_t x = std::clamp(int32_t(*strip->playhead / outline.seconds() * w), 0, w - 1);
        const int32_t thick = owner->ui.metrics.largeScreen ? 2 : 1;
        dc.fillRect({x, 0, std::min(x + thick, w), r}, brush::solid(playheadColour));
    }
    flushBuffer(0, lineY);
}

void waveformLine::tap(int32_t x) {
    // Once per press: a held stylus plays from where it was put down, not again every 100 ms.
    owner->ui.endTapRepetition();
    const std::optional<soundStripState> strip = context.soundStrip();
    const int32_t w = owner->usableWidth();
    // A changed project does not play from here, just as its playhead is not drawn.
    if (!strip || !strip->outline || strip->changed || w <= 0)
        return;
    // The reverse of the playhead's scale: x = 60 of 240 in a sound of 20 seconds starts at second
    // 5. The clamp holds a tap outside the width to the nearest column.
    context.playSoundFrom(strip->outline->seconds() * std::clamp(x, 0, w - 1) / w);
    owner->ui.repaint();
}

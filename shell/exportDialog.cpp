/*
 * Lays out the export choices and turns taps and keys into changes of one shared choice. Painting
 * works from that choice and stores each button's rectangle as it goes; taps are tested against
 * those stored rectangles, so a paint has to come before a tap can land. Format, rate and quality
 * changes only alter the choice and leave the dialog open. Confirming or cancelling sets the
 * finished flag and the result.
 */
#include "shell/exportDialog.h"

#include "base/texts.h"

#include <algorithm>
#include <cmath>

std::string exportFormatName(exportFormat format) {
    switch (format) {
    case exportFormat::wav16:
        return formatText(textId::soundKindBits, {textOf(textId::soundKindWav), "16"});
    case exportFormat::wav24:
        return formatText(textId::soundKindBits, {textOf(textId::soundKindWav), "24"});
    case exportFormat::flac:
        return textOf(textId::soundKindFlac);
    case exportFormat::flac24:
        return formatText(textId::soundKindBits, {textOf(textId::soundKindFlac), "24"});
    case exportFormat::oggVorbis:
        return textOf(textId::soundKindVorbis);
    case exportFormat::opus:
        return textOf(textId::soundKindOpus);
    }
    // Reached only by a value that none of the cases names, which gets an empty name.
    return {};
}

exportDialog::exportDialog(displayMetrics metrics, std::string fileName, exportChoice initial)
    : fileName(std::move(fileName)), choice(initial), frame(metrics) {}

// Rounds to the nearest tenth instead of cutting off, so 0.58 gives step 6, not 5. The clamp keeps
// an initial quality outside 0 to 1 within the shown range: 1.3 gives 10.
int exportDialog::qualityStep() const {
    return std::clamp(int(std::lround(choice.quality * 10)), 0, 10);
}

// Counts from the rounded step, so an uneven quality lands on a whole tenth: 0.58 is step 6, and
// one step up stores 0.7. The divisor is 10.0 because a whole-number division would turn every
// step below 10 into 0.
void exportDialog::stepQuality(int steps) {
    choice.quality = std::clamp(qualityStep() + steps, 0, 10) / 10.0;
}

void exportDialog::confirm() {
    confirmed = true;
    finished = true;
    result = 1;
}

// The choice keeps whatever was tapped before, so a caller must look at confirmed or the result
// before using it.
void exportDialog::cancel() {
    confirmed = false;
    finished = true;
    result = 0;
}

void exportDialog::paint(deviceContext& dc, int32_t width, int32_t height) {
    rect page = frame.drawPage(dc, width, height, textOf(textId::exportAction));
    const displayMetrics& m = frame.metrics;
    const int32_t margin = m.scaled(8, 16), line = m.scaled(20, 40), gap = m.scaled(4, 8);
    const int32_t inner = width - 2 * margin;
    deviceContextSaver keep(dc);
    dc.selectFont(frame.textFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(black);
    // From here top is the upper edge of the next row; each block moves it on by what it has
    // drawn, so the order of the blocks is their order on the page.
    int32_t top = page.top + margin;
    dc.drawText(fileName, rect::at(margin, top, inner, line), textSingleLine | textVCentre);
    top += line + gap;

    // A chosen button has the second rim and a bar along its foot, so that the choice shows.
    const auto kind = [](bool chosen) {
        return chosen ? dialogFrame::buttonKind::preselected : dialogFrame::buttonKind::plain;
    };
    const auto markChosen = [&](const rect& r, bool chosen) {
        if (chosen)
            dc.fillRect({r.left + 4, r.bottom - m.scaled(4, 7), r.right - 4, r.bottom - m.scaled(2, 4)},
                        brush::solid(exportChosenColour));
    };
    dc.drawText(textOf(textId::exportFormatLabel), rect::at(margin, top, inner, line),
                textSingleLine | textVCentre);
    top += line;
    const int32_t half = (inner - gap) / 2;
    // Two columns filled row by row: index 3 gives column 1 and row 1, the lower right button.
    for (size_t i = 0; i < exportFormats.size(); ++i) {
        formatButtons[i] =
            rect::at(margin + int32_t(i % 2) * (half + gap), top + int32_t(i / 2) * (line + gap), half, line);
        frame.drawButton(dc, formatButtons[i], exportFormatName(exportFormats[i]),
                         kind(choice.format == exportFormats[i]));
        markChosen(formatButtons[i], choice.format == exportFormats[i]);
    }
    // Room for exactly two rows, which fits the four formats; a fifth would start a third row
    // under the quality line.
    top += 2 * (line + gap);

    // The quality counts only for OGG Vorbis; for the others its buttons do nothing.
    const bool lossy = choice.format == exportFormat::oggVorbis;
    dc.setTextColour(lossy ? black : rgb(150, 150, 150));
    dc.drawText(textOf(textId::exportQualityLabel), rect::at(margin, top, half, line),
                textSingleLine | textVCentre);
    qualityDown = rect::at(margin + half + gap, top, line, line);
    qualityUp = rect::at(margin + inner - line, top, line, line);
    frame.drawButton(dc, qualityDown, "-", dialogFrame::buttonKind::plain);
    frame.drawButton(dc, qualityUp, "+", dialogFrame::buttonKind::plain);
    dc.drawText(std::to_string(qualityStep()), {qualityDown.right, top, qualityUp.left, top + line},
                textSingleLine | textVCentre | textCentre);
    dc.setTextColour(black);
    top += line + gap;

    dc.drawText(textOf(textId::exportRateLabel), rect::at(margin, top, inner, line),
                textSingleLine | textVCentre);
    top += line;
    // Four buttons share the width left by three gaps: an inner width of 200 with gaps of 8 gives
    // 44 each. Both numbers depend on there being four rates.
    const int32_t quarter = (inner - 3 * gap) / 4;
    for (size_t i = 0; i < exportRates.size(); ++i) {
        rateButtons[i] = rect::at(margin + int32_t(i) * (quarter + gap), top, quarter, line);
        frame.drawButton(dc, rateButtons[i], std::to_string(exportRates[i]),
                         kind(choice.sampleRate == exportRates[i]));
        markChosen(rateButtons[i], choice.sampleRate == exportRates[i]);
    }
    top += line + 2 * gap;

    const int32_t buttonWidth = m.scaled(70, 140);
    exportButton = rect::at(width - margin - buttonWidth, top, buttonWidth, line);
    cancelButton = rect::at(exportButton.left - gap - buttonWidth, top, buttonWidth, line);
    frame.drawButton(dc, cancelButton, textOf(textId::answerCancel), dialogFrame::buttonKind::plain);
    frame.drawButton(dc, exportButton, textOf(textId::exportAction), dialogFrame::buttonKind::preselected);
}

void exportDialog::stylusDown(int32_t x, int32_t y) {
    for (size_t i = 0; i < exportFormats.size(); ++i)
        if (formatButtons[i].contains(x, y))
            chooseFormat(exportFormats[i]);
    for (size_t i = 0; i < exportRates.size(); ++i)
        if (rateButtons[i].contains(x, y))
            chooseRate(exportRates[i]);
    // The quality buttons are painted for every format, so the format has to be tested here as
    // well.
    if (choice.format == exportFormat::oggVorbis && qualityDown.contains(x, y))
        stepQuality(-1);
    if (choice.format == exportFormat::oggVorbis && qualityUp.contains(x, y))
        stepQuality(1);
    // The frame's own done button confirms just like the export button.
    if (exportButton.contains(x, y) || frame.doneButton().contains(x, y))
        confirm();
    else if (cancelButton.contains(x, y))
        cancel();
}

void exportDialog::keyDown(int key) {
    if (key == keyReturn)
        confirm();
    else if (key == keyEscape)
        cancel();
}

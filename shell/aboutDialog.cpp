/*
 * Draws the about page and turns taps and keys into opening the home page or ending the dialog.
 * Painting stores the two button rectangles that later taps are tested against, so layout and hit
 * areas come from the same numbers.
 */
#include "shell/aboutDialog.h"

#include "base/texts.h"
#include "platform/resources.h"
#include "shell/version.h"

#include <string>

void aboutDialog::paint(deviceContext& dc, int32_t width, int32_t height) {
    rect page = frame.drawPage(dc, width, height, textOf(textId::aboutTitle));
    const displayMetrics& m = frame.metrics;
    const int32_t margin = m.scaled(10, 20), line = m.scaled(20, 40);
    int32_t top = page.top + margin;
    if (auto icon = loadResourceBitmap(programIcon)) {
        int32_t side = m.scaled(32, 64);
        dc.stretchCopy(rect::at(margin, top, side, side), deviceContext(const_cast<bitmap&>(*icon)),
                       icon->bounds());
        // Only a loaded icon moves the text down; without one the title starts at the page's top
        // margin.
        top += side + margin;
    }
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(black);
    {
        deviceContextSaver keep(dc);
        dc.selectFont(frame.captionFont);
        dc.drawText(textOf(textId::programTitle), rect::at(margin, top, width - 2 * margin, line),
                    textSingleLine | textVCentre);
        dc.selectFont(frame.textFont);
        dc.drawText(formatText(textId::aboutText, {programVersion}),
                    rect::at(margin, top + line + margin / 2, width - 2 * margin, 5 * line),
                    textLeft | textTop);
    }
    homeButton = rect::at(margin, top + 6 * line, width - 2 * margin, line + m.scaled(4, 8));
    frame.drawButton(dc, homeButton, textOf(textId::aboutHomePageButton), dialogFrame::buttonKind::plain);
    // Right-aligned: at width 240, with margin 10 and button width 60, the left edge is 240 - 10 -
    // 60 = 170.
    okButton =
        rect::at(width - margin - m.scaled(60, 120), homeButton.bottom + margin, m.scaled(60, 120), line);
    frame.drawButton(dc, okButton, textOf(textId::answerOk), dialogFrame::buttonKind::preselected);
}

void aboutDialog::stylusDown(int32_t x, int32_t y) {
    if (homeButton.contains(x, y)) {
        openHomePage();
    } else if (okButton.contains(x, y) || frame.doneButton().contains(x, y)) {
        finished = true;
        result = 1;
    }
}

void aboutDialog::keyDown(int key) {
    // Both keys end with the same result as OK, so the caller cannot tell them apart.
    if (key == keyReturn || key == keyEscape) {
        finished = true;
        result = 1;
    }
}

void aboutDialog::openHomePage() {
    // This calls the function given to the constructor, not the system's open; an empty one would
    // throw std::bad_function_call.
    open(homePageAddress, textOf(textId::homePageOpenError));
}

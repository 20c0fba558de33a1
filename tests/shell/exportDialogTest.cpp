// The export's choices on both screen sizes and in both languages: every button on the page,
// none over another, each label inside its button; a tap chooses what the button says.

#include "shell/exportDialog.h"
#include "testSupport.h"
#include "ui/uiTestSupport.h"

#include <vector>

namespace {

// Paints the export dialog into an in-memory bitmap and works from the button rectangles the
// dialog hands back, so no window is opened. The first test pairs rectangles with their labels and
// checks the geometry; the second sends stylus and key input and reads the result from choice,
// qualityStep, finished and confirmed. In both, a paint comes before rectangles are read or
// tapped.
struct labelledButton {
    rect area;
    std::string label;
};

TEST(exportDialogTest, everyButtonFitsThePageAndItsLabel) {
    for (language spoken : {language::russian, language::english}) {
        // The language has to be set before the dialog is painted and stay set while the expected
        // labels are looked up, because textOf is called further down in the same scope.
        spokenLanguage scope(spoken);
        for (const auto& size : {uiTesting::smallDisplay, uiTesting::largeDisplay}) {
            SCOPED_TRACE(std::to_string(size.width) + (spoken == language::english ? " en" : " ru"));
            const displayMetrics metrics = displayMetrics::forScreenWidth(size.screenWidth);
            exportDialog dialog(metrics, "sound.flac", {});
            bitmap picture(size.width, size.height, rgb(1, 2, 3));
            deviceContext dc(picture);
            dialog.paint(dc, size.width, size.height);

            std::vector<labelledButton> buttons;
            for (size_t i = 0; i < exportFormats.size(); ++i)
                buttons.push_back({dialog.formatButtonRects()[i], exportFormatName(exportFormats[i])});
            for (size_t i = 0; i < exportRates.size(); ++i)
                buttons.push_back({dialog.rateButtonRects()[i], std::to_string(exportRates[i])});
            // Entries 2 and 3 are cancel and export; 0 and 1 are the quality steps, down and up,
            // which the next test taps.
            const auto others = dialog.otherButtonRects();
            buttons.push_back({others[2], textOf(textId::answerCancel)});
            buttons.push_back({others[3], textOf(textId::exportAction)});
            dialogFrame frame(metrics);
            // Text is measured in the font currently selected, so the frame's own font is chosen
            // before any label is measured.
            dc.selectFont(frame.textFont);
            for (size_t i = 0; i < buttons.size(); ++i) {
                const rect& r = buttons[i].area;
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.width && r.bottom <= size.height)
                    << buttons[i].label;
                // Four pixels stay free: a button 60 wide takes a label of at most 56.
                EXPECT_LE(dc.textExtent(buttons[i].label).width, r.width() - 4) << buttons[i].label;
                // Starting at i + 1 compares a pair once and never a button with itself. Buttons
                // that merely share an edge pass, as their intersection has no width or no height.
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(r.intersected(buttons[j].area).width() > 0 &&
                                 r.intersected(buttons[j].area).height() > 0)
                        << buttons[i].label << " over " << buttons[j].label;
            }
        }
    }
}

TEST(exportDialogTest, aTapChoosesWhatTheButtonSays) {
    const displayMetrics metrics = displayMetrics::forScreenWidth(480);
    exportDialog dialog(metrics, "sound.wav", {exportFormat::wav16, 22050, 0.5});
    bitmap picture(480, 536);
    deviceContext dc(picture);
    const auto centre = [](const rect& r) {
        return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Paints before the tap, so the dialog takes the stylus with its present state drawn.
    const auto tapOn = [&](const rect& r) {
        dialog.paint(dc, 480, 536);
        auto [x, y] = centre(r);
        dialog.stylusDown(x, y);
    };
    // The argument of tapOn is evaluated before the paint inside it, so the first rectangles need
    // this earlier paint.
    dialog.paint(dc, 480, 536);
    for (size_t i = 0; i < exportFormats.size(); ++i) {
        tapOn(dialog.formatButtonRects()[i]);
        EXPECT_EQ(dialog.choice.format, exportFormats[i]) << i;
    }
    for (size_t i = 0; i < exportRates.size(); ++i) {
        tapOn(dialog.rateButtonRects()[i]);
        EXPECT_EQ(dialog.choice.sampleRate, exportRates[i]) << i;
        // The chosen one shows it, the others do not.
        dialog.paint(dc, 480, 536);
        // The paint just above is needed because tapOn paints before its tap, so the picture would
        // still show the previous choice.
        for (size_t j = 0; j < exportRates.size(); ++j)
            EXPECT_EQ(uiTesting::countOf(picture, dialog.rateButtonRects()[j], exportChosenColour) > 0,
                      i == j)
                << i << " " << j;
    }
    // The quality steps for OGG Vorbis alone, within 0 to 10.
    tapOn(dialog.otherButtonRects()[1]);
    // The quality began at 0.5, so one tap on the upper step gives 6.
    EXPECT_EQ(dialog.qualityStep(), 6);
    tapOn(dialog.formatButtonRects()[2]); // FLAC
    tapOn(dialog.otherButtonRects()[1]);
    EXPECT_EQ(dialog.qualityStep(), 6);
    tapOn(dialog.formatButtonRects()[3]);
    // Six taps bring the step from 6 to 0; the other six show that it stops there.
    for (int i = 0; i < 12; ++i)
        tapOn(dialog.otherButtonRects()[0]);
    EXPECT_EQ(dialog.qualityStep(), 0);
    EXPECT_DOUBLE_EQ(dialog.choice.quality, 0.0);
    EXPECT_FALSE(dialog.finished);

    tapOn(dialog.otherButtonRects()[2]);
    EXPECT_TRUE(dialog.finished);
    EXPECT_FALSE(dialog.confirmed);
    // A second dialog is used because the first has already been finished by cancel.
    exportDialog confirmedByTap(metrics, "sound.wav", {});
    dialog.finished = false;
    confirmedByTap.paint(dc, 480, 536);
    auto [x, y] = centre(confirmedByTap.otherButtonRects()[3]);
    confirmedByTap.stylusDown(x, y);
    EXPECT_TRUE(confirmedByTap.finished && confirmedByTap.confirmed);

    exportDialog byKeys(metrics, "sound.wav", {});
    byKeys.keyDown(keyEscape);
    EXPECT_TRUE(byKeys.finished && !byKeys.confirmed);
    exportDialog byEnter(metrics, "sound.wav", {});
    byEnter.keyDown(keyReturn);
    EXPECT_TRUE(byEnter.finished && byEnter.confirmed);
}

} // namespace

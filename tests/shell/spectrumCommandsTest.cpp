// The spectrum analyser in the program: opened from the tools menu with its own soft-key bar,
// menu 103's commands and radio mark, the rotation, PLAY and the desktop's menu keys meanwhile, the
// empty plot without sound, and back to the editor.

#include "../spectrum/captureTestSupport.h"
#include "base/texts.h"
#include "effects/effectRecord.h"
#include "platform/windowHeadless.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"
#include "spectrum/spectrumDrawing.h"
#include "toneFedAppTest.h"

#include <fstream>
#include <functional>

namespace {

using namespace editorTesting;

// Drives the spectrum analyser through the window's menu commands and keys, and checks the
// soft-key bar, the analysis settings, the capture and the painted pixels. Opening the analyser
// starts the capture and leaving it ends the capture, so a source can be exchanged only while the
// analyser is closed. The FFT size and the rotation are held by the application's spectrum part
// and not by the screen, so they can be read while the editor is shown. Painting happens when the
// window is pumped with advanceTime, which is why it comes before pixels are read.
class spectrumCommandsTest : public toneFedAppTest {
protected:
    spectrumAnalysis& analysis() { return app.spectrum().analysis(); }
    // Pumps the window until a spectrum has been painted.
    bool spectrumPainted() {
        // An analysed spectrum counts as ready until the painting takes it. At least one analysed
        // and none ready therefore means that one has reached the picture. The window is pumped on
        // every try, as nothing would be painted otherwise.
        return eventually([&] {
            win->advanceTime(0);
            return analysis().analysedCount() >= 1 && !analysis().spectrumReady();
        });
    }
    std::vector<std::string> itemTexts(const std::vector<menuItem>& items) const {
        std::vector<std::string> texts;
        for (const menuItem& each : items)
            texts.push_back(each.text);
        return texts;
    }
};

TEST_F(spectrumCommandsTest, theToolsCommandOpensTheAnalyserWithMenu103AndExitGoesBack) {
    // The same screen object must come back on exit, not a new editor, so its address is kept.
    screen* editorShown = app.currentScreen();
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    const softKeyBar& bar = win->currentSoftKeyBar();
    EXPECT_EQ(bar.leftText, "PLAY");
    EXPECT_EQ(bar.leftCommand, commandPlay);
    EXPECT_EQ(bar.rightText, "МЕНЮ");
    EXPECT_EQ(itemTexts(bar.rightMenu.items),
              (std::vector<std::string>{"Выход", "", "Увеличить", "Уменьшить", "Показать все", "Развернуть",
                                        "Размер FFT", "Вид"}));
    // The entry without text counts as an item, which makes the sizes number 6 and the view number
    // 7.
    EXPECT_EQ(itemTexts(bar.rightMenu.items[6].submenu),
              (std::vector<std::string>{"1к", "2к", "4к", "8к", "16к", "32к", "64к"}));
    EXPECT_EQ(itemTexts(bar.rightMenu.items[7].submenu),
              (std::vector<std::string>{"Шкала в дБ", "Логарифмическая ось", "Спектрограмма"}));
    EXPECT_TRUE(app.spectrum().capture().captureOpen());
    // The source stays while it is listened to.
    EXPECT_FALSE(app.spectrum().useSource(captureSource::createSilentDevice()));
    ASSERT_TRUE(spectrumPainted());
    // The tone's column is lit near the plot's top in the window's picture.
    const int32_t column = int32_t(1000.0 * 480 / 22050);
    bool lit = false;
    for (int32_t x = column - 1; x <= column + 1; ++x)
        lit = lit || win->screenPicture().pixel(x, win->clientTop() + 5) != black;
    EXPECT_TRUE(lit);

    win->chooseMenuCommand(commandExit);
    EXPECT_EQ(app.currentScreen(), editorShown);
    EXPECT_FALSE(app.spectrum().capture().captureOpen());
    EXPECT_EQ(itemTexts(win->currentSoftKeyBar().rightMenu.items),
              itemTexts(mainSoftKeyBar().rightMenu.items));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(spectrumCommandsTest, menu103ZoomsChoosesTheSizeAndMarksIt) {
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    win->chooseMenuCommand(commandZoomIn);
    // Each step doubles the zoom, so two lead from 1 to 4, and one step out halves it to 2.
    win->chooseMenuCommand(commandZoomIn);
    EXPECT_EQ(analyser()->zoom, 4);
    win->chooseMenuCommand(commandZoomOut);
    EXPECT_EQ(analyser()->zoom, 2);
    // Moves the shown range while zoomed in, so that showing all has to reset the start as well as
    // the zoom.
    analyser()->key(keyRight);
    win->chooseMenuCommand(commandShowAll);
    EXPECT_EQ(analyser()->zoom, 1);
    EXPECT_EQ(analyser()->startHz, 0);

    // The size commands follow one another in rising order, each doubling the size: the first
    // gives 1024 and the seventh 1024 << 6, which is 65536.
    for (int command = commandFft1k; command <= commandFft64k; ++command) {
        win->chooseMenuCommand(command);
        EXPECT_EQ(analysis().fftSize(), 1024 << (command - commandFft1k));
        // The bar's menu is built without the current size; the mark is set when the application
        // is told that the menu opens. The inner loop makes sure that the marks of the other sizes
        // are off.
        menu m = spectrumSoftKeyBar().rightMenu;
        app.menuOpening(m);
        for (int item = commandFft1k; item <= commandFft64k; ++item)
            EXPECT_EQ(m.find(item)->radioMark, item == command) << command << ", item " << item;
    }
    win->chooseMenuCommand(commandFft1k + 2);
    // The size stays for the next time the analyser opens.
    win->chooseMenuCommand(commandExit);
    win->chooseMenuCommand(commandSpectrum);
    // Two commands after the first size is 1024 << 2, so 4096 must have outlived the closed
    // screen.
    EXPECT_EQ(analysis().fftSize(), 4096);
    ASSERT_TRUE(spectrumPainted());
    win->chooseMenuCommand(commandExit);
}

TEST_F(spectrumCommandsTest, analyserCommandsDoNothingOnTheEditor) {
    const int32_t size = analysis().fftSize();
    // The commands go straight to the application, as the editor is shown and not the analyser.
    // The loop relies on the analyser's commands lying together from the first size to showing
    // all.
    for (int command = commandFft1k; command <= commandShowAll; ++command)
        app.command(command);
    EXPECT_EQ(analysis().fftSize(), size);
    EXPECT_NE(editor(), nullptr);
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(app.spectrum().capture().captureOpen());
}

TEST_F(spectrumCommandsTest, rotationTurnsThePictureWhateverTheScreen) {
    app.command(commandRotate);
    EXPECT_TRUE(app.spectrum().rotated());
    win->advanceTime(0);
    // The picture is 480 wide upright, so a quarter turn makes its height of 640 the width.
    EXPECT_EQ(win->screenPicture().width(), 640);
    app.command(commandRotate);
    EXPECT_FALSE(app.spectrum().rotated());
    win->advanceTime(0);
    EXPECT_EQ(win->screenPicture().width(), 480);
}

TEST_F(spectrumCommandsTest, theDesktopsMenuAndPlayKeysWorkOnTheAnalyser) {
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    auto press = [this](int key) {
        win->injectKey(key);
        win->advanceTime(0);
    };
    // F10 and Alt open the analyser's own menu: its first item is its "Выход".
    for (int key : {keyF10, keyAlt}) {
        press(key);
        EXPECT_EQ(headlessOpenMenus(*win), 1) << key;
        press(keyEscape);
        EXPECT_EQ(headlessOpenMenus(*win), 0) << key;
        ASSERT_NE(analyser(), nullptr) << key;
    }
    // Counted from here, so that each key must add exactly one play. The state is checked
    // afterwards because a key reaching the analyser itself could have paused it.
    const int plays = player->record().playCount;
    press(keySpace);
    EXPECT_EQ(player->record().playCount, plays + 1);
    press(keyCtrl | keyReturn);
    EXPECT_EQ(player->record().playCount, plays + 2);
    EXPECT_EQ(analysis().state(), analyserState::running) << "neither paused the analysis";
    EXPECT_TRUE(app.spectrum().capture().captureOpen());

    press(keyF10);
    // Down goes to the first item of the opened menu, which leaves the analyser, and Return
    // chooses it.
    press(keyDown);
    press(keyReturn);
    EXPECT_EQ(analyser(), nullptr);
    EXPECT_NE(editor(), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(spectrumCommandsTest, withoutSoundTheAnalyserShowsItsEmptyPlotAndWhy) {
    const std::string notWav = path("notes.txt");
    std::ofstream(notWav) << "not a sound";
    struct sourceCase {
        // A function that makes the source, not the source itself: the cases are copied into the
        // vector, and a unique_ptr can't be copied.
        std::function<std::unique_ptr<captureSource>()> source;
        std::string reason;
    };
    const std::vector<sourceCase> cases = {
        {[] { return captureSource::createMissing(textOf(textId::noCaptureDevice)); },
         textOf(textId::noCaptureDevice)},
        {[&] { return captureSource::createFromWav(notWav); }, "Не удалось прочитать файл " + notWav},
    };
    for (const sourceCase& c : cases) {
        // Accepted because the analyser is closed at this point; the exit at the end of the loop
        // provides for this in the next case.
        ASSERT_TRUE(app.spectrum().useSource(c.source()));
        // The boxes of earlier cases stay in the list, so one more than before is expected and not
        // exactly one.
        const size_t before = boxes().size();
        win->chooseMenuCommand(commandSpectrum);
        win->advanceTime(0);
        ASSERT_NE(analyser(), nullptr);
        ASSERT_EQ(boxes().size(), before + 1);
        EXPECT_EQ(boxes().back().text, c.reason);
        EXPECT_EQ(analysis().noSoundReason(), c.reason);
        // The analyser's plot fills the client area: its grid, black between the lines, and the
        // notice's text near the middle, where the editor had its lines.
        const bitmap& shown = win->screenPicture();
        const int32_t top = win->clientTop();
        // Counts down column 1, where every horizontal grid line is crossed once. The black pixel
        // checked below shows that this column is not a vertical line itself, which would make
        // every row count.
        int gridRows = 0;
        for (int32_t y = top; y < top + 400; ++y)
            gridRows += shown.pixel(1, y) == gridColour;
        EXPECT_GE(gridRows, 5) << c.reason;
        EXPECT_EQ(shown.pixel(1, top + 1), black) << c.reason;
        int lit = 0;
        for (int32_t y = top; y < top + 400; ++y)
            for (int32_t x = 0; x < 480; ++x) {
                const colour p = shown.pixel(x, y);
                // What is neither background nor grid can only be the notice here, since there is
                // no sound to draw. More than 100 such pixels are taken as text being there.
                lit += p != black && p != gridColour;
            }
        EXPECT_GT(lit, 100) << c.reason;
        win->chooseMenuCommand(commandExit);
        ASSERT_NE(editor(), nullptr);
    }
}

TEST_F(spectrumCommandsTest, aRecordingWhileTheAnalyserListensIsRefused) {
    auto& effects = app.project()->tracks.at(0)->effects;
    // With a recording as the first effect of the track, PLAY has to record before it can
    // calculate the sound, while the analyser already holds the capture.
    effects.insert(effects.begin(), std::make_unique<effectRecord>(100));
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(analyser(), nullptr);
    win->pressLeftSoftKey();
    win->advanceTime(0);
    // Two boxes come in order, first the reason for the refusal and then the general failure of
    // the calculation. Reading the last but one needs at least two, so this stops the test
    // otherwise.
    ASSERT_GE(boxes().size(), 2u);
    EXPECT_EQ(boxes()[boxes().size() - 2].text, "Звукозапись невозможна, пока открыт анализатор спектра");
    EXPECT_EQ(boxes().back().text, "Ошибка при расчете звука!");
    // The analyser goes on listening.
    EXPECT_TRUE(app.spectrum().capture().captureOpen());
    ASSERT_NE(analyser(), nullptr);
    win->chooseMenuCommand(commandExit);
    EXPECT_NE(editor(), nullptr);
}

} // namespace

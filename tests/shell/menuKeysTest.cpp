// The desktop keys the soft-key menus show at their items' right: each is a key the program takes
// for the item's command, on the editor and on the analyser, and pressing it does what choosing
// the item does.

#include "../platform/windowTestEvents.h"
#include "../spectrum/captureTestSupport.h"
#include "toneFedAppTest.h"

#include "browsers/screenProjectOpen.h"
#include "engine/projectFile.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"
#include "ui/askText.h"

#include <functional>
#include <map>
#include <utility>

namespace {

using namespace editorTesting;

// One table of commands and keys drives the tests here. The shown keys of both bars are compared
// with it as whole maps, and each row is then run twice, once chosen from the menu and once
// pressed as a key, against the same expected effect. A new shortcut in either menu therefore
// needs a row here, and its command needs a case in the switch, whose default branch takes
// whatever is left for an FFT size. Another test measures the opened menus with and without their
// keys.
struct menuKey {
    const char* what;
    int command;
    int key;
    bool onAnalyser; // the item of the analyser's menu
};

// The first column becomes part of a test name, so it must be unique and made of letters and
// digits. commandExit stands here twice, once for each bar, told apart by onAnalyser.
const menuKey menuKeys[] = {
    {"exit", commandExit, ctrlKey('Q'), false},
    {"open", commandOpen, ctrlKey('O'), false},
    {"save", commandSave, ctrlKey('S'), false},
    {"saveAs", commandSaveAs, ctrlKey('S') | keyShift, false},
    {"new", commandNew, ctrlKey('N'), false},
    {"mutate", commandMutate, ctrlKey('M'), false},
    {"export", commandExport, ctrlKey('E'), false},
    {"help", commandHelp, keyF1, false},
    {"analyserExit", commandExit, ctrlKey('Q'), true},
    {"zoomIn", commandZoomIn, keyUp, true},
    {"zoomOut", commandZoomOut, keyDown, true},
    {"fft1k", commandFft1k, keyDigit0, true},
    {"fft2k", commandFft2k, keyDigit0 + 1, true},
    {"fft4k", commandFft4k, keyDigit0 + 2, true},
    {"fft8k", commandFft8k, keyDigit0 + 3, true},
    {"fft16k", commandFft16k, keyDigit0 + 4, true},
    {"fft32k", commandFft32k, keyDigit0 + 5, true},
    {"fft64k", commandFft64k, keyDigit0 + 6, true},
    {"decibelScale", commandDecibelScale, keyLetterD, true},
    {"logAxis", commandLogAxis, keyLetterL, true},
    {"spectrogram", commandSpectrogram, keyLetterW, true},
};

// Every item of the tree that shows a key, as (command, key).
void collectShownKeys(const std::vector<menuItem>& items, std::map<int, int>& shown) {
    for (const menuItem& item : items) {
        // A shortcut of 0 means that no key is shown. The submenu is searched in either case,
        // because an item without a key may hold items that have one.
        if (item.shortcut != 0)
            shown[item.command] = item.shortcut;
        collectShownKeys(item.submenu, shown);
    }
}

std::map<int, int> shownKeys(const softKeyBar& bar) {
    std::map<int, int> shown;
    collectShownKeys(bar.rightMenu.items, shown);
    return shown;
}

// Splitting by bar keeps the two exit rows out of one map, where the later would overwrite the
// earlier.
std::map<int, int> tableKeys(bool onAnalyser) {
    std::map<int, int> keys;
    for (const menuKey& k : menuKeys)
        if (k.onAnalyser == onAnalyser)
            keys[k.command] = k.key;
    return keys;
}

TEST(menuKeys, theMenusShowExactlyTheKeysOfTheTable) {
    // Comparing whole maps works both ways: a key in the menu without a row fails, and so does a
    // row whose item is gone or shows another key.
    EXPECT_EQ(shownKeys(mainSoftKeyBar()), tableKeys(false));
    EXPECT_EQ(shownKeys(spectrumSoftKeyBar()), tableKeys(true));
}

// Goes down the submenus too, so no key is left at any depth.
void dropShortcuts(std::vector<menuItem>& items) {
    for (menuItem& item : items) {
        item.shortcut = 0;
        dropShortcuts(item.submenu);
    }
}

TEST(menuKeys, theMenusWidenForTheirKeysAndStayOnBothScreens) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        for (const softKeyBar& bar : {mainSoftKeyBar(), spectrumSoftKeyBar()}) {
            SCOPED_TRACE(testing::Message() << w << " " << bar.rightMenu.items[2].text);
            windowTesting::recordingEvents events;
            events.painter = [](deviceContext& dc, int32_t cw, int32_t ch) {
                dc.fillRect({0, 0, cw, ch}, brush::solid(rgb(1, 2, 3)));
            };
            auto owned = window::createHeadless({w, h, 1, "Velmo Sound Tool"}, events);
            auto& win = static_cast<headlessWindow&>(*owned);
            win.pumpMessages();
            // The lower edge of the client area, where the soft-key bar begins.
            const int32_t barTop = win.clientTop() + win.clientHeight();
            // Opens the bar's menu, measures its box in the screen picture and closes it with
            // Escape, so the next call starts with no menu open. The messages are pumped before
            // the picture is read, to have the menu drawn.
            auto openedBox = [&](const softKeyBar& shown) {
                win.setSoftKeyBar(shown);
                win.openSoftKeyMenu();
                win.pumpMessages();
                const rect box = windowTesting::menuBoxInPicture(win.screenPicture(), w, barTop);
                win.injectKey(keyEscape);
                win.pumpMessages();
                return box;
            };
            // A copy with the same items and texts but no keys, so a difference in width can come
            // from the keys alone.
            softKeyBar plain = bar;
            dropShortcuts(plain.rightMenu.items);
            const rect with = openedBox(bar), without = openedBox(plain);
            EXPECT_GT(with.width(), without.width());
            EXPECT_GT(with.left, 0) << "narrower than the screen";
            EXPECT_GT(with.top, win.clientTop()) << "below the title strip";
        }
    }
}

// Names the case in a failure's message.
void PrintTo(const menuKey& k, std::ostream* out) {
    *out << k.what;
}

enum class way { menu, key };

class menuKeysTest : public toneFedAppTest, public ::testing::WithParamInterface<std::tuple<menuKey, way>> {
protected:
    // The item chosen from the soft-key menu, or its key pressed.
    void act(const menuKey& k, way by) {
        // The menu way names the command directly; the key way injects the key and advances the
        // time by 0 so that it is handled before the checks.
        if (by == way::menu) {
            win->chooseMenuCommand(k.command);
        } else {
            win->injectKey(k.key);
            win->advanceTime(0);
        }
    }
};

TEST_P(menuKeysTest, theKeyDoesWhatTheItemDoes) {
    const auto& [k, by] = GetParam();
    if (k.onAnalyser) {
        // The editor is the first screen, so rows of the analyser's menu have to open the analyser
        // before their item can be looked up.
        win->chooseMenuCommand(commandSpectrum);
        ASSERT_NE(analyser(), nullptr);
    }
    // The item shows the key in the bar of the screen shown.
    const menuItem* item = win->currentSoftKeyBar().rightMenu.find(k.command);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut, k.key);

    switch (k.command) {
    case commandExit:
        // The same command has two effects: on the analyser it goes back to the editor with the
        // project still there, on the editor it ends the program.
        if (k.onAnalyser) {
            act(k, by);
            EXPECT_EQ(analyser(), nullptr) << "back to the editor";
            EXPECT_NE(editor(), nullptr);
            EXPECT_NE(app.project(), nullptr);
        } else {
            act(k, by);
            EXPECT_EQ(app.project(), nullptr) << "the program ends";
            EXPECT_EQ(app.currentScreen(), nullptr);
        }
        break;
    case commandOpen:
        act(k, by);
        EXPECT_NE(dynamic_cast<screenProjectOpen*>(app.currentScreen()), nullptr);
        break;
    case commandSave: {
        const std::string saved = path(std::string(newProjectName) + ".vlm");
        // The file must be absent at first, or its presence afterwards would prove nothing.
        ASSERT_FALSE(exists(saved));
        act(k, by);
        EXPECT_TRUE(exists(saved));
        break;
    }
    case commandSaveAs: {
        bool asked = false;
        // The script runs when the dialog appears; it notes the type and sets finished, so the
        // modal dialog closes and act can return.
        win->scriptDialogs([&asked](modalDialog& dialog) {
            asked = dynamic_cast<askTextDialog*>(&dialog) != nullptr;
            dialog.finished = true;
        });
        act(k, by);
        EXPECT_TRUE(asked) << "the new name is asked for";
        break;
    }
    case commandExport: {
        // The target is asked first, in the program's own box without a desktop dialog.
        bool asked = false;
        win->scriptDialogs([&asked](modalDialog& dialog) {
            auto* box = dynamic_cast<askTextDialog*>(&dialog);
            // The title is checked as well as the type, since Save As asks through an
            // askTextDialog too.
            asked = box && box->title == "Экспорт";
            dialog.finished = true;
        });
        act(k, by);
        EXPECT_TRUE(asked) << "the export's target is asked for";
        break;
    }
    case commandNew:
        // Marking the project as modified makes the command ask first. The answer is scripted
        // before act, as the box comes up while the command runs.
        project().modified = true;
        win->scriptAnswer(boxAnswer::no);
        act(k, by);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Изменения не были сохранены, сохранить?"});
        EXPECT_FALSE(project().modified) << "a new project";
        break;
    case commandMutate: {
        // The project is compared in its serialised form, so a change to any stored number counts.
        const std::vector<unsigned char> before = projectBytes(project());
        act(k, by);
        EXPECT_NE(projectBytes(project()), before) << "the numbers moved";
        EXPECT_TRUE(project().modified);
        break;
    }
    case commandHelp:
        act(k, by);
        EXPECT_EQ(opener.opened(), std::vector<std::string>{programFolder() + "/help.htm"});
        break;
    case commandZoomIn:
        ASSERT_EQ(analyser()->zoom, 1);
        act(k, by);
        EXPECT_EQ(analyser()->zoom, 2);
        break;
    case commandZoomOut:
        // Starts from 4 so that there is room to go down; one step halves it to 2.
        analyser()->zoom = 4;
        act(k, by);
        EXPECT_EQ(analyser()->zoom, 2);
        break;
    case commandDecibelScale:
    case commandLogAxis:
    case commandSpectrogram: {
        // Taken as a copy, to compare with the view after the command. Each flag must change
        // exactly when the command is its own, so a key that also switched a neighbouring flag
        // would fail.
        const analyserView before = analyser()->view;
        act(k, by);
        const analyserView after = analyser()->view;
        EXPECT_EQ(after.decibels != before.decibels, k.command == commandDecibelScale);
        EXPECT_EQ(after.logAxis != before.logAxis, k.command == commandLogAxis);
        EXPECT_EQ(after.spectrogram != before.spectrogram, k.command == commandSpectrogram);
        break;
    }
    default: {
        // The FFT sizes, from another size than the one chosen.
        const int32_t points = 1024 << (k.command - commandFft1k);
        // Chooses 2048 first when 1024 is the target and 1024 otherwise, so the command always has
        // something to change.
        ASSERT_TRUE(app.spectrum().analysis().selectFftSize(points == 1024 ? 2048 : 1024));
        act(k, by);
        EXPECT_EQ(app.spectrum().analysis().fftSize(), points);
        // No message box may have come up during the change.
        EXPECT_TRUE(boxes().empty());
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(keys, menuKeysTest,
                         ::testing::Combine(::testing::ValuesIn(menuKeys),
                                            ::testing::Values(way::menu, way::key)),
                         [](const auto& info) {
                             // Builds names such as zoomInByKey; the 21 rows and two ways make 42
                             // tests, and the suffix keeps the two runs of a row apart.
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) == way::menu ? "ByMenu" : "ByKey");
                         });

} // namespace

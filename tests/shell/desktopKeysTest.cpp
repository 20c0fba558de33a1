// The program as a desktop program: the keyboard's shortcuts for the menu's commands, Escape,
// Enter and Tab on pop-ups and edit boxes, the list keys, undo and redo over every kind of change,
// and the title naming the project.

#include "../editor/editorTestSupport.h"
#include "laterStart.h"

#include "browsers/screenProjectOpen.h"
#include "editor/screenFormEditor.h"
#include "effects/effectTable.h"
#include "engine/projectFile.h"
#include "shell/singleInstance.h"
#include "spectrum/screenSpectrum.h"
#include "ui/askText.h"

#include <filesystem>
#include <functional>

using namespace editorTesting;

namespace {

// Rows as tapRow and rowY count them, from 0 at the track's own line. They fit the project a test
// starts with, so a line inserted above them would shift them all.
constexpr int32_t frequencyRow = 2, formRow = 4, startRow = 5, lengthRow = 6;

// Takes capital letters only and relies on the letter keys being consecutive: 'S' is 18 past 'A',
// so ctrl('S') is keyCtrl | (keyA + 18).
constexpr int ctrl(char letter) {
    return keyCtrl | (keyA + (letter - 'A'));
}

class desktopKeysTest : public appTest {
protected:
    // The key is only injected at first; advancing the time by 0 lets the window handle it without
    // moving the clock, so a test can check the effect right after the call.
    void press(int key) {
        win->injectKey(key);
        win->advanceTime(0);
    }
    // A snapshot of the whole project, so that undo and redo are compared on everything saved and
    // not on one chosen value.
    std::vector<unsigned char> bytes() { return projectBytes(project()); }
};

// ---- shortcuts

TEST_F(desktopKeysTest, eachShortcutDoesWhatItsMenuCommandDoes) {
    // Both plays are counted from this one number, hence +1 after Space and +2 after Ctrl+Enter.
    const int playsBefore = player->record().playCount;
    press(keySpace);
    EXPECT_EQ(player->record().playCount, playsBefore + 1) << "Space plays";
    press(keyCtrl | keyReturn);
    EXPECT_EQ(player->record().playCount, playsBefore + 2) << "Ctrl+Enter plays";

    press(ctrl('S'));
    EXPECT_TRUE(exists(path(std::string(newProjectName) + ".vlm"))) << "Ctrl+S saves";

    bool asked = false;
    // The script only notes the kind of dialog and marks it finished; no name is typed.
    win->scriptDialogs([&asked](modalDialog& dialog) {
        asked = dynamic_cast<askTextDialog*>(&dialog) != nullptr;
        dialog.finished = true;
    });
    press(ctrl('S') | keyShift);
    EXPECT_TRUE(asked) << "Ctrl+Shift+S asks for the new name";

    press(keyF1);
    EXPECT_EQ(opener.opened(), std::vector<std::string>{programFolder() + "/help.htm"})
        << "F1 shows the help";

    // The save above left nothing unsaved, so the flag is set by hand to make the question appear.
    // Its answer has to be scripted before the key is pressed.
    project().modified = true;
    win->scriptAnswer(boxAnswer::no);
    press(ctrl('N'));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Изменения не были сохранены, сохранить?"})
        << "Ctrl+N asks as Создать новый does";
    // This reads the new project, which also lets Ctrl+O and Ctrl+Q below go through without
    // another question.
    EXPECT_FALSE(project().modified);

    press(ctrl('O'));
    EXPECT_NE(dynamic_cast<screenProjectOpen*>(app.currentScreen()), nullptr) << "Ctrl+O opens the list";

    press(ctrl('Q'));
    EXPECT_EQ(app.project(), nullptr) << "Ctrl+Q ends the program";
    EXPECT_EQ(app.currentScreen(), nullptr);
}

TEST_F(desktopKeysTest, escapeClosesTheOpenPopUpAndCancelsTheOpenEdit) {
    tapRow(0, 200); // the track's menu
    ASSERT_NE(popup(), nullptr);
    press(keyEscape);
    EXPECT_EQ(popup(), nullptr);

    // The length is remembered so that the typed 2500 can be shown to be dropped: Escape must
    // leave both the value and the modified flag as they were.
    const int32_t before = generator().lengthMs;
    tapRow(lengthRow, valueX);
    win->injectText("2500");
    win->advanceTime(0);
    ASSERT_NE(app.currentEditOwner(), nullptr);
    press(keyEscape);
    EXPECT_EQ(app.currentEditOwner(), nullptr);
    EXPECT_EQ(win->focusedEditBox(), nullptr);
    EXPECT_EQ(generator().lengthMs, before);
    EXPECT_FALSE(project().modified);
}

TEST_F(desktopKeysTest, enterAndTabConfirmTheOpenEdit) {
    // Each key types its own value. With 2500 for both, the Tab pass would succeed even if Tab
    // confirmed nothing, because Enter had already set it.
    for (int key : {keyReturn, keyTab}) {
        tapRow(lengthRow, valueX);
        win->injectText(key == keyReturn ? "2500" : "1500");
        win->advanceTime(0);
        ASSERT_NE(app.currentEditOwner(), nullptr) << key;
        press(key);
        EXPECT_EQ(app.currentEditOwner(), nullptr) << key;
        EXPECT_EQ(generator().lengthMs, key == keyReturn ? 2500 : 1500) << key;
    }
}

TEST_F(desktopKeysTest, listKeysScrollTheEditor) {
    // Four more tracks with a generator each give the editor more lines than it can show; without
    // them topLine would have nowhere to go.
    reshape([this](soundProject& p) {
        for (int i = 0; i < 4; ++i) {
            p.tracks.push_back(newProgramTrack());
            p.tracks.back()->effects.push_back(createEffect(typeGenerate, 1000));
        }
    });
    press(keyDown);
    EXPECT_EQ(editor()->topLine, 1);
    press(keyEnd);
    // The last position is read and not spelled out, since it depends on how many lines fit. Page
    // Up then only has to land somewhere above it.
    const uint16_t last = editor()->topLine;
    EXPECT_GT(last, 1);
    press(keyPageUp);
    EXPECT_LT(editor()->topLine, last);
    press(keyHome);
    EXPECT_EQ(editor()->topLine, 0);
}

// ---- undo and redo

struct changeCase {
    const char* name;
    // Runs on a new project and must end with the editor shown, the project's bytes changed and
    // exactly one undo step recorded, however many events it injects.
    std::function<void()> change;
};

TEST_F(desktopKeysTest, everyKindOfChangeIsUndoneAndRedoneAsOneStep) {
    const std::vector<changeCase> cases = {
        {"an arrow's step", [this] { tapRow(frequencyRow, plusX); }},
        {"a held arrow's whole run",
         [this] {
             // One second of holding repeats the arrow's step many times; the release ends the
             // run, and the repeats must count as a single step.
             win->injectStylusDown(plusX, rowY(startRow));
             win->advanceTime(1000);
             win->injectStylusUp(plusX, rowY(startRow));
             win->advanceTime(0);
         }},
        {"a typed value",
         [this] {
             tapRow(lengthRow, valueX);
             win->injectText("2500");
             press(keyReturn);
         }},
        {"a new track",
         [this] {
             tapRow(0, 200);
             choosePopupCommand(commandAddTrack);
         }},
        {"a shape",
         [this] {
             tapRow(formRow, 300);
             choosePopupCommand(commandShapeSquare);
         }},
        {"a stroke in the form editor",
         [this] {
             // The stroke is made on another screen, and the tap on the check mark brings the
             // editor back. The four points of the stroke must still form one step.
             tapRow(formRow, 300);
             choosePopupCommand(commandFormEditor);
             win->injectStylusDown(100, 120);
             win->injectStylusMove(150, 100);
             win->injectStylusMove(300, 80);
             win->injectStylusMove(400, 170);
             win->injectStylusUp(400, 170);
             win->advanceTime(0);
             tap(452, 28); // the check mark
         }},
    };
    for (const auto& c : cases) {
        // A new project for each case starts with no steps behind it, so the count of 1 below
        // belongs to this change alone.
        win->chooseMenuCommand(commandNew);
        win->advanceTime(0);
        const std::vector<unsigned char> before = bytes();
        // The first line's text is kept as well, so the screen is checked to follow the undo and
        // not just the data under it.
        const std::string tracksBefore = editor()->lines.at(0)->text;
        c.change();
        ASSERT_NE(editor(), nullptr) << c.name;
        const std::vector<unsigned char> after = bytes();
        // Without this check a change that did nothing would pass, since undoing nothing also
        // gives the bytes from before.
        ASSERT_NE(after, before) << c.name << " changed nothing";
        EXPECT_EQ(app.history().undoSteps(), 1u) << c.name;

        // Stands in for a finished render of the changed project. Undo makes that sound out of
        // date, so its file must be gone afterwards.
        const std::string wav = pretendRendered();
        press(ctrl('Z'));
        ASSERT_NE(editor(), nullptr) << c.name;
        EXPECT_EQ(bytes(), before) << c.name;
        EXPECT_FALSE(project().modified) << c.name << ": back as it was made";
        EXPECT_FALSE(exists(wav)) << c.name << ": the sound rendered is no longer this project's";
        EXPECT_EQ(editor()->lines.at(0)->text, tracksBefore) << c.name;

        press(ctrl('Z') | keyShift);
        EXPECT_EQ(bytes(), after) << c.name << " redone with Ctrl+Shift+Z";
        // The second undo goes back to the earlier state so that Ctrl+Y has something to redo;
        // both redo keys are thus tried on the same step.
        press(ctrl('Z'));
        press(ctrl('Y'));
        EXPECT_EQ(bytes(), after) << c.name << " redone with Ctrl+Y";
        // The redo leaves the project modified, so the next pass's New command asks whether to
        // save. This answer is waiting for it.
        win->scriptAnswer(boxAnswer::no);
    }
}

TEST_F(desktopKeysTest, aPressWhoseReleaseNeverCameEndsItsStepWhenTheFocusGoes) {
    win->injectStylusDown(plusX, rowY(frequencyRow));
    win->advanceTime(0);
    // No stylus release is injected, so losing the focus is the only thing that can close the
    // step. Undo then takes 1001 back to 1000.
    win->injectFocusLoss();
    win->advanceTime(0);
    EXPECT_EQ(app.history().undoSteps(), 1u);
    press(ctrl('Z'));
    EXPECT_EQ(generator().frequencyHz, 1000);
}

TEST_F(desktopKeysTest, aNewChangeAfterAnUndoClearsTheRedo) {
    tapRow(frequencyRow, plusX);
    tapRow(frequencyRow, plusX);
    EXPECT_EQ(generator().frequencyHz, 1002);
    press(ctrl('Z'));
    EXPECT_EQ(generator().frequencyHz, 1001);
    // Going down from 1001 gives 1000, while the undone step would have led to 1002. A redo that
    // survived would show here as a value other than 1000.
    tapRow(frequencyRow, minusX);
    EXPECT_EQ(generator().frequencyHz, 1000);
    press(ctrl('Y'));
    EXPECT_EQ(generator().frequencyHz, 1000) << "nothing to redo after a new change";
    // Two steps remain, 1000 to 1001 and 1001 to 1000. Undoing them passes through 1001 and ends
    // at 1000 with an empty history.
    press(ctrl('Z'));
    press(ctrl('Z'));
    EXPECT_EQ(generator().frequencyHz, 1000);
    EXPECT_EQ(app.history().undoSteps(), 0u);
}

TEST_F(desktopKeysTest, anUndoneNewTrackIsNumberedAgainAsItWasThen) {
    tapRow(0, 200);
    choosePopupCommand(commandAddTrack);
    ASSERT_EQ(project().tracks.size(), 2u);
    // The number must come out the same the second time, so undo has to restore whatever the
    // numbering goes by, and not merely remove the track.
    const uint8_t number = project().tracks[1]->number;
    press(ctrl('Z'));
    ASSERT_EQ(project().tracks.size(), 1u);
    tapRow(0, 200);
    choosePopupCommand(commandAddTrack);
    ASSERT_EQ(project().tracks.size(), 2u);
    EXPECT_EQ(project().tracks[1]->number, number);
}

TEST_F(desktopKeysTest, aChangeOfTheOpenedProjectIsNoStepOfTheOneBefore) {
    tapRow(frequencyRow, plusX);
    // The first project is modified, so New asks to save it. Its one step must go with it: Ctrl+Z
    // afterwards leaves the fresh project's bytes and flag alone.
    win->scriptAnswer(boxAnswer::no);
    win->chooseMenuCommand(commandNew);
    win->advanceTime(0);
    const std::vector<unsigned char> fresh = bytes();
    press(ctrl('Z'));
    EXPECT_EQ(bytes(), fresh);
    EXPECT_FALSE(project().modified);
}

// ---- the wheel, the pointer, the menu key

TEST_F(desktopKeysTest, theWheelScrollsTheEditorButNotUnderAnOpenMenu) {
    reshape([this](soundProject& p) {
        for (int i = 0; i < 4; ++i) {
            p.tracks.push_back(newProgramTrack());
            p.tracks.back()->effects.push_back(createEffect(typeGenerate, 1000));
        }
    });
    // One notch moves three lines, so -1 goes from 0 to 3 and +1 goes back to 0. The same notch
    // under an open menu must neither scroll the editor nor close the menu.
    win->injectWheel(200, 200, -1);
    win->advanceTime(0);
    EXPECT_EQ(editor()->topLine, 3);
    win->injectWheel(200, 200, 1);
    win->advanceTime(0);
    EXPECT_EQ(editor()->topLine, 0);
    tapRow(0, 200);
    ASSERT_NE(popup(), nullptr);
    win->injectWheel(200, 200, -1);
    win->advanceTime(0);
    EXPECT_EQ(editor()->topLine, 0);
    EXPECT_NE(popup(), nullptr);
}

TEST_F(desktopKeysTest, thePointerLightsTheItemOfAnOpenMenu) {
    tapRow(0, 200);
    auto* menu = popupMenu();
    ASSERT_NE(menu, nullptr);
    const int paints = win->paintCount();
    // Aims 5 to the right of the menu's left edge and 3 below the top of its third row, which is
    // item 2 counted from 0.
    win->injectPointerMove(menu->x + 5, menu->y + 2 * row + 3);
    win->advanceTime(0);
    EXPECT_EQ(menu->hovered, 2);
    EXPECT_GT(win->paintCount(), paints) << "lit at once";
    EXPECT_TRUE(project().tracks.size() == 1u) << "nothing chosen";
}

TEST_F(desktopKeysTest, f10AndAltOpenTheMenuOfTheSoftKey) {
    for (int key : {keyF10, keyAlt}) {
        press(key);
        EXPECT_EQ(headlessOpenMenus(*win), 1) << key;
        // Each pass closes its menu again, so the second key is also tried with none open.
        press(keyEscape);
        EXPECT_EQ(headlessOpenMenus(*win), 0) << key;
    }
}

// ---- a later start's file

TEST_F(desktopKeysTest, aFileHandedOverOpensAsFromTheListWithItsSaveQuestion) {
    soundProject other;
    newProject(other, projects);
    other.name = "handed";
    // A second track, beside the distinct name, makes the handed project recognisable by its
    // contents once it is open.
    other.tracks.push_back(newTrack());
    ASSERT_TRUE(saveProject(other, projects));
    const std::string runtime = path("runtime");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // This stands for the program already running and must be the first to claim the name; the
    // later start below uses the same name and folder to find it.
    singleInstance first("velmo-test", runtime);
    ASSERT_FALSE(first.anotherIsRunning());
    app.watchInstance(&first);
    // The handed file is picked up when this timer fires, so the test has to advance the clock by
    // the full 300 before the project changes.
    win->setTimer(instanceTimer, 300);

    project().modified = true;
    win->scriptAnswer(boxAnswer::no);
    EXPECT_TRUE(startLaterWhileRunning(*win, "velmo-test", runtime, path("handed.vlm")));
    win->advanceTime(300);
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "handed");
    EXPECT_EQ(project().tracks.size(), 2u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Изменения не были сохранены, сохранить?"});
    EXPECT_EQ(win->title(), "handed — Velmo Sound Tool");
    // The program holds a plain pointer to first, which is destroyed at the end of this test,
    // before the fixture's program is. The pointer has to be cleared by then.
    app.watchInstance(nullptr);
}

TEST_F(desktopKeysTest, onTheAnalyserTheProjectsShortcutsAreItsOwnKeys) {
    win->chooseMenuCommand(commandSpectrum);
    win->advanceTime(0);
    ASSERT_NE(dynamic_cast<screenSpectrum*>(app.currentScreen()), nullptr);
    // Counted only after the analyser is open. Space must still play once there, while Ctrl+S must
    // leave no project file behind.
    const int playsBefore = player->record().playCount;
    press(keySpace);
    press(ctrl('S'));
    EXPECT_EQ(player->record().playCount, playsBefore + 1) << "Space plays as PLAY does there";
    EXPECT_FALSE(exists(path(std::string(newProjectName) + ".vlm")));
    press(ctrl('Q'));
    EXPECT_NE(editor(), nullptr) << "Ctrl+Q leaves the analyser as its Выход does";
}

// ---- the title

TEST_F(desktopKeysTest, theTitleNamesTheProjectAndMarksUnsavedChanges) {
    EXPECT_EQ(app.title(), "Новый звук — Velmo Sound Tool");
    tapRow(frequencyRow, plusX);
    EXPECT_EQ(app.title(), "Новый звук* — Velmo Sound Tool");
    press(ctrl('S'));
    EXPECT_EQ(app.title(), "Новый звук — Velmo Sound Tool");
    EXPECT_EQ(win->title(), app.title()) << "the window shows it";
    // The save just before cleared the mark, so the list opens without a question that would need
    // an answer.
    press(ctrl('O'));
    EXPECT_EQ(app.title(), "Velmo Sound Tool") << "no project while the list is shown";
    EXPECT_EQ(win->title(), "Velmo Sound Tool");
}

TEST_F(desktopKeysTest, undoingBackToTheSavedStateLeavesNothingToSave) {
    // The save is made at 1001 and two more steps lead to 1003. Undo passes 1002, still modified,
    // reaches 1001, clean, and then 1000, modified again. The flag thus follows the distance from
    // the saved state, not whether undo steps remain.
    tapRow(frequencyRow, plusX);
    press(ctrl('S'));
    ASSERT_FALSE(project().modified);
    tapRow(frequencyRow, plusX);
    tapRow(frequencyRow, plusX);
    ASSERT_EQ(app.title(), "Новый звук* — Velmo Sound Tool");

    press(ctrl('Z'));
    EXPECT_TRUE(project().modified) << "one step short of the saved state";
    press(ctrl('Z'));
    EXPECT_EQ(generator().frequencyHz, 1001);
    EXPECT_FALSE(project().modified);
    EXPECT_EQ(win->title(), "Новый звук — Velmo Sound Tool");
    // Past the saved state and redone back to it.
    press(ctrl('Z'));
    EXPECT_EQ(generator().frequencyHz, 1000);
    EXPECT_TRUE(project().modified);
    EXPECT_EQ(win->title(), "Новый звук* — Velmo Sound Tool");
    press(ctrl('Y'));
    EXPECT_FALSE(project().modified);
    EXPECT_EQ(win->title(), "Новый звук — Velmo Sound Tool");

    // No answer is scripted, because none should be needed; the number of boxes is compared before
    // and after to show that.
    const size_t boxesBefore = win->shownBoxes().size();
    win->chooseMenuCommand(commandNew);
    win->advanceTime(0);
    EXPECT_EQ(win->shownBoxes().size(), boxesBefore) << "no save question";
}

} // namespace

// The program's frame as the user meets it on the window: held taps repeating on the editor, the
// swallowed first move, the soft keys and menu commands (PLAY, save, save as, new, sample rates,
// skins, exit, help, About), the radio marks, the guard that keeps a running rendering's project
// intact, the text dialog, and the hosts through which the engine reaches the window.

#include "../editor/editorTestSupport.h"
#include "laterStart.h"

#include "base/utf8.h"
#include "browsers/fileLine.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "engine/wavFile.h"
#include "shell/aboutDialog.h"
#include "shell/guiHosts.h"
#include "shell/singleInstance.h"
#include "ui/askText.h"
#include "ui/skin.h"

#include <SDL.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

using namespace editorTesting;

namespace {

// Runs a whole application against a headless window, a recording sound player and a recording
// opener. A test queues stylus, key and text input or chooses a menu command, lets the window's
// clock advance so that the queue is dispatched, and then compares the project, the settings, the
// message boxes, the files in the test folder and the player's record with what is expected. Boxes
// and dialogs are modal, so their answers and scripts have to be set before the command that
// raises them. Boxes and plays add up over a test, which is why loops compare counts taken before
// and after a step. One group of tests opens a real SDL window instead.
constexpr int32_t generatorRow = 1, frequencyRow = 2, startRow = 5, lengthRow = 6;
constexpr int32_t menuX = 200; // where a tap on an effect line opens its menu

// The right soft key ("МЕНЮ") in client coordinates: below the client area.
constexpr int32_t rightKeyX = 360, rightKeyY = clientHeight + 26;

// Adds to appTest what several tests here share: starting the same application object again,
// handing a file over from a later start, finding a line in the project browser, answering
// "Сохранить как..." and queueing input that is meant to arrive in the middle of a command.
class applicationTest : public appTest {
protected:
    // Overwrites the first line's text, which a newly built editor sets for itself ("Дорожка 001"
    // for a new project). A later look at that line through rebuilt() thus tells a new editor from
    // the old one without comparing addresses, which could be reused.
    void markEditor() { editor()->lines.at(0)->text = "old editor"; }
    // False as well when no editor is shown, so a true result means both that an editor is there
    // and that it was built after markEditor().
    bool rebuilt() const { return editor() && editor()->lines.at(0)->text != "old editor"; }

    std::string projectFile(const std::string& name) const { return path(name + ".vlm"); }
    // Counts the direct entries of the folder, subfolders included, without going into them.
    // Comparing the count before and after an action shows that no file of whatever name was left
    // behind.
    size_t filesInFolder() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
            ++n;
        return n;
    }

    // Starts the program again with another command line.
    void restart(const std::string& commandLine) {
        // The running program is finished before the same object starts again. Window, player and
        // opener stay the same ones, so their records go on growing over restarts and a test has
        // to compare with counts taken after the restart.
        app.finish();
        app.start(*win, commandLine, *player, opener);
        // Advancing by 0 ms dispatches what is already queued without moving the clock.
        win->advanceTime(0);
    }

    // A later start hands file over to this program, which takes it at its next instance timer.
    void handOverFromLaterStart(const std::string& file) {
        const std::string runtime = path("runtime");
        std::filesystem::create_directories(runtime);
        // Replaces the permissions that the process's umask gave the folder: owner_all is 0700, so
        // nobody but the owner has access, whatever the umask was.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        singleInstance first("velmo-handed-over", runtime);
        // A failed ASSERT leaves just this helper, not the calling test. It stands before
        // watchInstance(), so the application is not left holding a pointer to the local instance
        // when the check fails.
        ASSERT_FALSE(first.anotherIsRunning());
        app.watchInstance(&first);
        // The period equals the 300 ms advanced below, so the timer falls due once after the later
        // start has left its file name, and the application takes the file on that tick.
        win->setTimer(instanceTimer, 300);
        EXPECT_TRUE(startLaterWhileRunning(*win, "velmo-handed-over", runtime, file));
        win->advanceTime(300);
        // The instance is a local of this helper; the application has to let go of the pointer
        // before it is destroyed at the closing brace.
        app.watchInstance(nullptr);
    }

    // The y of the shown project browser's line of the folder's file of that name (below the
    // recent projects, which may name it too); -1 when there is none.
    int32_t browserRowOf(const std::string& fileName) {
        // The cast gives null for a screen that is no scrolling list, and for no screen at all;
        // both end in -1.
        auto* browser = dynamic_cast<screenWithLinesAndScrolling*>(app.currentScreen());
        if (!browser)
            return -1;
        // The loop runs on after a match, so the last one wins. As the recent projects come first
        // in the list, that is the line of the folder itself.
        int32_t found = -1;
        for (size_t i = 0; i < browser->lines.size(); ++i)
            if (auto* line = dynamic_cast<fileLine*>(browser->lines[i].get());
                line && line->fileName == fileName)
                found = int32_t(i);
        // Turns the line's index into the middle of its row in client pixels: index 3 with rows 40
        // high gives 3 * 40 + 20 = 140. The scroll position is not taken into account, so the list
        // must still stand at its top.
        return found < 0 ? -1 : found * browser->rowHeight + browser->rowHeight / 2;
    }

    // A "Сохранить как..." that answers the dialog with what the script does.
    void saveAs(const std::function<void(askTextDialog&)>& script) {
        // The script is kept by the window and runs when the dialog opens, so it is captured by
        // value. It has to be set before the command, which does not return until the dialog has
        // ended.
        win->scriptDialogs([script](modalDialog& dialog) {
            auto* ask = dynamic_cast<askTextDialog*>(&dialog);
            ASSERT_NE(ask, nullptr);
            script(*ask);
        });
        // By the time this returns the answer has been acted on, so callers check the name, the
        // files and the boxes straight away.
        win->chooseMenuCommand(commandSaveAs);
    }

    // Opens the soft-key menu and chooses its item below the highlight moved down steps times,
    // all queued as the user's input for later dispatch.
    void queueMenuChoice(int steps) {
        // Nothing is dispatched here. A following app.command(commandPlay) pumps the queue while
        // it renders, and so these events reach the program in the middle of the work. With steps
        // = 5 the queue holds a press, a release, five downs and a Return.
        win->injectStylusDown(rightKeyX, rightKeyY);
        win->injectStylusUp(rightKeyX, rightKeyY);
        for (int i = 0; i < steps; ++i)
            win->injectKey(keyDown);
        win->injectKey(keyReturn);
    }
    void queueTap(int32_t x, int32_t y) {
        // Queues without dispatching, unlike the taps that tests send through tapRow(). A press
        // and its release belong together: a press left alone would start the repetition on the
        // editor.
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
    }

    // Another project's file of three tracks under the name, as its bytes.
    std::vector<unsigned char> writeOtherProject(const std::string& name) {
        // newProject() brings one track and the loop adds numbers 2 and 3. The three tracks tell
        // this file from one written by the program's own new project, which has a single track,
        // and the returned bytes let a test show that the file was left exactly as it was.
        soundProject other;
        newProject(other, projects);
        other.name = name;
        for (uint8_t number : {2, 3}) {
            other.tracks.push_back(newTrack());
            other.tracks.back()->number = number;
            other.tracks.back()->effects.push_back(createEffect(typeGenerate, 500));
        }
        // EXPECT rather than ASSERT, because an ASSERT can stand only in a function returning
        // void.
        EXPECT_TRUE(saveProject(other, projects));
        return readFile(projectFile(name));
    }
    // The window closed: a live one for what the test does next.
    void reopenWindow() {
        // Assigning the owner destroys the closed window, so the raw pointer win is out of date
        // until the next line renews it. Tests that close the window in one round call this before
        // the next round's restart(), which needs a live window.
        windowOwner = window::createHeadless(windowConfig{}, app);
        win = static_cast<headlessWindow*>(windowOwner.get());
        app.start(*win, "", *player, opener);
        win->advanceTime(0);
    }

    // A file written anew over the old one is another file.
    static std::uintmax_t inodeOf(const std::string& file) {
        // The inode number stands for the identity of the file: writing into the same file keeps
        // it, a file newly created under the name gets another. The file has to exist, which the
        // caller checks first.
        struct stat s {};
        stat(file.c_str(), &s);
        return s.st_ino;
    }
};

// ---- tap repetition and moves

TEST_F(applicationTest, aHeldTapOnTheEditorRepeatsAt300MsThenEvery100) {
    struct moment {
        uint32_t at;
        int32_t taps; // the start time counts the taps: one millisecond each
        int32_t repeatCount;
        int32_t interval;
    };
    // The press itself is the first tap and the first repeat comes at 300 ms, when the interval
    // drops to 100. The repeat count lags behind: it is still 0 after the first repeat and 1 after
    // the second, so at 500 ms four taps have been made and the count is 2.
    const std::vector<moment> expected = {
        {0, 1, 0, 300},   {299, 1, 0, 300}, {300, 2, 0, 100},
        {399, 2, 0, 100}, {400, 3, 1, 100}, {500, 4, 2, 100},
    };
    win->injectStylusDown(plusX, rowY(startRow));
    uint32_t now = 0;
    for (const auto& m : expected) {
        // advanceTime() takes a span, not a point in time, hence the difference: 0, 299, 1, 99, 1
        // and 100 ms. The first call, with 0, just dispatches the press.
        win->advanceTime(m.at - now);
        now = m.at;
        EXPECT_EQ(generator().startMs, m.taps) << m.at << " ms";
        EXPECT_EQ(app.tapRepeatCount(), m.repeatCount) << m.at << " ms";
        EXPECT_EQ(app.tapRepeatInterval(), m.interval) << m.at << " ms";
    }
    win->injectStylusUp(plusX, rowY(startRow));
    // A second after the release would hold many more repeats; the value stays at the four taps
    // made by 500 ms, and the repetition's count and interval are both back at 0.
    win->advanceTime(1000);
    EXPECT_EQ(generator().startMs, 4);
    EXPECT_EQ(app.tapRepeatCount(), 0);
    EXPECT_EQ(app.tapRepeatInterval(), 0);
}

TEST_F(applicationTest, aHeldTapThatOpensAMenuDoesNotChooseFromIt) {
    // Held on the lower half of the effect line, the repeats would land on the menu's first item,
    // "Удалить", which the menu placed under the stylus.
    const int32_t y = generatorRow * row + row - 3;
    // The y above lies three pixels over the lower edge of the effect line, so the menu that opens
    // there has its first item under the resting stylus.
    win->injectStylusDown(menuX, y);
    // Long enough for four repeats, at 300, 400, 500 and 600 ms, had the opened menu not ended the
    // repetition. An interval of 0 below shows that it was ended and not merely without effect.
    win->advanceTime(600);
    EXPECT_NE(popupMenu(), nullptr);
    ASSERT_EQ(track(0).effects.size(), 1u);
    EXPECT_EQ(app.tapRepeatInterval(), 0);
    EXPECT_FALSE(project().modified);
    win->injectStylusUp(menuX, y);
    win->advanceTime(0);
}

// Holds the stylus down on the open menu's item for two seconds.
struct heldChoiceCase {
    const char* name;
    int32_t lineRow; // the line whose menu opens
    int32_t menuItem;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const heldChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture with the parameter, so every case starts with a program of its own and one
// choice cannot affect the next.
class heldChoiceTest : public applicationTest, public ::testing::WithParamInterface<heldChoiceCase> {};

TEST_P(heldChoiceTest, aHeldChoiceActsOnceAndStepsNothingBeneath) {
    // A second generator, so that the first one can move down.
    reshape([this](soundProject& p) { p.tracks[0]->effects.push_back(createEffect(typeGenerate, 1000)); });
    // Opened far right, so that the item lies over the value buttons of the lines beneath.
    tapRow(GetParam().lineRow, plusX);
    // The pointer is good until an item is chosen, since the menu goes away then. The tap's
    // position is therefore worked out from it before the press.
    menuWindow* menu = popupMenu();
    ASSERT_NE(menu, nullptr);
    // The numbers of both generators, wherever the choice puts them.
    auto numbers = [this] {
        // Keyed by the effect's address, not by its place in the track, so a choice that moves an
        // effect leaves the map equal while a stepped value makes it differ. This relies on a move
        // keeping the effect object itself.
        std::map<const soundEffect*, std::array<int64_t, 3>> values;
        for (auto& effect : track(0).effects) {
            // A cast to a reference throws for an effect that is no generator; both effects of the
            // track are generators here.
            auto& g = dynamic_cast<const effectGenerate&>(*effect);
            values[effect.get()] = {g.startMs, g.lengthMs, g.frequencyHz};
        }
        return values;
    };
    const auto before = numbers();
    // The value buttons lie at plusX, where a repeat would do harm, so the tap is made there if
    // the menu reaches that far, and otherwise two pixels inside its right edge. The y is the
    // middle of the item: item 3 is 3 rows and a half below the menu's top.
    const int32_t x = std::min(plusX, menu->x + menu->width - 2),
                  y = menu->y + GetParam().menuItem * row + row / 2;
    win->injectStylusDown(x, y);
    // Two seconds would give 18 repeats, at 300 ms and then at every 100 up to 2000. As the menu
    // closes at the first choice, they would land on the editor's lines beneath.
    win->advanceTime(2000);
    win->injectStylusUp(x, y);
    win->advanceTime(0);

    EXPECT_EQ(app.tapRepeatInterval(), 0);
    EXPECT_EQ(numbers(), before) << "a value beneath the stylus was stepped";
}

// The moved effect is the first of two, so one choice can be carried out and the other, moving up,
// has nowhere to go; the values have to stay in both. The last argument takes the test's name from
// the case, which must hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(choices, heldChoiceTest,
                         ::testing::Values(heldChoiceCase{"squareWaveOnTheFormLine", 4, 1},
                                           heldChoiceCase{"moveDownOnTheEffectLine", generatorRow, 3},
                                           heldChoiceCase{"moveUpOnTheEffectLine", generatorRow, 2},
                                           heldChoiceCase{"disableOnTheEffectLine", generatorRow, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses a generator and a noise effect so that the order can be read from the type codes. The press
// on "Сместить вниз" is held for two seconds, and afterwards the two have changed places once.
TEST_F(applicationTest, aHeldTapMovesAnEffectDownOnlyOnce) {
    reshape([this](soundProject& p) { p.tracks[0]->effects.push_back(createEffect(typeNoise, 1000)); });
    tapRow(generatorRow, menuX);
    menuWindow* menu = popupMenu();
    ASSERT_NE(menu, nullptr);
    const int32_t x = menu->x + 5, y = menu->y + 3 * row + row / 2; // "Сместить вниз"
    win->injectStylusDown(x, y);
    win->advanceTime(2000);
    win->injectStylusUp(x, y);
    win->advanceTime(0);
    EXPECT_EQ(track(0).effects[0]->typeCode, typeNoise);
    EXPECT_EQ(track(0).effects[1]->typeCode, typeGenerate);
}

TEST_F(applicationTest, theFoldBoxTogglesOncePerPress) {
    // Counted as on a value button, a hold of 350 ms would be a press and one repeat, that is two
    // toggles that cancel out. The track would then look untouched, which the comparison with its
    // state before the press catches.
    for (uint32_t held : {0u, 350u, 1000u, 1050u}) {
        const bool before = track(0).expanded;
        win->injectStylusDown(10, rowY(0));
        win->advanceTime(held);
        win->injectStylusUp(10, rowY(0));
        win->advanceTime(0);
        EXPECT_NE(track(0).expanded, before) << held << " ms";
    }
}

TEST_F(applicationTest, losingTheFocusStopsTheRepetition) {
    win->injectStylusDown(plusX, rowY(startRow));
    // By 450 ms there have been three taps: the press, then the repeats at 300 and 400 ms.
    win->advanceTime(450);
    ASSERT_EQ(generator().startMs, 3);
    // No release is injected: the loss of the focus alone has to end the repetition, since the
    // release may then go to another window.
    win->injectFocusLoss();
    win->advanceTime(1000);
    EXPECT_EQ(generator().startMs, 3);
    EXPECT_EQ(app.tapRepeatCount(), 0);
    EXPECT_EQ(app.tapRepeatInterval(), 0);
}

TEST_F(applicationTest, onAnotherScreenAHeldTapTapsOnce) {
    // The recording screen is no editor. On the editor a hold of a second would give nine taps,
    // the press and eight repeats; here there is one.
    recordingScreen& other = showRecordingScreen();
    win->injectStylusDown(100, 200);
    win->advanceTime(1000);
    win->injectStylusUp(100, 200);
    win->advanceTime(0);
    ASSERT_EQ(other.taps.size(), 1u);
    EXPECT_EQ(other.taps[0].x, 100);
    EXPECT_EQ(other.taps[0].y, 200);
}

TEST_F(applicationTest, theFirstMoveAfterAStylusDownIsSwallowed) {
    recordingScreen& other = showRecordingScreen();
    win->injectStylusDown(10, 10);
    // Each move has its own coordinate, so the recorded values tell which moves got through. Of
    // 20, 30, 40 the first is dropped; after the next press 60 is dropped and 70 arrives. That
    // leaves 30, 40 and 70, and shows that the swallowing starts afresh with each press.
    for (int32_t v : {20, 30, 40})
        win->injectStylusMove(v, v);
    win->injectStylusUp(40, 40);
    win->injectStylusDown(50, 50);
    win->injectStylusMove(60, 60);
    win->injectStylusMove(70, 70);
    win->injectStylusUp(70, 70);
    win->advanceTime(0);
    ASSERT_EQ(other.moves.size(), 3u);
    EXPECT_EQ(other.moves[0].x, 30);
    EXPECT_EQ(other.moves[1].x, 40);
    EXPECT_EQ(other.moves[2].x, 70);
    // The last tap's position follows the moves that were let through, which is what makes the
    // repetition follow the stylus.
    EXPECT_EQ(app.lastTap().x, 70);
}

TEST_F(applicationTest, theRepetitionFollowsTheStylusFromItsSecondMove) {
    win->injectStylusDown(plusX, rowY(startRow));
    win->injectStylusMove(plusX, rowY(lengthRow)); // swallowed: the repeat stays on "Начало"
    // The press has made "Начало" 1 and this first repeat makes it 2. The length is still the 3000
    // ms of a new project, because the swallowed move did not shift the place of the repeat.
    win->advanceTime(300);
    EXPECT_EQ(generator().startMs, 2);
    EXPECT_EQ(generator().lengthMs, 3000);
    // The second move counts. The interval is 100 ms by now, so the next repeat, at 400 ms, lands
    // on the length line and turns 3000 into 3001 while the start stays at 2.
    win->injectStylusMove(plusX, rowY(lengthRow));
    win->advanceTime(100);
    EXPECT_EQ(generator().startMs, 2);
    EXPECT_EQ(generator().lengthMs, 3001);
    win->injectStylusUp(plusX, rowY(lengthRow));
    win->advanceTime(0);
}

TEST_F(applicationTest, whileARenderingRunsInputAndCommandsAreIgnored) {
    recordingScreen& other = showRecordingScreen();
    // An index of 0 or more in the rendering context is what the program takes for a running
    // rendering; -1 means none. Setting it by hand gives the state without any sound being
    // calculated.
    app.renderingContext().renderTrackIndex = 0;
    queueTap(10, 10); // no progress window is open
    win->injectStylusDown(20, 20);
    win->injectStylusMove(30, 30);
    win->injectStylusMove(40, 40);
    win->injectStylusUp(40, 40);
    win->injectKey(keyUp);
    // Dispatches everything queued above while the index still says that a rendering runs. The 500
    // ms also cover the time at which a hold would begin to repeat.
    win->advanceTime(500);
    app.command(commandNew);
    app.command(commandRate44100);
    app.command(commandSkinStandart);
    // The answer to a request to close is no for now, yet the request is remembered, as
    // exitAsked() shows further down.
    EXPECT_FALSE(app.closeRequested());
    // Back to idle before the checks, so that the key injected below can prove that input passes
    // again and the earlier silence came from the index.
    app.renderingContext().renderTrackIndex = -1;
    // A command let through would have put a new editor in its place.
    ASSERT_EQ(app.currentScreen(), &other);
    EXPECT_TRUE(other.taps.empty());
    EXPECT_TRUE(other.moves.empty());
    EXPECT_TRUE(other.keys.empty());
    win->injectKey(keyUp);
    win->advanceTime(0);
    EXPECT_EQ(other.keys, std::vector<int>{keyUp}) << "outside a rendering keys reach the screen";
    EXPECT_EQ(app.settings().sampleRate, 22050u);
    EXPECT_EQ(app.settings().skin, 1u);
    EXPECT_TRUE(app.exitAsked()) << "a close asked for during a rendering waits for its end";
    EXPECT_TRUE(boxes().empty());
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().tracks.size(), 1u);
}

TEST_F(applicationTest, aRepeatTickDuringARenderingTapsNothing) {
    win->injectStylusDown(plusX, rowY(startRow));
    // Dispatches the press before the rendering is pretended, so the first tap counts and the
    // repetition is under way.
    win->advanceTime(0);
    ASSERT_EQ(generator().startMs, 1);
    app.renderingContext().renderTrackIndex = 0;
    // Four repeats fall due in these 600 ms. The clock of the repetition runs, but no tick may
    // step a value of the project being rendered.
    win->advanceTime(600);
    app.renderingContext().renderTrackIndex = -1;
    EXPECT_EQ(generator().startMs, 1);
    win->injectStylusUp(plusX, rowY(startRow));
    win->advanceTime(0);
}

// ---- PLAY

TEST_F(applicationTest, playRendersTheProjectIntoItsWavFileAndPlaysIt) {
    // The player's count is taken first because what matters is the difference that each PLAY
    // makes.
    const int playsBefore = player->record().playCount;
    win->pressLeftSoftKey();
    const std::string wav = path("Новый звук.wav");
    uint32_t rate = 0, durationMs = 0;
    // probe() reads rate and duration from the written file: a new project at the default rate
    // gives 22050 Hz and the generator's 3000 ms.
    ASSERT_TRUE(wavFile::probe(wav, rate, durationMs));
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(durationMs, 3000u);
    EXPECT_EQ(player->record().lastPath, wav);
    EXPECT_FALSE(player->record().lastLoop);
    EXPECT_EQ(player->record().playCount, playsBefore + 1);
    EXPECT_FALSE(project().wavStale);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(popup(), nullptr) << "the progress window closes";

    // Unchanged, the project plays its file at once: the very file, not one written anew.
    const std::uintmax_t inode = inodeOf(wav);
    win->pressLeftSoftKey();
    EXPECT_EQ(inodeOf(wav), inode);
    EXPECT_EQ(player->record().playCount, playsBefore + 2);
}

TEST_F(applicationTest, playLoopsAnEndlessRepeatAndASecondPlayStopsIt) {
    reshape([](soundProject& p) {
        p.tracks[0]->effects[0]->lengthMs = 200;
        // A count of 0 makes the repeat endless, so the rendered piece is played in a loop. The
        // generator is cut to 200 ms to keep the piece short.
        auto repeat = std::make_unique<effectRepeat>(100);
        repeat->count = 0;
        p.tracks[0]->effects.push_back(std::move(repeat));
    });
    win->pressLeftSoftKey();
    EXPECT_TRUE(player->record().lastLoop);
    EXPECT_TRUE(player->record().isPlaying);
    const int stopsBefore = player->record().stopCount;
    // The same key acts as a stop while the loop plays: the stop count rises by one and the player
    // is silent afterwards.
    win->pressLeftSoftKey();
    EXPECT_EQ(player->record().stopCount, stopsBefore + 1);
    EXPECT_FALSE(player->record().isPlaying);
}

TEST_F(applicationTest, aFailedRenderingEndsWithTheGeneralMessage) {
    // An amplifier as the first effect has no sound to work on, so the rendering fails in the
    // track itself.
    reshape([](soundProject& p) { p.tracks[0]->effects[0] = createEffect(typeAmplify, 1000); });
    const int playsBefore = player->record().playCount;
    win->pressLeftSoftKey();
    // Two boxes come in this order: the cause, told by the rendering, and then the general message
    // of the command. No WAV file is left and the index returns to -1; were it to stay at 0, the
    // program would go on ignoring input.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "Первым эффектом должен быть генератор, звукозапись, wav файл или шум!");
    EXPECT_EQ(boxes()[1].text, "Ошибка при расчете звука!");
    EXPECT_EQ(boxes()[1].icon, boxIcon::error);
    EXPECT_EQ(boxes()[1].caption, "Velmo Sound Tool");
    EXPECT_EQ(player->record().playCount, playsBefore);
    EXPECT_FALSE(exists(path("Новый звук.wav")));
    EXPECT_EQ(app.renderingContext().renderTrackIndex, -1);
}

TEST_F(applicationTest, playCommitsAnOpenEditFirst) {
    tapRow(frequencyRow, valueX);
    // The typed text is not confirmed by a key and no time is advanced for it. PLAY itself has to
    // take it from the edit box into the project before the sound is calculated.
    win->injectText("500");
    win->pressLeftSoftKey();
    EXPECT_EQ(generator().frequencyHz, 500);
    EXPECT_EQ(app.currentEditOwner(), nullptr);
    EXPECT_EQ(win->focusedEditBox(), nullptr);
    EXPECT_TRUE(exists(path("Новый звук.wav")));
}

TEST_F(applicationTest, playWithAnOpenMenuClosesTheMenuForTheProgressWindow) {
    // Every menu holds the shared menu font; a menu left unreferenced keeps holding it.
    const std::shared_ptr<font> menuFont = createFont({"Tahoma", 28, 700, fontEdges::smooth});
    // Equal requests share one font object, so the use count tells how many holders there are. It
    // serves as a detector for a menu that was dropped from the screen without being destroyed.
    const long holdersBefore = menuFont.use_count();
    tapRow(0, menuX);
    ASSERT_NE(popupMenu(), nullptr);
    // Makes sure that an open menu really adds one holder; without that, the equal counts at the
    // end would prove nothing.
    ASSERT_EQ(menuFont.use_count(), holdersBefore + 1);
    win->pressLeftSoftKey();
    EXPECT_TRUE(exists(path("Новый звук.wav")));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(menuFont.use_count(), holdersBefore) << "the menu was not deleted";
    EXPECT_TRUE(boxes().empty());
}

// ---- the rendering guard

TEST_F(applicationTest, aTapDuringTheRenderingCancelsItAndLaterInputChangesNothing) {
    markEditor();
    // The address is kept to show that the very same project is still open. A new project would
    // look much alike, with one track and one generator.
    soundProject* const rendered = app.project();
    const int playsBefore = player->record().playCount;
    // Queued now, dispatched while the progress text is shown: the menu's "Создать новый", a tap
    // (closing the progress window), then what would delete the generator through its menu.
    queueMenuChoice(5);
    queueTap(menuX, rowY(generatorRow));
    queueTap(menuX, rowY(generatorRow));
    queueTap(menuX + 5, rowY(generatorRow) + row);
    win->injectKey(keyDown);
    // Rendering starts here and pumps the queue as it shows its progress, so all the events above
    // are dispatched inside this call.
    app.command(commandPlay);

    EXPECT_EQ(app.project(), rendered);
    ASSERT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(track(0).effects.size(), 1u);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(popup(), nullptr);
    // Exactly one message: the cancelling is reported, and none of the later events raised a
    // question of its own. Neither a WAV file nor a play follows a cancelled rendering.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Расчет звука отменен."});
    EXPECT_EQ(player->record().playCount, playsBefore);
    EXPECT_FALSE(exists(path("Новый звук.wav")));
    EXPECT_EQ(app.renderingContext().renderTrackIndex, -1);

    // Still working afterwards.
    win->pressLeftSoftKey();
    // The second PLAY shows that the cancelled one left nothing behind that would block the next.
    EXPECT_TRUE(exists(path("Новый звук.wav")));
    EXPECT_EQ(player->record().playCount, playsBefore + 1);
}

TEST_F(applicationTest, aCommandChosenDuringTheRenderingIsRefused) {
    // Gives "Создать новый" something to destroy: if it were carried out, there would be a save
    // question and the start would go back to 0.
    generator().startMs = 5;
    project().modified = true;
    soundProject* const rendered = app.project();
    queueMenuChoice(5); // "Создать новый"
    // No tap on the progress window is queued this time, so the rendering is not cancelled and
    // reaches its end with the WAV file written.
    app.command(commandPlay);
    win->advanceTime(0); // nothing of it is left for later
    EXPECT_EQ(app.project(), rendered);
    EXPECT_EQ(generator().startMs, 5);
    EXPECT_TRUE(boxes().empty()) << "no save question";
    EXPECT_TRUE(exists(path("Новый звук.wav")));
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

TEST_F(applicationTest, anExitChosenDuringTheRenderingClosesAfterIt) {
    const int playsBefore = player->record().playCount;
    // One step down is "Выход", while five reach "Создать новый". Leaving is put off where the
    // other command is refused.
    queueMenuChoice(1); // "Выход"
    app.command(commandPlay);
    // The order is rendering, playing, closing: the file exists and has been played, the closed
    // window has taken the project with it, and the remembered request is cleared once it has been
    // carried out.
    EXPECT_EQ(app.project(), nullptr) << "the window closed";
    EXPECT_FALSE(app.exitAsked());
    EXPECT_TRUE(exists(path("Новый звук.wav")));
    EXPECT_EQ(player->record().playCount, playsBefore + 1);
}

TEST_F(applicationTest, theProgressWindowCountsAsOpenOnlyWhileItIsThePopup) {
    // A menu needs an owner to report to. Nothing is chosen from this one, so the report is left
    // empty.
    struct recordingOwner : menuOwner {
        void menuCommandChosen(int) override {}
    } owner;
    // This host is what the engine uses to show its progress; here it is called directly, with no
    // rendering behind it.
    screenRenderHost host(app);
    screen& shown = *app.currentScreen();
    host.openProgress();
    auto* progress = dynamic_cast<progressWindow*>(popup());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(&progress->on, &shown);
    EXPECT_TRUE(host.popupOpen());
    host.setProgressText("Выполняется расчет звука...");
    EXPECT_EQ(progress->text, "Выполняется расчет звука...");
    // Tapping a pop-up closes it. The host then reports no open progress window, which is the sign
    // for the rendering to stop.
    shown.tapPopup(10, 10); // the user's tap closed it
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(host.popupOpen());
    auto menuOwned = std::make_unique<menuWindow>(
        shown, menu{{menuItem::entry("Один", 1), menuItem::entry("Два", 2)}}, 10, 10, &owner);
    // The raw pointer is taken before the screen becomes the owner of the menu, and is used just
    // to compare identity afterwards.
    menuWindow* menu = menuOwned.get();
    shown.openPopup(std::move(menuOwned));
    EXPECT_FALSE(host.popupOpen()) << "a menu does not resume a cancelled rendering";
    host.closeProgress();
    EXPECT_EQ(popup(), menu) << "closing the progress leaves another pop-up alone";
    // Opening the progress window puts it in the menu's place, so the menu pointer must not be
    // used from here on.
    host.openProgress();
    EXPECT_NE(dynamic_cast<progressWindow*>(popup()), nullptr);
    host.closeProgress();
    EXPECT_EQ(popup(), nullptr);
}

// ---- save, save as, new

TEST_F(applicationTest, saveWritesTheProjectFile) {
    project().modified = true;
    win->chooseMenuCommand(commandSave);
    uint32_t tracks = 0, effects = 0;
    // Reads the counts of tracks and effects from the file itself, so the check does not depend on
    // what is held in memory.
    ASSERT_TRUE(probeProjectFile(projectFile("Новый звук"), tracks, effects));
    EXPECT_EQ(tracks, 1u);
    EXPECT_EQ(effects, 1u);
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(applicationTest, aFailedSaveSaysSo) {
    // Points the project folder to one that does not exist; the save then fails when it comes to
    // the file. The setting ends in a slash, because a file name is put straight behind it.
    changeSettings([&](settingsRecord& s) { s.prjPath = path("missing") + "/"; });
    project().modified = true;
    win->chooseMenuCommand(commandSave);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Ошибка при сохранении файла!");
    EXPECT_EQ(boxes()[0].icon, boxIcon::error);
    // A save that failed must leave the mark, or a later exit would drop the changes without a
    // question.
    EXPECT_TRUE(project().modified);
}

TEST_F(applicationTest, saveAsAsksForTheNewNameAndSavesASecondFile) {
    // Puts the project under its first name into the folder, so that afterwards both files can be
    // seen: saving under a new name does not rename the old one.
    win->chooseMenuCommand(commandSave);
    // Without a desktop dialog the program's own box asks the whole path, in the project folder
    // to begin with.
    saveAs([this](askTextDialog& d) {
        EXPECT_EQ(d.title, "Введите новое имя");
        EXPECT_EQ(d.help, "Полный путь к файлу");
        EXPECT_EQ(encodeUtf8(d.field.characters()), folder.string() + "/Новый звук.vlm");
        EXPECT_TRUE(d.field.allSelected());
        EXPECT_GE(d.field.maximumLength(), 1024u) << "a whole path fits";
        // The whole path is selected, so typing replaces it. What is left is a bare name, which is
        // placed in the project folder and gets the extension.
        d.type("Второй");
        d.confirm();
    });
    EXPECT_EQ(project().name, "Второй");
    EXPECT_TRUE(exists(projectFile("Второй")));
    EXPECT_TRUE(exists(projectFile("Новый звук")));
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 0);
}

TEST_F(applicationTest, saveAsRefusesPathsThatNameNoFileItCanWrite) {
    const std::string here = folder.string();
    // Pairs what is typed with the message expected. A relative name is taken from the project
    // folder, so "." and ".." are shown with that folder in front, and for "a/b" the message names
    // the missing folder "a", not the file.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Не введено имя файла"},
        {".", here + "/. - это папка, а не файл"},
        {"..", here + "/.. - это папка, а не файл"},
        {"/", "/ - это папка, а не файл"},
        {"a/b", "Папка " + here + "/a не существует"},
        {here + "/missing/x.vlm", "Папка " + here + "/missing не существует"},
    };
    for (const auto& [typed, said] : cases) {
        const size_t filesBefore = filesInFolder();
        const size_t boxesBefore = boxes().size();
        saveAs([&typed](askTextDialog& d) {
            // Needed for the case of the empty name: typing nothing would leave the old path
            // selected in the field, and confirming would save under it.
            d.keyDown(keyBackspace); // clears the selected old path
            d.type(typed);
            d.confirm();
        });
        EXPECT_EQ(project().name, "Новый звук") << "'" << typed << "'";
        // No refused path may leave a file or a folder behind; the missing folder "a" is not
        // created on the way.
        EXPECT_EQ(filesInFolder(), filesBefore) << "'" << typed << "'";
        ASSERT_EQ(boxes().size(), boxesBefore + 1) << "'" << typed << "'";
        EXPECT_EQ(boxes().back().text, said);
        EXPECT_EQ(boxes().back().icon, boxIcon::error);
    }
}

TEST_F(applicationTest, saveAsKeepsTheNewNameWhenTheFileCannotBeWritten) {
    // Something that is no file stands where the project would go; the question is answered Yes.
    ASSERT_TRUE(makeSpecialFile(projectFile("Третий"), "fifo"));
    // Stands for the Yes to "Заменить?", which is asked because something already exists under
    // that name.
    win->scriptAnswer(boxAnswer::yes);
    saveAs([](askTextDialog& d) {
        d.type("Третий");
        d.confirm();
    });
    // The name is taken over although the write failed, so the project carries the new name while
    // the second box reports the failure.
    EXPECT_EQ(project().name, "Третий");
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "Файл Третий.vlm уже существует. Заменить?");
    EXPECT_EQ(boxes()[1].text, "Ошибка при сохранении файла!");
    EXPECT_EQ(boxes()[1].icon, boxIcon::error);
}

TEST_F(applicationTest, saveAsWritesAnywhereAndTheProjectIsThatFileFromThenOn) {
    std::filesystem::create_directory(path("elsewhere"));
    const std::string target = path("elsewhere") + "/Там";
    saveAs([&](askTextDialog& d) {
        d.type(target); // without the extension, which the box adds
        d.confirm();
    });
    EXPECT_EQ(project().name, "Там");
    ASSERT_TRUE(exists(target + ".vlm"));
    // Changed in memory and marked by hand, so the save below has something new to write: a 9 in
    // the file proves that it was this save that wrote it.
    generator().startMs = 9;
    project().modified = true;
    // The plain save goes to the file chosen before, outside the project folder, and asks nothing,
    // as that file is the project's own by now. The last check makes sure that no second copy
    // appeared in the project folder.
    win->chooseMenuCommand(commandSave);
    EXPECT_TRUE(boxes().empty());
    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, target + ".vlm", projects));
    EXPECT_EQ(dynamic_cast<effectGenerate&>(*loaded.tracks.at(0)->effects.at(0)).startMs, 9);
    EXPECT_FALSE(exists(projectFile("Там")));
}

TEST_F(applicationTest, cancellingSaveAsChangesAndSavesNothing) {
    project().modified = true;
    saveAs([](askTextDialog& d) {
        d.type("Другое");
        d.cancel();
    });
    EXPECT_EQ(project().name, "Новый звук");
    // The test's folder starts out empty, so 0 means that neither the new name nor the old one was
    // written.
    EXPECT_EQ(filesInFolder(), 0u);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(project().modified);
}

TEST_F(applicationTest, saveAsCommitsAnOpenEditBeforeSaving) {
    tapRow(lengthRow, valueX);
    win->injectText("1500");
    // Lets the text arrive in the edit box without ending the edit, so it is the command that has
    // to commit it.
    win->advanceTime(0);
    saveAs([](askTextDialog& d) {
        d.type("Длинный");
        d.confirm();
    });
    EXPECT_EQ(app.currentEditOwner(), nullptr);
    EXPECT_EQ(win->focusedEditBox(), nullptr);
    soundProject loaded;
    // A bare name, unlike a path, is looked up in the project folder.
    ASSERT_TRUE(loadProject(loaded, "Длинный", projects));
    ASSERT_EQ(loaded.tracks.size(), 1u);
    EXPECT_EQ(loaded.tracks[0]->effects.at(0)->lengthMs, 1500);
}

TEST_F(applicationTest, createNewAsksToSaveAModifiedProjectFirst) {
    // The second round works on the fresh project left by the first, so a value or mark that was
    // carried over would show up there too.
    for (boxAnswer answer : {boxAnswer::yes, boxAnswer::no}) {
        // One tap on the plus button makes the start 1 and marks the project as modified, in the
        // way a user would.
        tapRow(startRow, plusX);
        ASSERT_TRUE(project().modified);
        const size_t boxesBefore = boxes().size();
        win->scriptAnswer(answer);
        win->chooseMenuCommand(commandNew);
        ASSERT_EQ(boxes().size(), boxesBefore + 1);
        const auto& question = boxes().back();
        EXPECT_EQ(question.text, "Изменения не были сохранены, сохранить?");
        EXPECT_EQ(question.caption, "Новый звук");
        EXPECT_EQ(question.icon, boxIcon::warning);
        EXPECT_EQ(question.buttons, boxButtons::yesNoCancel);
        EXPECT_TRUE(question.foreground);
        EXPECT_EQ(exists(projectFile("Новый звук")), answer == boxAnswer::yes);
        // With the file gone, the next round neither finds it by mistake nor gets a question about
        // replacing it.
        std::filesystem::remove(projectFile("Новый звук"));

        // A fresh project in a fresh editor.
        EXPECT_EQ(project().name, "Новый звук");
        EXPECT_FALSE(project().modified);
        ASSERT_EQ(project().tracks.size(), 1u);
        EXPECT_EQ(generator().startMs, 0);
        ASSERT_NE(editor(), nullptr);
        // Rows 0 to 6: the track's line first and the length as the last. A list of this size and
        // the text of its first line show an editor built for a new project.
        EXPECT_EQ(editor()->lines.size(), 7u);
        EXPECT_EQ(editor()->lines[0]->text, "Дорожка 001");
    }
}

// ---- replacing a file that is not the project's own

struct replaceCase {
    const char* what;
    std::string fileName; // the file that is there already
    std::string typedName; // "Сохранить как...": the name typed; empty: "Сохранить файл"
    boxAnswer answer;      // to "Заменить?"
};

TEST_F(applicationTest, savingOverAFileThatIsNotTheProjectsOwnAsksFirst) {
    // Covers both commands with both answers. In the two save cases the other file stands under
    // the name that a new project has anyway; in the others it stands under the name typed.
    const std::vector<replaceCase> cases = {
        {"save, No", "Новый звук", "", boxAnswer::no},
        {"save, Yes", "Новый звук", "", boxAnswer::yes},
        {"save as, No", "Другой", "Другой", boxAnswer::no},
        {"save as, Yes", "Другой", "Другой", boxAnswer::yes},
    };
    for (const auto& c : cases) {
        restart(""); // "Создать новый" at the start
        // Written after the restart and past the running program, so the program has no reason to
        // take the file for its own.
        const std::vector<unsigned char> before = writeOtherProject(c.fileName);
        project().modified = true;
        const size_t boxesBefore = boxes().size();
        win->scriptAnswer(c.answer);
        if (c.typedName.empty()) {
            win->chooseMenuCommand(commandSave);
        } else {
            saveAs([&c](askTextDialog& d) {
                d.type(c.typedName);
                d.confirm();
            });
        }
        ASSERT_EQ(boxes().size(), boxesBefore + 1) << c.what;
        const auto& question = boxes().back();
        EXPECT_EQ(question.text, "Файл " + c.fileName + ".vlm уже существует. Заменить?") << c.what;
        EXPECT_EQ(question.icon, boxIcon::warning) << c.what;
        EXPECT_EQ(question.buttons, boxButtons::yesNo) << c.what;
        const bool replaced = c.answer == boxAnswer::yes;
        uint32_t tracks = 0, effects = 0;
        // Counts the tracks on the disk: 1 means that the program's project has replaced the file.
        // After a No the bytes are compared as well, which would show even a rewrite of the same
        // content.
        ASSERT_TRUE(probeProjectFile(projectFile(c.fileName), tracks, effects)) << c.what;
        if (replaced)
            EXPECT_EQ(tracks, 1u) << c.what;
        else
            EXPECT_EQ(readFile(projectFile(c.fileName)), before) << c.what;
        EXPECT_EQ(project().modified, !replaced) << c.what;
        EXPECT_EQ(project().name, replaced ? c.fileName : std::string("Новый звук")) << c.what;

        // Saved once, the file is the project's own; declined, it is still another's (a declined
        // "Сохранить как..." kept the old name, whose file is not there).
        const size_t boxesAfter = boxes().size();
        // Saves once more with no answer scripted; the headless window answers an unscripted
        // Yes/No box with No. A question is expected just after a declined plain save, which still
        // aims at the other file. After a declined "Сохранить как..." the old name is free, and
        // after a Yes the file is the project's own.
        win->chooseMenuCommand(commandSave);
        EXPECT_EQ(boxes().size(), boxesAfter + (!replaced && c.typedName.empty() ? 1 : 0)) << c.what;
        std::filesystem::remove(projectFile(c.fileName));
        std::filesystem::remove(projectFile("Новый звук"));
    }
}

TEST_F(applicationTest, aProjectSavedOverItsOwnFileIsNotAsked) {
    soundProject saved;
    newProject(saved, projects);
    saved.name = "Свой";
    ASSERT_TRUE(saveProject(saved, projects));
    struct ownCase {
        const char* what;
        std::string commandLine;
        std::function<void()> before; // makes the file the project's own
        std::string file;
    };
    // Lists the ways in which a file becomes the project's own. The path with "/./" in it names
    // the same file in other letters, so comparing the paths as plain text would raise a question
    // here. In the last case the dialog is confirmed unchanged, with the project's present path in
    // it.
    const std::vector<ownCase> cases = {
        {"saved before", "", [this] { win->chooseMenuCommand(commandSave); }, "Новый звук"},
        {"loaded from it", projectFile("Свой"), [] {}, "Свой"},
        {"loaded through another spelling of its path", folder.string() + "/./Свой.vlm", [] {}, "Свой"},
        {"saved as it", "",
         [this] {
             saveAs([](askTextDialog& d) {
                 d.type("Второй");
                 d.confirm();
             });
         },
         "Второй"},
        {"saved as under its own name", projectFile("Свой"),
         [this] { saveAs([](askTextDialog& d) { d.confirm(); }); }, "Свой"},
    };
    for (const auto& c : cases) {
        restart(c.commandLine);
        // Runs after the restart and before the change, so the file on the disk does not hold the
        // 7 of this round's save yet unless an earlier round put it there; the cleared mark shows
        // that this save was done.
        c.before();
        generator().startMs = 7;
        project().modified = true;
        const size_t boxesBefore = boxes().size();
        win->chooseMenuCommand(commandSave);
        EXPECT_EQ(boxes().size(), boxesBefore) << c.what;
        EXPECT_FALSE(project().modified) << c.what;
        soundProject loaded;
        ASSERT_TRUE(loadProject(loaded, c.file, projects)) << c.what;
        EXPECT_EQ(dynamic_cast<effectGenerate&>(*loaded.tracks.at(0)->effects.at(0)).startMs, 7) << c.what;
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(applicationTest, theSaveQuestionOfNewAndExitAsksBeforeReplacingAnotherFile) {
    struct closeCase {
        int command;
        boxAnswer replace;
    };
    // Two commands with two answers each. A new project and a closed window look different
    // afterwards, so the checks at the end branch on the command.
    for (const auto& c : std::vector<closeCase>{{commandNew, boxAnswer::no},
                                                {commandNew, boxAnswer::yes},
                                                {commandExit, boxAnswer::no},
                                                {commandExit, boxAnswer::yes}}) {
        restart("");
        // The restart comes first, so this file belongs to no project the program knows, though it
        // has the name of the open one.
        const std::vector<unsigned char> before = writeOtherProject("Новый звук");
        tapRow(startRow, plusX);
        ASSERT_TRUE(project().modified);
        const size_t boxesBefore = boxes().size();
        // The answers are used up in the order of the questions: first whether to save, then
        // whether to replace.
        win->scriptAnswer(boxAnswer::yes); // "сохранить?"
        win->scriptAnswer(c.replace);
        win->chooseMenuCommand(c.command);
        std::vector<std::string> texts = boxTexts();
        // boxTexts() holds everything said since the test began; cutting off the earlier part
        // leaves this round's messages in their order.
        texts.erase(texts.begin(), texts.begin() + long(boxesBefore));
        EXPECT_EQ(texts, (std::vector<std::string>{"Изменения не были сохранены, сохранить?",
                                                   "Файл Новый звук.vlm уже существует. Заменить?"}))
            << c.command;
        // After a Yes the file has the one track of the program's project, with the tapped start
        // of 1, in place of the three tracks of the other one.
        if (c.replace == boxAnswer::yes) {
            soundProject loaded;
            ASSERT_TRUE(loadProject(loaded, "Новый звук", projects));
            ASSERT_EQ(loaded.tracks.size(), 1u);
            EXPECT_EQ(dynamic_cast<effectGenerate&>(*loaded.tracks[0]->effects.at(0)).startMs, 1)
                << c.command;
        } else {
            EXPECT_EQ(readFile(projectFile("Новый звук")), before) << c.command;
        }
        // Declined, the save is not done and neither is the command: the changes stay.
        if (c.replace == boxAnswer::no) {
            ASSERT_NE(app.project(), nullptr) << c.command;
            EXPECT_EQ(generator().startMs, 1) << c.command;
            EXPECT_TRUE(project().modified) << c.command;
        } else if (c.command == commandExit) {
            EXPECT_EQ(app.project(), nullptr);
            // The exit has closed the window, and the next round's restart needs a live one.
            reopenWindow();
        } else {
            EXPECT_EQ(generator().startMs, 0) << "a new project";
        }
        std::filesystem::remove(projectFile("Новый звук"));
    }
}

// ---- the file a project came from

TEST_F(applicationTest, saveWritesTheFileTheProjectCameFromWhereverItIs) {
    std::filesystem::create_directories(folder / "outside");
    // Writes to the exact path given. The project has one track and a start of 0, so a 1 read
    // later was written by the program under test.
    auto writeNewProjectAt = [this](const std::string& file) {
        soundProject fresh;
        newProject(fresh, projects);
        EXPECT_TRUE(saveProject(fresh, file));
    };
    auto startMsIn = [this](const std::string& file) {
        soundProject loaded;
        EXPECT_TRUE(loadProject(loaded, file, projects)) << file;
        // -1 stands for a file without tracks. It cannot be mistaken for a start time and fails
        // the comparison at the caller.
        return loaded.tracks.empty()
                   ? -1
                   : dynamic_cast<effectGenerate&>(*loaded.tracks[0]->effects.at(0)).startMs;
    };
    struct ownCase {
        const char* what;
        std::string file;
        std::string name;
        std::function<void(const std::string& file)> open;
    };
    // The same checks run for three ways to open a file. The last file differs from the name the
    // program would form by the case of its extension, so a save that built the path from the
    // project's name would create a second file.
    const std::vector<ownCase> cases = {
        {"named on the command line", path("outside/a.vlm"), "a",
         [this](const std::string& file) { restart(file); }},
        {"handed over by a later start", path("outside/a.vlm"), "a",
         [this](const std::string& file) { handOverFromLaterStart(file); }},
        // The browser lists the extension in any case; the file keeps its own.
        {"chosen in the browser", path("Звук.VLM"), "Звук",
         [this](const std::string&) {
             win->chooseMenuCommand(commandOpen);
             // The browser has to be on the screen before browserRowOf() looks at its lines.
             win->advanceTime(0);
             tap(clientWidth / 2, browserRowOf("Звук.VLM"));
         }},
    };
    for (const auto& c : cases) {
        restart("");
        writeNewProjectAt(c.file);
        // Another project of the same name in the project folder.
        const std::vector<unsigned char> other = writeOtherProject(c.name);
        const std::string sameName = projectFile(c.name);
        if (sameName == c.file)
            std::filesystem::remove(sameName);
        // The other project of the same name lies in the project folder by now, so a program that
        // kept the name without the place would save over it.
        c.open(c.file);
        ASSERT_NE(app.project(), nullptr) << c.what;
        ASSERT_EQ(project().name, c.name) << c.what;

        tapRow(startRow, plusX);
        ASSERT_TRUE(project().modified) << c.what;
        const size_t boxesBefore = boxes().size();
        win->chooseMenuCommand(commandSave);
        // The text after the comparison is put together just when it fails. Boxes are added and
        // not taken away, so there is at least the unexpected one for back() to return.
        EXPECT_EQ(boxes().size(), boxesBefore) << c.what << ": " << boxTexts().back();
        EXPECT_FALSE(project().modified) << c.what;
        // The title names the project without the "*" that marks unsaved changes.
        EXPECT_EQ(win->title(), c.name + " — Velmo Sound Tool") << c.what;
        EXPECT_EQ(startMsIn(c.file), 1) << c.what;
        if (sameName != c.file)
            EXPECT_EQ(readFile(sameName), other) << c.what << ": the other project is left alone";
        else
            EXPECT_FALSE(exists(sameName)) << c.what << ": no second file beside it";

        // "Сохранить как..." names a file in the project folder; from then on that one is saved.
        saveAs([](askTextDialog& d) {
            d.type("Копия");
            d.confirm();
        });
        // A second tap makes the start 2. It has to arrive in the copy, while the file opened
        // first keeps its 1: the save follows the last place the project was written to.
        tapRow(startRow, plusX);
        win->chooseMenuCommand(commandSave);
        EXPECT_EQ(boxes().size(), boxesBefore) << c.what;
        EXPECT_EQ(startMsIn(projectFile("Копия")), 2) << c.what;
        EXPECT_EQ(startMsIn(c.file), 1) << c.what;

        for (const std::string& file : {c.file, sameName, projectFile("Копия")})
            std::filesystem::remove(file);
    }
}

// After a save that failed or was declined, or a Cancel, the command does not go on: the project
// stays open with its changes, "*" in the title, the window too.
TEST_F(applicationTest, aCommandThatWouldGiveUpChangesStopsWhenTheyWereNotSaved) {
    const std::string saveQuestion = "Изменения не были сохранены, сохранить?";
    const std::string replaceQuestion = "Файл Новый звук.vlm уже существует. Заменить?";
    const std::string saveFailed = "Ошибка при сохранении файла!";
    const std::string protectedFile = projectFile("защищен");
    // One case is a state, the answers given, the command and the texts expected. Whatever the
    // command, the checks that follow are the same: nothing of the project may be lost.
    struct stayCase {
        const char* what;
        bool ownFileProtected; // else a new project, with another project's file under its name
        std::vector<boxAnswer> answers;
        std::function<void()> command;
        std::vector<std::string> texts;
    };
    auto exitCommand = [this] { win->chooseMenuCommand(commandExit); };
    auto closeWindow = [this] { win->close(); };
    auto openCommand = [this] { win->chooseMenuCommand(commandOpen); };
    auto newCommand = [this] { win->chooseMenuCommand(commandNew); };
    // Loads a project and offers it to the program as a later start would. openProject() puts the
    // change off, so runDeferredChanges() has to be called for the question to come up.
    auto handedOver = [this] {
        auto handed = std::make_unique<soundProject>();
        ASSERT_TRUE(loadProject(*handed, path("outside/handed.vlm"), projects));
        app.openProject(std::move(handed), path("outside/handed.vlm"));
        app.runDeferredChanges();
    };
    // The texts stand in the order in which they are shown. A failed save is met with no second
    // question: the command simply ends there, just as after a No to "Заменить?" or a Cancel.
    const std::vector<stayCase> cases = {
        {"Выход, Отмена", false, {boxAnswer::cancel}, exitCommand, {saveQuestion}},
        {"Выход, Да, the save fails", true, {boxAnswer::yes}, exitCommand, {saveQuestion, saveFailed}},
        {"Выход, Да, Заменить? Нет",
         false,
         {boxAnswer::yes, boxAnswer::no},
         exitCommand,
         {saveQuestion, replaceQuestion}},
        {"the window closed, Отмена", false, {boxAnswer::cancel}, closeWindow, {saveQuestion}},
        {"the window closed, Да, the save fails",
         true,
         {boxAnswer::yes},
         closeWindow,
         {saveQuestion, saveFailed}},
        {"Открыть файл..., Отмена", false, {boxAnswer::cancel}, openCommand, {saveQuestion}},
        {"Открыть файл..., Да, Заменить? Нет",
         false,
         {boxAnswer::yes, boxAnswer::no},
         openCommand,
         {saveQuestion, replaceQuestion}},
        {"Открыть файл..., Да, the save fails",
         true,
         {boxAnswer::yes},
         openCommand,
         {saveQuestion, saveFailed}},
        {"Создать новый, Отмена", false, {boxAnswer::cancel}, newCommand, {saveQuestion}},
        {"Создать новый, Да, the save fails", true, {boxAnswer::yes}, newCommand, {saveQuestion, saveFailed}},
        {"a file handed over, Отмена", false, {boxAnswer::cancel}, handedOver, {saveQuestion}},
        {"a file handed over, Да, the save fails",
         true,
         {boxAnswer::yes},
         handedOver,
         {saveQuestion, saveFailed}},
    };
    std::filesystem::create_directories(folder / "outside");
    soundProject handed;
    newProject(handed, projects);
    ASSERT_TRUE(saveProject(handed, path("outside/handed.vlm")));
    for (const auto& c : cases) {
        std::string name = "Новый звук";
        std::vector<unsigned char> before;
        if (c.ownFileProtected) {
            soundProject own;
            newProject(own, projects);
            ASSERT_TRUE(saveProject(own, protectedFile));
            // Leaves the file readable, so that the restart can load it and the test can compare
            // its bytes, but makes saving into it fail.
            std::filesystem::permissions(protectedFile, std::filesystem::perms::owner_read);
            restart(protectedFile);
            name = "защищен";
        } else {
            restart("");
        }
        // Taken after the restart in both branches. In the second one this also puts another
        // project's file under the new project's name, which is what raises the question about
        // replacing.
        before = c.ownFileProtected ? readFile(protectedFile) : writeOtherProject("Новый звук");
        // The tap makes the start 1 and marks the project, so every command of the table meets
        // unsaved changes.
        tapRow(startRow, plusX);
        const size_t boxesBefore = boxes().size();
        for (boxAnswer answer : c.answers)
            win->scriptAnswer(answer);
        c.command();

        std::vector<std::string> texts = boxTexts();
        texts.erase(texts.begin(), texts.begin() + long(boxesBefore));
        EXPECT_EQ(texts, c.texts) << c.what;
        // The first box is the one that offers Cancel; the one about replacing has just Yes and
        // No.
        EXPECT_EQ(boxes().at(boxesBefore).buttons, boxButtons::yesNoCancel) << c.what;
        ASSERT_NE(app.project(), nullptr) << c.what;
        ASSERT_NE(editor(), nullptr) << c.what << ": the editor stays";
        EXPECT_EQ(project().name, name) << c.what;
        EXPECT_EQ(generator().startMs, 1) << c.what;
        EXPECT_TRUE(project().modified) << c.what;
        EXPECT_EQ(win->title(), name + "* — Velmo Sound Tool") << c.what;
        EXPECT_EQ(readFile(c.ownFileProtected ? protectedFile : projectFile("Новый звук")), before) << c.what;
        // The program goes on: the next change is one more step on the same project.
        tapRow(startRow, plusX);
        // From 1 to 2: the editor on the screen still works on the project that was kept, and is
        // not left over from one that was let go.
        EXPECT_EQ(generator().startMs, 2) << c.what;

        project().modified = false;
        // Just one of the two files exists in a given round. remove() returns false for a missing
        // file and reports no error, so both can be named.
        std::filesystem::remove(protectedFile);
        std::filesystem::remove(projectFile("Новый звук"));
    }
}

// PLAY plays only what it rendered for the project as it stands in this run, whatever WAV file
// lies under the project's name.
TEST_F(applicationTest, playRendersAProjectWhoseWavFileItDidNotWrite) {
    std::filesystem::create_directories(folder / "outside");
    // A complete sound of 100 samples, such as an earlier run or another project left.
    auto foreignWav = [](const std::string& file) {
        // 100 samples at 22050 Hz are about 4.5 ms, far from the project's 3 seconds. The
        // temporary vector lives to the end of the full expression, so its data is still there
        // while the file is written.
        ASSERT_TRUE(wavFile::write(file, std::vector<float>(100, 5000.0f).data(), 22050, 100));
    };
    auto projectAt = [this](const std::string& file) {
        soundProject saved;
        newProject(saved, projects);
        EXPECT_TRUE(saveProject(saved, file));
    };
    struct staleCase {
        const char* what;
        // Preparing and playing are kept apart so that the number of plays can be read in between.
        std::function<void()> prepare;
        std::function<void()> play;
        std::string wav; // the file rendered and played
    };
    auto pressPlay = [this] { win->pressLeftSoftKey(); };
    // The sound goes to the project folder even when the project came from elsewhere: the second
    // case expects path("zz.wav"), not the file beside the project. The last case plays from the
    // browser without opening the project in the editor first.
    const std::vector<staleCase> cases = {
        {"opened, its WAV file from an earlier state",
         [&] {
             projectAt(path("zz.vlm"));
             foreignWav(path("zz.wav"));
             restart(path("zz.vlm"));
         },
         pressPlay, path("zz.wav")},
        {"opened from outside, a zz.wav beside it and one of another zz.vlm in the project folder",
         [&] {
             projectAt(path("outside/zz.vlm"));
             foreignWav(path("outside/zz.wav"));
             foreignWav(path("zz.wav"));
             restart(path("outside/zz.vlm"));
         },
         pressPlay, path("zz.wav")},
        {"a new project, the WAV file of an earlier run's new project",
         [&] {
             foreignWav(path("Новый звук.wav"));
             restart("");
         },
         pressPlay, path("Новый звук.wav")},
        {"the browser's play square",
         [&] {
             projectAt(path("zz.vlm"));
             foreignWav(path("zz.wav"));
             restart("");
             win->chooseMenuCommand(commandOpen);
             win->advanceTime(0);
         },
         [this] { tap(clientWidth - 20, browserRowOf("zz.vlm")); }, path("zz.wav")},
    };
    for (const auto& c : cases) {
        c.prepare();
        const int playsBefore = player->record().playCount;
        c.play();
        // Dispatches what the tap on the browser's square has left in the queue; after the soft
        // key there is nothing to wait for.
        win->advanceTime(0);
        EXPECT_EQ(player->record().playCount, playsBefore + 1) << c.what;
        EXPECT_EQ(player->record().lastPath, c.wav) << c.what;
        // A header of 44 bytes and 2 bytes for each of 3 * 22050 = 66150 samples make 132344
        // bytes. The file put there beforehand has 244, so a program that played it as it was
        // would fail here.
        EXPECT_EQ(std::filesystem::file_size(c.wav), 44u + 2 * 66150u) << c.what << ": the project's 3 s";
        EXPECT_TRUE(boxes().empty()) << c.what;
        for (const char* file : {"zz.vlm", "zz.wav", "outside/zz.vlm", "outside/zz.wav", "Новый звук.wav"})
            std::filesystem::remove(path(file));
    }
}

// ---- a project file that failed to load

TEST_F(applicationTest, aFailedLoadIsNeverSavedOverTheFileItCameFrom) {
    struct failedCase {
        const char* what;
        std::string file;
        std::function<void(std::vector<unsigned char>&)> damage;
        // Set where loading asks about the version; empty where the damage is found without a
        // question.
        std::optional<boxAnswer> versionAnswer;
        size_t tracksLeft;  // what was read stays on screen
        bool asksToReplace; // the file saved to, "Новый звук.vlm", is there
    };
    // Byte 32 holds the version. Dropping the last byte breaks the last of the three tracks and
    // leaves two; a file of 36 bytes ends before the first track and leaves none. The last case
    // uses the name that the program falls back to, so its save aims at the damaged file.
    const std::vector<failedCase> cases = {
        {"version 2, not opened", "a", [](std::vector<unsigned char>& b) { b[32] = 2; }, boxAnswer::no, 0,
         false},
        {"truncated", "a", [](std::vector<unsigned char>& b) { b.pop_back(); }, std::nullopt, 2, false},
        {"truncated in the header", "a", [](std::vector<unsigned char>& b) { b.resize(36); }, std::nullopt, 0,
         false},
        {"truncated, named as a new project", "Новый звук",
         [](std::vector<unsigned char>& b) { b.pop_back(); }, std::nullopt, 2, true},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = writeOtherProject(c.file);
        c.damage(bytes);
        writeFile(c.file + ".vlm", bytes);
        // The question comes up during the start, so the answer has to be there before restart().
        if (c.versionAnswer)
            win->scriptAnswer(*c.versionAnswer);
        restart(projectFile(c.file));
        ASSERT_NE(app.project(), nullptr) << c.what;
        // After a failed load the project gets the name of a new one and not that of the file, so
        // a plain save cannot reach the file by its name.
        EXPECT_EQ(project().name, "Новый звук") << c.what;
        EXPECT_EQ(project().tracks.size(), c.tracksLeft) << c.what;
        ASSERT_NE(editor(), nullptr) << c.what;

        const size_t boxesBefore = boxes().size();
        if (c.asksToReplace)
            win->scriptAnswer(boxAnswer::no);
        win->chooseMenuCommand(commandSave);
        // The damaged bytes are compared as they are: the parts that could not be read may still
        // be of use to the owner.
        EXPECT_EQ(readFile(projectFile(c.file)), bytes) << c.what;
        if (c.asksToReplace) {
            ASSERT_EQ(boxes().size(), boxesBefore + 1) << c.what;
            EXPECT_EQ(boxes().back().text, "Файл Новый звук.vlm уже существует. Заменить?") << c.what;
        } else {
            EXPECT_EQ(boxes().size(), boxesBefore) << c.what;
            uint32_t tracks = 0, effects = 0;
            // Where the names differ, the save goes through without a question and writes what was
            // read: two tracks, or none.
            ASSERT_TRUE(probeProjectFile(projectFile("Новый звук"), tracks, effects)) << c.what;
            EXPECT_EQ(tracks, c.tracksLeft) << c.what;
        }
        std::filesystem::remove(projectFile(c.file));
        std::filesystem::remove(projectFile("Новый звук"));
    }
}

// ---- the open edit box when a command saves

TEST_F(applicationTest, commandsThatSaveTakeTheTypedValue) {
    struct savingCase {
        const char* what;
        std::function<void()> command;
        bool closes; // the window goes
    };
    // Three ways that end in a save while the edit box is still open. The last one closes the
    // window, so the next use of the program needs a new one.
    const std::vector<savingCase> cases = {
        {"Сохранить файл", [this] { win->chooseMenuCommand(commandSave); }, false},
        {"Создать новый, Yes",
         [this] {
             win->scriptAnswer(boxAnswer::yes);
             win->chooseMenuCommand(commandNew);
         },
         false},
        {"the window closed, Yes",
         [this] {
             win->scriptAnswer(boxAnswer::yes);
             win->close();
         },
         true},
    };
    for (const auto& c : cases) {
        restart("");
        tapRow(lengthRow, valueX);
        win->injectText("2500");
        win->advanceTime(0);
        // Makes sure that the edit is really open when the command comes; otherwise a value
        // committed earlier would pass for the command's work.
        ASSERT_NE(app.currentEditOwner(), nullptr) << c.what;
        c.command();
        EXPECT_EQ(app.currentEditOwner(), nullptr) << c.what;
        EXPECT_EQ(win->focusedEditBox(), nullptr) << c.what;
        soundProject loaded;
        ASSERT_TRUE(loadProject(loaded, "Новый звук", projects)) << c.what;
        EXPECT_EQ(loaded.tracks.at(0)->effects.at(0)->lengthMs, 2500) << c.what;
        if (c.closes)
            reopenWindow();
        std::filesystem::remove(projectFile("Новый звук"));
    }
}

TEST_F(applicationTest, createNewAsksNothingForAnUnchangedProject) {
    generator().startMs = 9; // not through the editor: the project stays unmodified
    win->chooseMenuCommand(commandNew);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(generator().startMs, 0);
}

// ---- settings

TEST_F(applicationTest, aSampleRateCommandSetsTheRateMarksTheProjectAndDeletesItsWav) {
    // The default is 22050, so in this order every command changes the rate: to 44100, to 11025
    // and back to 22050.
    const std::vector<std::pair<int, uint32_t>> cases = {
        {commandRate44100, 44100}, {commandRate11025, 11025}, {commandRate22050, 22050}};
    for (const auto& [command, rate] : cases) {
        // Gives every round a WAV file of the current rate that is up to date. Without it there
        // would be nothing for the command to delete or to mark as stale.
        win->pressLeftSoftKey();
        const std::string wav = path("Новый звук.wav");
        ASSERT_TRUE(exists(wav));
        ASSERT_FALSE(project().wavStale);
        project().modified = false;
        win->chooseMenuCommand(command);
        EXPECT_EQ(app.settings().sampleRate, rate);
        EXPECT_TRUE(project().modified) << rate;
        EXPECT_TRUE(project().wavStale) << rate;
        // The file was calculated at the old rate. The next PLAY writes it anew, and its header
        // shows the new rate.
        EXPECT_FALSE(exists(wav)) << rate;
        win->pressLeftSoftKey();
        uint32_t written = 0, durationMs = 0;
        ASSERT_TRUE(wavFile::probe(wav, written, durationMs));
        EXPECT_EQ(written, rate);
    }
}

// The settings on the left, the menu items to be marked on the right; 0 stands for no mark, as no
// item has that number.
struct markCase {
    uint32_t sampleRate;
    uint32_t skin;
    int markedRate; // 0: none
    int markedSkin;
};

TEST_F(applicationTest, theMenuMarksTheCurrentSampleRateAndSkin) {
    // The skin items follow each other, so the command is 32798 plus the skin: skin 1 gives 32799
    // and skin 3 gives 32801. The rates 8000 and 48000 and the skin 9 have no item and leave their
    // group without a mark.
    const std::vector<markCase> cases = {
        {22050, 1, commandRate22050, 32799},
        {11025, 0, commandRate11025, 32798},
        {44100, 3, commandRate44100, 32801},
        {8000, 2, 0, 32800},
        {48000, 9, 0, 0},
    };
    for (const auto& c : cases) {
        changeSettings([&](settingsRecord& s) {
            s.sampleRate = c.sampleRate;
            s.skin = c.skin;
        });
        menu m = mainSoftKeyBar().rightMenu;
        // Two marks are set beforehand to show that opening the menu also clears the old ones, and
        // does not just add the new.
        m.find(commandRate11025)->radioMark = true; // a stale mark
        m.find(commandSkinBlue)->radioMark = true;
        app.menuOpening(m);
        // Goes through the commands by number, which relies on the items of a group being numbered
        // in a row without gaps.
        for (int command = commandRate11025; command <= commandRate44100; ++command)
            EXPECT_EQ(m.find(command)->radioMark, command == c.markedRate) << c.sampleRate << " " << command;
        for (int command = commandSkinStandart; command <= commandSkinBlue; ++command)
            EXPECT_EQ(m.find(command)->radioMark, command == c.markedSkin) << c.skin << " " << command;
    }
}

TEST_F(applicationTest, theMarksShowInTheSoftKeyMenuWhenItOpens) {
    win->chooseMenuCommand(commandRate44100); // marked as the menu opened: 22050
    menu shown = win->currentSoftKeyBar().rightMenu;
    EXPECT_TRUE(shown.find(commandRate22050)->radioMark);
    // The choice of the rate took effect after that menu was opened. It takes another opening,
    // here for an unrelated command, until the new mark can be seen.
    win->chooseMenuCommand(commandSave);
    shown = win->currentSoftKeyBar().rightMenu;
    EXPECT_TRUE(shown.find(commandRate44100)->radioMark);
    EXPECT_FALSE(shown.find(commandRate22050)->radioMark);
    EXPECT_TRUE(shown.find(32799)->radioMark);
}

TEST_F(applicationTest, onAnotherScreenTheMarksAreLeftAlone) {
    showRecordingScreen();
    menu m = mainSoftKeyBar().rightMenu;
    m.find(commandRate11025)->radioMark = true;
    app.menuOpening(m);
    // The mark on 11025 stays although the setting is 22050: off the editor the menu passes
    // through untouched.
    EXPECT_TRUE(m.find(commandRate11025)->radioMark);
    EXPECT_FALSE(m.find(commandRate22050)->radioMark);
}

TEST_F(applicationTest, aSkinCommandRebuildsTheEditorOnTheSameProject) {
    const std::string wav = pretendRendered();
    // A value that a new project does not have. Finding it again after the change shows that the
    // editor was rebuilt around the same project.
    generator().startMs = 77;
    markEditor();
    win->chooseMenuCommand(commandSkinStandart);
    EXPECT_EQ(app.settings().skin, 0u);
    ASSERT_TRUE(rebuilt());
    EXPECT_NE(dynamic_cast<skinStandart*>(editor()->activeSkin.get()), nullptr);
    EXPECT_EQ(editor()->boldFont->request().edges, fontEdges::crisp);
    EXPECT_EQ(generator().startMs, 77);
    // A skin is a setting of the program and no part of the project, so the project is not marked
    // as changed and its rendered file stays valid.
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));

    // Marked again, because the editor checked before is the one to be replaced now.
    markEditor();
    win->chooseMenuCommand(32800); // "Red"
    EXPECT_EQ(app.settings().skin, 2u);
    ASSERT_TRUE(rebuilt());
    EXPECT_NE(dynamic_cast<skinPictute*>(editor()->activeSkin.get()), nullptr);
}

TEST_F(applicationTest, withoutAProjectASkinCommandOnlyChangesTheSetting) {
    // Sent to the application directly and not through the window's menu. Closing took the project
    // along without a question, as nothing had been changed.
    app.command(commandExit); // the closed window took the unchanged project with it
    ASSERT_EQ(app.project(), nullptr);
    recordingScreen& other = showRecordingScreen();
    app.command(commandSkinBlue);
    app.command(commandRate44100);
    EXPECT_EQ(app.settings().skin, 3u);
    EXPECT_EQ(app.skinSetting(), 3u);
    EXPECT_EQ(app.settings().sampleRate, 44100u);
    EXPECT_EQ(app.currentScreen(), &other) << "no editor was built";
    EXPECT_TRUE(boxes().empty());
}

// ---- an open edit box when a command replaces the editor

TEST_F(applicationTest, commandsThatReplaceTheEditorEndAnOpenEditFirst) {
    struct replacing {
        const char* name;
        int command;
    };
    // Both commands throw away the editor while one of its lines owns the open edit box, so that
    // owner has to be gone before the editor is.
    for (const auto& c : std::vector<replacing>{{"skin", 32799}, {"new", commandNew}}) {
        tapRow(frequencyRow, valueX);
        ASSERT_NE(app.currentEditOwner(), nullptr) << c.name;
        win->injectText("250");
        // Meant for the question of "Создать новый". The skin command asks nothing, as the single
        // text at the end shows.
        win->scriptAnswer(boxAnswer::no);
        // Points into the generator itself. It may be read after the command just when the project
        // is kept; a new project would have destroyed the effect, hence the condition below.
        const int32_t* frequency = &generator().frequencyHz;
        const bool keepsProject = c.command != commandNew;
        win->chooseMenuCommand(c.command);
        EXPECT_EQ(app.currentEditOwner(), nullptr) << c.name;
        EXPECT_EQ(win->focusedEditBox(), nullptr) << c.name;
        if (keepsProject) {
            EXPECT_EQ(*frequency, 250) << c.name;
        }
        // The rebuilt editor works: a tap steps the shown frequency.
        const int32_t before = generator().frequencyHz;
        tapRow(frequencyRow, plusX);
        EXPECT_EQ(generator().frequencyHz, before + 1) << c.name;
    }
    // "Создать новый" asked about the typed frequency before replacing the project.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Изменения не были сохранены, сохранить?"});
}

TEST_F(applicationTest, finishingWithAnOpenEditEndsIt) {
    tapRow(lengthRow, valueX);
    win->injectText("42");
    win->advanceTime(0);
    app.finish();
    EXPECT_EQ(app.currentEditOwner(), nullptr);
    EXPECT_EQ(app.currentScreen(), nullptr);
    // finish() takes away the screen and ends the edit but leaves the project, which now holds the
    // typed 42.
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(generator().lengthMs, 42);
}

// ---- exit, help, About and the rest of the menu

TEST_F(applicationTest, exitAsksToSaveAModifiedProjectAndCloses) {
    struct exitCase {
        bool modified;
        boxAnswer answer;
        bool asks;
        bool saved;
    };
    // An unchanged project closes without a question, so its scripted Yes saves nothing. With
    // changes the question comes, and a file appears after a Yes alone.
    for (const auto& c : std::vector<exitCase>{{false, boxAnswer::yes, false, false},
                                               {true, boxAnswer::no, true, false},
                                               {true, boxAnswer::yes, true, true}}) {
        restart("");
        std::filesystem::remove(projectFile("Новый звук"));
        project().modified = c.modified;
        const size_t boxesBefore = boxes().size();
        win->scriptAnswer(c.answer);
        win->chooseMenuCommand(commandExit);
        EXPECT_EQ(app.project(), nullptr);
        EXPECT_EQ(boxes().size(), boxesBefore + (c.asks ? 1 : 0));
        EXPECT_EQ(exists(projectFile("Новый звук")), c.saved);
        // The message loop ends at once for a closed window, with 0 as the program's exit code.
        EXPECT_EQ(win->run(), 0);
        // Just the window is renewed here; the restart at the top of the next round starts the
        // program on it.
        windowOwner = window::createHeadless(windowConfig{}, app); // a live window for the next start
        win = static_cast<headlessWindow*>(windowOwner.get());
    }
}

// The real window, with SDL's dummy video driver when no display is chosen: its message boxes
// run their own loop, and a box asked for once the window is gone answers No unseen.
class realWindowTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // A driver named in the environment is respected, so the tests can also be run on a real
        // display. The flag remembers whether the variable was set here, and TearDown() removes it
        // in that case only.
        if (!std::getenv("SDL_VIDEODRIVER")) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            choseDriver = true;
        }
    }
    void TearDown() override {
        if (choseDriver)
            unsetenv("SDL_VIDEODRIVER");
        engineTest::TearDown();
    }
    bool choseDriver = false;
};

TEST_F(realWindowTest, exitAsksToSaveAModifiedProjectWhileTheWindowStillShowsBoxes) {
    // Built by hand, since this fixture has no application of its own: it comes from engineTest,
    // not from appTest.
    application app(settings, displayMetrics::forScreenWidth(480), programFolder() + "/noise.pcm");
    std::unique_ptr<window> w = window::createReal(windowConfig{}, app);
    if (!w)
        GTEST_SKIP() << "SDL cannot open a window here";
    auto player = soundPlayer::createHeadless();
    recordingDesktopOpener opener;
    app.start(*w, "", *player, opener);
    w->pumpMessages();
    app.project()->modified = true;
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN; // answers the question with its first button, Yes
    // Pushed before the command, because the box runs its own loop inside the command and no code
    // of the test gets a turn until it closes. The box finds the key waiting in SDL's queue.
    SDL_PushEvent(&enter);
    app.command(commandExit);
    EXPECT_EQ(app.project(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path("Новый звук.vlm"))) << "the save question never showed";
    // Ended by hand and in this order. At the end of the scope the opener and the player, being
    // declared last, would be destroyed before the window and the application.
    app.finish();
    w.reset();
}

TEST_F(applicationTest, exitWithAnOpenEditSavesTheTypedValue) {
    tapRow(lengthRow, valueX);
    win->injectText("2500");
    // The text is in the edit box but not committed yet. Leaving has to commit it before the
    // question, or the project would count as unchanged and close without being saved.
    win->advanceTime(0);
    win->scriptAnswer(boxAnswer::yes);
    win->chooseMenuCommand(commandExit);
    EXPECT_EQ(app.project(), nullptr);
    EXPECT_EQ(app.currentEditOwner(), nullptr);
    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, "Новый звук", projects));
    EXPECT_EQ(loaded.tracks.at(0)->effects.at(0)->lengthMs, 2500);
}

TEST_F(applicationTest, helpOpensTheHelpFileBesideTheProgram) {
    win->chooseMenuCommand(commandHelp);
    EXPECT_EQ(opener.opened(), std::vector<std::string>{programFolder() + "/help.htm"});
    // The opener's result is looked at some time after the start, so the clock has to move before
    // the absence of an error message means anything.
    win->advanceTime(1000);
    EXPECT_TRUE(boxes().empty());
}

// Each language has its page; the build puts them all beside the program.
TEST_F(applicationTest, helpOpensThePageOfTheLanguageInUse) {
    {
        spokenLanguage english(language::english);
        // The language holds while the object of the inner block lives, so the command has to be
        // chosen inside it.
        win->chooseMenuCommand(commandHelp);
    }
    EXPECT_EQ(opener.opened(), std::vector<std::string>{programFolder() + "/help-en.htm"});
    // The path of the built program comes from the build. This checks the real files beside it,
    // where the tests above just compare the path handed to the opener.
    const std::filesystem::path beside = std::filesystem::path(VELMO_EXECUTABLE).parent_path();
    for (const char* page : {"help.htm", "help-en.htm"})
        EXPECT_TRUE(std::filesystem::is_regular_file(beside / page)) << page;
}

struct helpFailureCase {
    const char* name;
    // Two numbers: the error code when the opener could not be started, and its exit status when
    // it ran. One of them is 0 in every case.
    recordedOpeningOutcome outcome;
    std::string reason; // after the message's blank line
};

void PrintTo(const helpFailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases serve two tests, one for the help page and one for the home page of the About box;
// both have to explain the same failures in the same words.
class helpFailureTest : public applicationTest, public ::testing::WithParamInterface<helpFailureCase> {};

TEST_P(helpFailureTest, aHelpThatCannotBeShownSaysWhy) {
    opener.setOutcome(GetParam().outcome);
    // Whatever errno held before must not be the reason shown.
    errno = EPERM;
    win->chooseMenuCommand(commandHelp);
    // The opener runs beside the program, so its end is noticed on a later tick of the clock and
    // not inside the command.
    win->advanceTime(300);
    // The path on a line of its own, for opening the page by hand.
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Ошибка открытия справки\n" + programFolder() +
                                                   "/help.htm\n\n" + GetParam().reason});
    EXPECT_EQ(boxes()[0].icon, boxIcon::error);
    // Said once.
    win->advanceTime(1000);
    EXPECT_EQ(boxes().size(), 1u);
}

// The first case is told by the system's own text for the error code, the others by a text for the
// exit status of xdg-open: 2, 3 and 4 have different meanings to the user and need different
// sentences.
INSTANTIATE_TEST_SUITE_P(
    failures, helpFailureTest,
    ::testing::Values(
        helpFailureCase{"openerMissing", {ENOENT, 0}, std::strerror(ENOENT)},
        helpFailureCase{"noHandler", {0, 3}, "xdg-open: no program that opens this kind of file was found"},
        helpFailureCase{"handlerFailed", {0, 4}, "xdg-open: the program that opens the file failed"},
        helpFailureCase{"noSuchFile", {0, 2}, "xdg-open: the file does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(applicationTest, aFailedFileTypeRegistrationIsShownOverTheWindow) {
    // The failure has no text of its own, just an error code, so the message takes the system's
    // text for it. The return type is written out because the lambda returns a failure and not a
    // result.
    app.registerFileTypeWith([]() -> result<void> { return failure{{}, EACCES}; });
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Ошибка регистрации типа файла в системе!\n\n" +
                                                   std::string(std::strerror(EACCES))});
    // A registration that succeeds is silent: the number of boxes stays at one.
    app.registerFileTypeWith([] { return success(); });
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(applicationTest, aboutOpensTheHomePageAndStaysOpenUntilOk) {
    // A reference and not a copy, so the list also shows what is opened later in the test.
    const std::vector<std::string>& opened = opener.opened();
    bool stillOpen = false;
    win->scriptDialogs([&](modalDialog& dialog) {
        auto* about = dynamic_cast<aboutDialog*>(&dialog);
        ASSERT_NE(about, nullptr);
        about->openHomePage();
        // Read before the Return is injected, so it tells whether opening the page by itself has
        // closed the dialog. The key is then handled by the dialog's own loop once this script has
        // returned.
        stillOpen = !dialog.finished;
        win->injectKey(keyReturn);
    });
    win->chooseMenuCommand(commandAbout);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/projects/show?p=velmo&for=pda&ver=17"), std::string::npos) << opened[0];
    // Searching backwards from position 0 can match at the start alone, so a result of 0 means
    // that the address begins with this text.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_P(helpFailureTest, aHomePageThatCannotBeShownSaysWhyOverTheAboutBox) {
    const std::vector<std::string>& opened = opener.opened();
    opener.setOutcome(GetParam().outcome);
    errno = EPERM;
    std::vector<std::string> saidWhileOpen;
    bool stillOpen = false;
    win->scriptDialogs([&](modalDialog& dialog) {
        auto* about = dynamic_cast<aboutDialog*>(&dialog);
        ASSERT_NE(about, nullptr);
        about->openHomePage();
        // The opener's end is looked at while the dialog runs.
        win->advanceTime(300);
        // A copy taken while the dialog is still open. It shows that the message came over the box
        // and was not held back until the box was closed.
        saidWhileOpen = boxTexts();
        stillOpen = !dialog.finished;
        win->injectKey(keyReturn);
    });
    win->chooseMenuCommand(commandAbout);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], homePageAddress);
    EXPECT_TRUE(stillOpen);
    // Unlike the message about the help, this one has no line with a path: the reason follows
    // directly after the blank line.
    ASSERT_EQ(saidWhileOpen,
              std::vector<std::string>{"Ошибка при переходе на страницу!\n\n" + GetParam().reason});
    EXPECT_EQ(boxes()[0].icon, boxIcon::error);
    win->advanceTime(1000);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 0);
}

// ---- the command line

TEST_F(applicationTest, theCommandLineNamesTheProjectFileToOpen) {
    soundProject saved;
    newProject(saved, projects);
    saved.name = "a";
    // The second track tells the loaded project from a new one, which has a single track; the name
    // alone would not show that the content was read.
    saved.tracks.push_back(newTrack());
    saved.tracks[0]->number = 1;
    saved.tracks[1]->number = 2;
    ASSERT_TRUE(saveProject(saved, projects));
    const std::string file = projectFile("a");
    // A file manager hands over such a name as it is.
    saved.name = "say \"hi\"";
    ASSERT_TRUE(saveProject(saved, projects));
    const std::string quoted = projectFile(saved.name);

    struct startCase {
        std::string commandLine;
        std::string name;
        size_t tracks;
    };
    // A line that begins with a quotation mark names the file up to the closing one, and the rest
    // is left out. Otherwise the line is the path as a whole, so quotation marks inside a file
    // name stay part of it.
    const std::vector<startCase> cases = {
        {"", "Новый звук", 1},
        {"abc", "Новый звук", 1}, // shorter than 4 characters
        {"\"" + file + "\"", "a", 2},
        {"\"" + file + "\" --more", "a", 2},
        {file, "a", 2},
        {quoted, "say \"hi\"", 2},
    };
    for (const auto& c : cases) {
        restart(c.commandLine);
        ASSERT_NE(app.project(), nullptr) << c.commandLine;
        EXPECT_EQ(project().name, c.name) << c.commandLine;
        EXPECT_EQ(project().tracks.size(), c.tracks) << c.commandLine;
        ASSERT_NE(editor(), nullptr) << c.commandLine;
        EXPECT_EQ(editor()->lines.at(0)->text, "Дорожка 001") << c.commandLine;
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(applicationTest, aCommandLineFileThatCannotBeReadLeavesAnEditorAllTheSame) {
    // The line is long enough to be taken for a file name, so the program tries to load it and
    // reports the failure, where a shorter line is passed over in silence.
    restart(path("missing.vlm"));
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "Новый звук") << "not the name of the file that failed";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].icon, boxIcon::error);
    ASSERT_NE(editor(), nullptr);
    // The project has no tracks, so its editor consists of the one line for adding the first. The
    // program can be used from there.
    ASSERT_EQ(editor()->lines.size(), 1u); // the line that adds a track
    EXPECT_EQ(editor()->lines[0]->text, "Добавить дорожку");
}

// ---- the message host

TEST_F(applicationTest, messagesGoToTheWindowsBoxes) {
    struct messageCase {
        messageIcon icon;
        boxIcon shown;
        messageButtons buttons;
        // Empty when no answer is scripted. The headless window then answers an OK box with OK and
        // a Yes/No box with No, so a forgotten answer does not agree to anything.
        std::optional<boxAnswer> scripted;
        messageAnswer answer;
        boxButtons shownButtons;
    };
    const std::vector<messageCase> cases = {
        {messageIcon::error, boxIcon::error, messageButtons::ok, std::nullopt, messageAnswer::ok,
         boxButtons::ok},
        {messageIcon::warning, boxIcon::warning, messageButtons::yesNo, boxAnswer::yes, messageAnswer::yes,
         boxButtons::yesNo},
        {messageIcon::information, boxIcon::information, messageButtons::yesNo, boxAnswer::no,
         messageAnswer::no, boxButtons::yesNo},
        {messageIcon::warning, boxIcon::warning, messageButtons::yesNo, std::nullopt, messageAnswer::no,
         boxButtons::yesNo},
        {messageIcon::warning, boxIcon::warning, messageButtons::yesNoCancel, boxAnswer::cancel,
         messageAnswer::cancel, boxButtons::yesNoCancel},
        {messageIcon::warning, boxIcon::warning, messageButtons::yesNoCancel, boxAnswer::no,
         messageAnswer::no, boxButtons::yesNoCancel},
        // A Cancel that a Yes/No box cannot have is its No.
        {messageIcon::warning, boxIcon::warning, messageButtons::yesNo, boxAnswer::cancel, messageAnswer::no,
         boxButtons::yesNo},
    };
    for (const auto& c : cases) {
        if (c.scripted)
            win->scriptAnswer(*c.scripted);
        // Goes through the application's message host, so the translation of icons, buttons and
        // answers is checked in both directions.
        EXPECT_EQ(app.out.showMessage("Текст", c.icon, c.buttons), c.answer);
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes().back().text, "Текст");
        EXPECT_EQ(boxes().back().caption, "Velmo Sound Tool");
        EXPECT_EQ(boxes().back().icon, c.shown);
        EXPECT_EQ(boxes().back().buttons, c.shownButtons);
        EXPECT_FALSE(boxes().back().foreground);
    }
    // The longer form brings its own caption and asks for the foreground; the short one above uses
    // the program's name and does not.
    app.out.showMessageTitled("Вопрос", "Заголовок", messageIcon::warning, messageButtons::yesNo, true);
    EXPECT_EQ(boxes().back().caption, "Заголовок");
    EXPECT_TRUE(boxes().back().foreground);
}

// ---- the text dialog

struct askCase {
    const char* what;
    // Empty for no initial text at all.
    std::optional<std::string> initial;
    // Counted in characters and not in bytes: three Cyrillic letters take six bytes in UTF-8 and
    // still fit a maximum of 3.
    size_t maximum;
    std::function<void(headlessWindow&)> user;
    // Empty when the dialog was cancelled or left without an end. This differs from an empty
    // string, which is a confirmed empty field.
    std::optional<std::string> answer;
};

TEST_F(applicationTest, askTextReturnsWhatWasConfirmed) {
    // Makes the user's part from a text. The inner function is called after this one has returned,
    // so it holds the text by value.
    auto typing = [](std::string text) {
        return [text](headlessWindow& w) {
            w.injectText(text);
            w.injectKey(keyReturn);
        };
    };
    // An initial text starts out selected: the first key or a backspace replaces all of it, while
    // keys that follow add to what has been typed. So "но" takes the place of "старое" and "вое"
    // completes it to "новое".
    const std::vector<askCase> cases = {
        {"OK on an empty field", std::nullopt, 32, [](headlessWindow& w) { w.injectKey(keyReturn); },
         std::string()},
        {"typing stops at the maximum", std::nullopt, 5, typing("abcdefgh"), "abcde"},
        {"the maximum counts characters", std::nullopt, 3, typing("абвгд"), "абв"},
        {"a long initial text", "abcdefghij", 4, [](headlessWindow& w) { w.injectKey(keyReturn); }, "abcde"},
        {"the first key replaces the initial text", "старое", 32, typing("н"), "н"},
        {"later keys add", "старое", 32,
         [](headlessWindow& w) {
             w.injectText("но");
             w.injectText("вое");
             w.injectKey(keyReturn);
         },
         "новое"},
        {"backspace clears the selected text", "abc", 32,
         [](headlessWindow& w) {
             w.injectKey(keyBackspace);
             w.injectKey(keyReturn);
         },
         std::string()},
        {"cancel", "abc", 32,
         [](headlessWindow& w) {
             w.injectText("x");
             w.injectKey(keyEscape);
         },
         std::nullopt},
        {"a dialog nobody ends", "abc", 32, [](headlessWindow&) {}, std::nullopt},
    };
    for (const auto& c : cases) {
        win->scriptDialogs([this, &c](modalDialog& dialog) {
            auto* ask = dynamic_cast<askTextDialog*>(&dialog);
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->title, "Заголовок");
            EXPECT_EQ(ask->help, "Помощь");
            // Injects the input and returns; the dialog handles it in its own loop afterwards. A
            // case that injects nothing shows what comes back when the dialog is left unfinished.
            c.user(*win);
        });
        EXPECT_EQ(askText(*win, app.metrics, "Заголовок", std::string("Помощь"), c.initial, c.maximum),
                  c.answer)
            << c.what;
    }
}

// ---- the pointer while the program works

// A screen that notes the window's pointer at every paint: what the user sees while long work
// pumps the messages.
class pointerProbeScreen : public recordingScreen {
public:
    // The parameter has the name of the member: in w(w) the outer one is the member and the inner
    // one the parameter. The window is held by reference and has to outlive the screen.
    pointerProbeScreen(application& app, const window& w) : recordingScreen(app), w(w) {}
    void paint(deviceContext& dc, int32_t width, int32_t height) override {
        recordingScreen::paint(dc, width, height);
        seen.push_back(w.currentPointerShape());
    }

    const window& w;
    std::vector<pointerShape> seen;
};

TEST_F(applicationTest, theCleanUpShowsTheBusyPointerUntilItsReport) {
    writeFile("Звук.vlm", {1});
    // 2048 bytes are the 2 КБ in the report. The project file of the same name makes this WAV one
    // that can be calculated again.
    writeFile("Звук.wav", std::vector<unsigned char>(2048, 1));
    auto owned = std::make_unique<pointerProbeScreen>(app, *win);
    // The reference is taken before the screen is handed over; the application owns the screen
    // from then on, and the reference is good as long as that screen is shown.
    pointerProbeScreen& probe = *owned;
    app.showScreen(std::move(owned));
    win->advanceTime(0);
    // The first showing has painted the screen with the ordinary pointer. Forgetting this leaves
    // the paints that happen during the command.
    probe.seen.clear();
    app.repaint(); // painted by the clean-up's own message pumping
    app.command(commandCleanUp);
    EXPECT_EQ(probe.seen, std::vector<pointerShape>{pointerShape::busy});
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Временные файлы удалены, освобождено 2 КБ."});
    EXPECT_EQ(boxes()[0].pointer, pointerShape::arrow) << "the report waits for a tap";
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
}

TEST_F(applicationTest, aRenderingShowsTheBusyPointerThatStillTakesACancellingTap) {
    auto owned = std::make_unique<pointerProbeScreen>(app, *win);
    pointerProbeScreen& probe = *owned;
    app.showScreen(std::move(owned));
    win->advanceTime(0);
    probe.seen.clear();
    app.command(commandPlay);
    // Without a single paint the loop below would have nothing to compare and would pass.
    ASSERT_FALSE(probe.seen.empty()) << "the progress text is painted";
    for (pointerShape seen : probe.seen)
        EXPECT_EQ(seen, pointerShape::busyArrow);
    EXPECT_TRUE(exists(path("Новый звук.wav")));
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(applicationTest, aCancelledRenderingGivesTheArrowBackForItsMessageAndAfter) {
    queueTap(10, 10); // closes the progress window at its first text
    app.command(commandPlay);
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Расчет звука отменен."});
    // Every box keeps the pointer that was shown when it came up. A user who has to answer should
    // see the arrow and not the sign for work in progress.
    EXPECT_EQ(boxes()[0].pointer, pointerShape::arrow);
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
}

// ---- where a moved effect stays, and the title of a project opened after a question

TEST_F(applicationTest, aMovedEffectStaysInViewWhereTheListWasScrolled) {
    reshape([this](soundProject& p) {
        for (int i = 0; i < 5; ++i)
            p.tracks[0]->effects.push_back(createEffect(typeGenerate, 100 * (i + 2)));
    });
    // The fifth of six effects, so there is a neighbour to change places with in both directions.
    // The address identifies it, because its index changes with each move.
    const soundEffect* moved = track(0).effects.at(4).get();
    // Whole rows only: the division drops a row that is cut off at the bottom, which would not
    // count as in view.
    const size_t shownRows = clientHeight / row;
    auto lineOf = [this](const soundEffect* effect) {
        for (size_t i = 0; i < editor()->lines.size(); ++i)
            if (editor()->lines[i]->isEffectLine && editor()->lines[i]->lineEffect() == effect)
                return i;
        return size_t(-1);
    };
    for (int choice : {commandMoveEffectUp, commandMoveEffectDown}) {
        SCOPED_TRACE(choice);
        // Scrolls so that the effect's line is the first one shown; the tap on row 0 below
        // therefore opens the menu of this effect.
        editor()->showEffectLine(moved);
        app.repaint();
        win->advanceTime(0);
        ASSERT_GE(editor()->topLine, shownRows) << "the effect is far below the first page";
        tapRow(0, menuX);
        choosePopupCommand(choice);
        ASSERT_NE(editor(), nullptr);
        const size_t at = lineOf(moved);
        // The largest size_t is what lineOf() returns for an effect without a line. Without this
        // check it would pass the lower bound that follows.
        ASSERT_NE(at, size_t(-1));
        EXPECT_GE(at, editor()->topLine);
        EXPECT_LT(at, editor()->topLine + shownRows);
    }
    // The first round moves it up to index 3 and the second brings it back to 4, so both commands
    // have really been carried out.
    EXPECT_EQ(track(0).effects.at(4).get(), moved) << "moved up and back down";
}

TEST_F(applicationTest, aProjectOpenedAfterTheVersionQuestionIsNamedInTheTitle) {
    struct opening {
        const char* what;
        std::function<void(const std::string& file)> open;
    };
    const std::vector<opening> cases = {
        {"chosen in the browser",
         [this](const std::string&) {
             win->chooseMenuCommand(commandOpen);
             win->advanceTime(0);
             tap(clientWidth / 2, browserRowOf("later.vlm"));
         }},
        // On the desktop the question's box takes the release of the press that chose the file.
        {"chosen in the browser, the release taken by the box",
         [this](const std::string&) {
             win->chooseMenuCommand(commandOpen);
             win->advanceTime(0);
             // A press without a release: the file is chosen on the press, and the release that
             // normally follows does not arrive. The title has to be right without the help of
             // that further event.
             win->injectStylusDown(clientWidth / 2, browserRowOf("later.vlm"));
             win->advanceTime(0);
         }},
        {"handed over by a later start", [this](const std::string& file) { handOverFromLaterStart(file); }},
    };
    for (const opening& c : cases) {
        SCOPED_TRACE(c.what);
        restart("");
        writeOtherProject("later");
        auto bytes = readFile(projectFile("later"));
        bytes[sizeof projectMagic] = 2; // the version byte
        writeFile("later.vlm", bytes);
        // Yes opens the file in spite of its version, and so the project is named after it, unlike
        // a load that is refused.
        win->scriptAnswer(boxAnswer::yes);
        c.open(projectFile("later"));
        ASSERT_NE(app.project(), nullptr);
        ASSERT_EQ(project().name, "later");
        EXPECT_EQ(boxTexts().back(), "Не совпадает версия формата файла, открыть все равно?");
        // The question interrupts the opening, so the title has to be set once it has been
        // answered and not just on the direct way.
        EXPECT_EQ(win->title(), "later — Velmo Sound Tool");
    }
}

// Saving and opening paint nothing while they work: the pointer they showed is in the window's
// record of its shapes.
TEST_F(applicationTest, savingAndOpeningAFileShowTheBusyPointerWhileTheyWork) {
    // Returns the pointer shapes that were added while the work ran. The start is remembered as an
    // index, since iterators could become invalid when the record grows.
    auto shapesDuring = [this](const std::function<void()>& work) {
        const size_t before = win->pointerChanges().size();
        work();
        return std::vector<pointerShape>(win->pointerChanges().begin() + std::ptrdiff_t(before),
                                         win->pointerChanges().end());
    };
    const std::vector<pointerShape> busyThenArrow{pointerShape::busy, pointerShape::arrow};

    EXPECT_EQ(shapesDuring([this] { app.command(commandSave); }), busyThenArrow);
    EXPECT_TRUE(exists(projectFile("Новый звук")));

    writeOtherProject("later");
    // The whole way of a file handed over, from the tick of the instance timer to the new editor,
    // changes the pointer twice: to busy and back to the arrow.
    EXPECT_EQ(shapesDuring([this] { handOverFromLaterStart(projectFile("later")); }), busyThenArrow);
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "later");
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
}

} // namespace

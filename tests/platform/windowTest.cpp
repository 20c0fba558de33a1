// The main window through its headless backend: layout, the order events arrive in, timers on the
// virtual clock, the soft-key bar and its menus, message boxes, edit boxes and dialogs.

#include "platform/windowHeadless.h"
#include "windowTestEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h> // mkdtemp

using namespace windowTesting;

namespace {

using strings = std::vector<std::string>;

// The tests count it by exact equality, so it has to differ from whatever the bars, menus and
// boxes draw themselves.
constexpr colour paintColour = rgb(10, 200, 30);

class windowTest : public ::testing::Test {
protected:
    // Can be called again within a test: the new window replaces the old one, so references to the
    // earlier window or its picture must not be used afterwards. The log is cleared last, after
    // the first paint. A painter or handler set in events stays in force across calls.
    void open(int32_t screenWidth = 240, int32_t screenHeight = 320) {
        owned = window::createHeadless({screenWidth, screenHeight, 1, "Velmo Sound Tool"}, events);
        win = dynamic_cast<headlessWindow*>(owned.get());
        ASSERT_NE(win, nullptr);
        win->pumpMessages(); // the first paint
        events.log.clear();
    }

    // A tap on the soft-key bar, in client coordinates as the injection takes them.
    void tapBar(bool right) {
        // The quarter points of the width are the middles of the two keys: 60 and 180 on a screen
        // 240 wide.
        int32_t x = right ? win->clientWidth() * 3 / 4 : win->clientWidth() / 4;
        // Client y starts under the title strip, so the bar begins at clientHeight. It is as high
        // as the strip, and half of that hits its middle: 268 + 13 = 281 on a screen 320 high.
        int32_t y = win->clientHeight() + win->clientTop() / 2;
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
        win->pumpMessages();
    }

    // Comes first because the window is created on it: members are destroyed in reverse order, so
    // the window goes while its events still exist. win is a plain view of what owned holds.
    recordingEvents events;
    std::unique_ptr<window> owned;
    headlessWindow* win = nullptr;
};

// ---- layout and painting

TEST_F(windowTest, barsTakeTheirShareAndTheClientAreaTheRest) {
    struct layoutCase {
        int32_t screenWidth, screenHeight;
        int32_t clientWidth, clientHeight, clientTop;
    };
    // Title and bar take the same height each, 26 for 320 pixels of the long side: 800 gives 65,
    // and 800 - 2 * 65 leaves 670. At 320x240 the long side is still 320, hence 240 - 2 * 26 =
    // 188.
    const std::vector<layoutCase> cases = {
        {240, 320, 240, 268, 26},
        {480, 640, 480, 536, 52},
        {320, 240, 320, 188, 26}, // landscape: the bars follow the long side
        {600, 800, 600, 670, 65},
    };
    for (const auto& c : cases) {
        open(c.screenWidth, c.screenHeight);
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        EXPECT_EQ(win->clientWidth(), c.clientWidth);
        EXPECT_EQ(win->clientHeight(), c.clientHeight);
        EXPECT_EQ(win->clientTop(), c.clientTop);

        events.painter = [](deviceContext& dc, int32_t w, int32_t h) {
            dc.fillRect({0, 0, w, h}, brush::solid(paintColour));
        };
        win->invalidate();
        win->pumpMessages();
        const bitmap& screen = win->screenPicture();
        ASSERT_EQ(screen.width(), c.screenWidth);
        ASSERT_EQ(screen.height(), c.screenHeight);
        rect client = rect::at(0, c.clientTop, c.clientWidth, c.clientHeight);
        // The two equal counts together say that the paint fills the client area to the last pixel
        // and spills nothing onto the bars.
        EXPECT_EQ(countColour(screen, paintColour, client), c.clientWidth * c.clientHeight);
        EXPECT_EQ(countColour(screen, paintColour, screen.bounds()), c.clientWidth * c.clientHeight);
        EXPECT_EQ(events.log.back(),
                  "paint " + std::to_string(c.clientWidth) + "x" + std::to_string(c.clientHeight));
        events.painter = nullptr;
    }
}

TEST_F(windowTest, paintContextComesPreparedOnTheClientPicture) {
    open();
    bool checked = false;
    events.painter = [&](deviceContext& dc, int32_t w, int32_t h) {
        checked = true;
        EXPECT_EQ(dc.width(), w);
        EXPECT_EQ(dc.height(), h);
        EXPECT_EQ(dc.currentBrush().style, brush::kind::solid);
        EXPECT_EQ(dc.currentBrush().c, lightGrey);
        EXPECT_FALSE(dc.currentPen().null);
        EXPECT_EQ(dc.currentPen().c, black);
        EXPECT_EQ(dc.currentBackgroundMode(), backgroundMode::transparent);
        ASSERT_NE(dc.currentFont(), nullptr);
        EXPECT_EQ(dc.currentFont()->request().face, "Tahoma");
        EXPECT_EQ(dc.currentFont()->request().pixelHeight, 13);
        EXPECT_EQ(dc.currentFont()->request().weight, 400);
        EXPECT_EQ(dc.currentFont()->request().edges, fontEdges::crisp);
        // A handler leaving other things selected does not change the next paint's start.
        dc.selectBrush(blackBrush());
        dc.setBackgroundMode(backgroundMode::opaque);
    };
    // The second round is the one that tests the reset: it starts after the first left a black
    // brush and an opaque background selected, and must still find the defaults.
    for (int round = 0; round < 2; ++round) {
        win->invalidate();
        win->pumpMessages();
    }
    EXPECT_TRUE(checked);
}

TEST_F(windowTest, theClientPictureKeepsWhatAPaintLeavesUndrawn) {
    open();
    int paints = 0;
    events.painter = [&](deviceContext& dc, int32_t, int32_t) {
        // Drawn in the first paint and not in the second, so the colour found at the end must have
        // survived in the window's own picture.
        if (paints++ == 0)
            dc.fillRect({0, 0, 10, 10}, brush::solid(paintColour));
    };
    win->invalidate();
    win->pumpMessages();
    win->invalidate();
    win->pumpMessages();
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(win->screenPicture().pixel(5, win->clientTop() + 5), paintColour);
}

TEST_F(windowTest, directDrawingShowsAtOnceWithoutAPaint) {
    open();
    int before = win->paintCount();
    deviceContext& dc = win->beginDirectDrawing();
    EXPECT_EQ(dc.currentBrush().c, lightGrey);
    dc.fillRect({20, 30, 40, 50}, brush::solid(paintColour));
    // Until endDirectDrawing the drawing is held back from the screen picture. Afterwards it is
    // there without a paint event, and the square of 20 by 20 counts 400 pixels.
    EXPECT_NE(win->screenPicture().pixel(25, win->clientTop() + 35), paintColour);
    win->endDirectDrawing();
    EXPECT_EQ(win->screenPicture().pixel(25, win->clientTop() + 35), paintColour);
    EXPECT_EQ(countColour(win->screenPicture(), paintColour, win->screenPicture().bounds()), 400);
    EXPECT_EQ(win->paintCount(), before);
}

TEST_F(windowTest, rotationTurnsTheScreenAndThePaintSize) {
    open(480, 640);
    win->setRotated(true);
    win->pumpMessages();
    EXPECT_EQ(win->clientWidth(), 640);
    // The bars keep their 52 pixels when the screen turns, as its long side is 640 either way; 480
    // - 104 leaves 376.
    EXPECT_EQ(win->clientHeight(), 480 - 2 * 52);
    EXPECT_EQ(win->screenPicture().width(), 640);
    EXPECT_EQ(win->screenPicture().height(), 480);
    // One paint, though the test asked for none: turning the screen requests it.
    EXPECT_EQ(events.log, strings{"paint 640x376"});
    win->setRotated(false);
    win->pumpMessages();
    EXPECT_EQ(win->clientWidth(), 480);
    EXPECT_EQ(win->clientHeight(), 536);
    EXPECT_EQ(events.log.back(), "paint 480x536");
}

// ---- input order and the queue

TEST_F(windowTest, stylusReachesTheClientInClientCoordinates) {
    open();
    win->injectStylusMove(1, 1); // no press: not delivered
    win->injectStylusDown(10, 20);
    win->injectStylusMove(15, 25);
    win->injectStylusMove(300, -40); // dragged off the client area: kept at its edge
    win->injectStylusUp(15, 26);
    win->injectStylusMove(2, 2);
    win->pumpMessages();
    // 300 is cut to the last column, 239, and -40 to 0. The moves before the press and after the
    // lift are missing because a move is delivered while the stylus is down and not otherwise.
    EXPECT_EQ(events.log, (strings{"down 10,20", "move 15,25", "move 239,0", "up 15,26"}));
}

TEST_F(windowTest, aPressStartingOnABarNeverReachesTheClient) {
    open();
    // The place of the press decides who gets the whole gesture: the later move and the lift lie
    // in the client area and still go unreported.
    int32_t barY = win->clientHeight() + 5;
    win->injectStylusDown(100, barY);
    win->injectStylusMove(100, 50);
    win->injectStylusUp(100, 50);
    win->injectStylusDown(100, -10); // the title strip
    win->injectStylusMove(100, 60);
    win->injectStylusUp(100, 60);
    win->pumpMessages();
    EXPECT_EQ(events.log, strings{});
}

TEST_F(windowTest, paintRequestsCoalesceAndComeAfterWaitingInput) {
    open();
    int before = win->paintCount();
    win->injectStylusDown(5, 5);
    for (int i = 0; i < 5; ++i)
        win->invalidate();
    win->injectKey(keyReturn);
    win->injectStylusUp(5, 5);
    win->pumpMessages();
    // The five requests were made between the press and the key, yet a single paint comes after
    // all the input.
    EXPECT_EQ(events.log, (strings{"down 5,5", "key 13", "up 5,5", "paint 240x268"}));
    EXPECT_EQ(win->paintCount(), before + 1);
    win->pumpMessages();
    EXPECT_EQ(win->paintCount(), before + 1); // nothing asked for since
}

TEST_F(windowTest, pumpingFromInsideAHandlerDispatchesEachEventOnce) {
    open();
    // Pumps again while the outer pump is still handing out key 1. The inner call takes keys 2 and
    // 3 and the paint, so the outer one finds nothing left to repeat. The timer likewise must not
    // fire again from within its own handler.
    events.onEvent = [&](const std::string& entry) {
        if (entry == "key 1" || entry == "timer 9") {
            win->invalidate();
            win->pumpMessages();
        }
    };
    win->setTimer(9, 10);
    win->injectKey(1);
    win->injectKey(2);
    win->injectKey(3);
    // The test calls no pump of its own: advancing the time first delivers the waiting keys and
    // then the timer at 10.
    win->advanceTime(10);
    EXPECT_EQ(events.log, (strings{"key 1", "key 2", "key 3", "paint 240x268", "timer 9", "paint 240x268"}));
}

TEST_F(windowTest, runReturnsThePostedCodeOrWhenNothingCanHappen) {
    open();
    win->setTimer(1, 1000); // the virtual clock does not move by itself
    win->injectKey(7);
    // With the input used up and the clock still, waiting for timer 1 would not end, so run gives
    // back 0 with the timer unfired.
    EXPECT_EQ(win->run(), 0);
    EXPECT_EQ(events.log, strings{"key 7"});

    events.onEvent = [&](const std::string& entry) {
        if (entry == "key 8")
            win->postQuit(3);
    };
    win->injectKey(8);
    win->injectKey(9); // already waiting: dispatched before the loop ends
    EXPECT_EQ(win->run(), 3);
    EXPECT_EQ(events.log, (strings{"key 7", "key 8", "key 9"}));
}

// ---- timers

TEST_F(windowTest, timersFireInOrderOnTheVirtualClock) {
    struct timerCase {
        const char* name;
        std::function<void(headlessWindow&)> act;
        strings expected;
    };
    // The times follow from the settings. Set again at 50 with an interval of 200, timer 1 is due
    // at 250, and the tick it had at 100 is dropped. With intervals of 30 and 50 over a span of
    // 100, timer 1 fires at 30, 60 and 90 and timer 2 at 50 and 100.
    const std::vector<timerCase> cases = {
        {"periodic until killed",
         [](headlessWindow& w) {
             w.setTimer(1, 100);
             w.advanceTime(350);
             w.killTimer(1);
             w.advanceTime(500);
         },
         {"timer 1 at 100", "timer 1 at 200", "timer 1 at 300"}},
        {"setting an id again replaces its timer",
         [](headlessWindow& w) {
             w.setTimer(1, 100);
             w.advanceTime(50);
             w.setTimer(1, 200);
             w.advanceTime(300);
         },
         {"timer 1 at 250"}},
        {"two timers interleave",
         [](headlessWindow& w) {
             w.setTimer(1, 30);
             w.setTimer(2, 50);
             w.advanceTime(100);
         },
         {"timer 1 at 30", "timer 2 at 50", "timer 1 at 60", "timer 1 at 90", "timer 2 at 100"}},
        {"nothing before its time",
         [](headlessWindow& w) {
             w.setTimer(1, 100);
             w.advanceTime(99);
             w.pumpMessages();
         },
         {}},
    };
    for (const auto& c : cases) {
        open();
        SCOPED_TRACE(c.name);
        strings fired;
        events.onEvent = [&](const std::string& entry) {
            // now() is read inside the handler, so it gives the time of the tick itself: the clock
            // steps from one due time to the next and does not jump to the end of the advance.
            if (entry.rfind("timer", 0) == 0)
                fired.push_back(entry + " at " + std::to_string(win->now()));
        };
        c.act(*win);
        EXPECT_EQ(fired, c.expected);
    }
}

// The application's tap repetition kills and restarts its timer on every tick.
TEST_F(windowTest, aTimerRestartedFromItsHandlerKeepsItsRhythm) {
    open();
    strings fired;
    int interval = 300;
    // The new interval counts from the tick being handled, so after 300 come 400, 500 and 600,
    // while 700 lies past the 650 advanced.
    events.onEvent = [&](const std::string& entry) {
        if (entry != "timer 114")
            return;
        fired.push_back(std::to_string(win->now()));
        win->killTimer(114);
        interval = 100;
        win->setTimer(114, uint32_t(interval));
    };
    win->setTimer(114, uint32_t(interval));
    win->advanceTime(650);
    EXPECT_EQ(fired, (strings{"300", "400", "500", "600"}));
}

// ---- focus, closing

TEST_F(windowTest, focusLossReachesTheApplicationAndClosesMenus) {
    open();
    win->setSoftKeyBar(testBar());
    tapBar(true);
    ASSERT_EQ(headlessOpenMenus(*win), 1);
    win->injectFocusLoss();
    win->pumpMessages();
    EXPECT_EQ(events.log.back(), "focusLost");
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

TEST_F(windowTest, closingAsksFirstThenDestroysAndQuits) {
    open();
    // A refused close leaves the window alive: the key injected after it is still delivered.
    events.allowClose = false;
    win->close();
    EXPECT_EQ(events.log, strings{"closeRequested"});
    win->injectKey(5);
    win->pumpMessages();
    EXPECT_EQ(events.log.back(), "key 5");

    events.allowClose = true;
    // Due at 10, so the advance by 100 after the close would fire it if a closed window still
    // served timers.
    win->setTimer(1, 10);
    win->close();
    EXPECT_EQ(events.log, (strings{"closeRequested", "key 5", "closeRequested", "destroyed"}));
    EXPECT_EQ(win->run(), 0);
    win->injectKey(6);
    win->advanceTime(100);
    EXPECT_EQ(events.log.back(), "destroyed"); // a closed window delivers nothing more
}

// ---- the soft-key bar and its menus

TEST_F(windowTest, leftSoftKeySendsItsCommand) {
    open();
    win->setSoftKeyBar(testBar());
    win->pressLeftSoftKey();
    EXPECT_EQ(events.log, strings{"command 40000"});

    // A press that leaves the key before it is lifted sends nothing.
    int32_t y = win->clientHeight() + win->clientTop() / 2;
    // The press starts on the left key at x = 20 and is lifted at 200, on the right one. Neither
    // acts: no command is sent and no menu opens.
    win->injectStylusDown(20, y);
    win->injectStylusMove(200, y);
    win->injectStylusUp(200, y);
    win->pumpMessages();
    EXPECT_EQ(events.log, strings{"command 40000"});
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

TEST_F(windowTest, softKeyTextsAreDrawnOnTheirHalves) {
    open();
    const bitmap& screen = win->screenPicture();
    // On 240x320 the bar runs from 26 + 268 = 294 to 320, and the halves meet at x = 120.
    rect left{0, win->clientTop() + win->clientHeight(), 120, 320};
    rect right{120, left.top, 240, 320};
    // There is no white here before the texts are set, so the white counted later is theirs.
    EXPECT_EQ(countColour(screen, white, left), 0);
    win->setSoftKeyBar(testBar());
    win->pumpMessages();
    EXPECT_GT(countColour(win->screenPicture(), white, left), 20);
    EXPECT_GT(countColour(win->screenPicture(), white, right), 20);
    EXPECT_GT(countColour(win->screenPicture(), white, {0, 0, 240, win->clientTop()}), 50); // the title
}

TEST_F(windowTest, chooseMenuCommandOpensEveryMenuOnTheWay) {
    open();
    win->setSoftKeyBar(testBar());
    // Goes down to the item through its parents, and the application hears menuOpening for each
    // menu on the way: the right key's menu, the one with "Частота", then the rates, and at the
    // end the command.
    win->chooseMenuCommand(32796);
    EXPECT_EQ(events.log,
              (strings{"menuOpening Выход", "menuOpening Частота", "menuOpening 11025", "command 32796"}));
    EXPECT_EQ(headlessOpenMenus(*win), 0);

    events.log.clear();
    win->chooseMenuCommand(40003);
    EXPECT_EQ(events.log, (strings{"menuOpening Выход", "command 40003"}));

    events.log.clear();
    // An unknown command still opens the right key's menu, which is closed again with nothing
    // sent.
    win->chooseMenuCommand(12345); // in no menu
    EXPECT_EQ(events.log, (strings{"menuOpening Выход"}));
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

TEST_F(windowTest, radioMarksSetWhileOpeningStayAndAreDrawn) {
    open();
    win->setSoftKeyBar(testBar());
    bool marking = false;
    // Runs while a menu is opening, early enough for the marks to be in its picture. The flag
    // keeps the handler quiet for the first picture and lets it mark for the second.
    events.opening = [&](menu& m) {
        if (marking)
            checkRadioItem(m, 32795, 32797, 32796);
    };
    // Down the menu by keys: Up wraps to "Настройки", Right opens it and then "Частота".
    auto openRates = [&] {
        tapBar(true);
        win->injectKey(keyUp);
        win->injectKey(keyRight);
        win->injectKey(keyRight);
        win->pumpMessages();
        EXPECT_EQ(headlessOpenMenus(*win), 3);
    };
    openRates();
    bitmap unmarked = win->screenPicture();
    win->injectKey(keyEscape);
    win->injectKey(keyEscape);
    win->injectKey(keyEscape);
    win->pumpMessages();
    ASSERT_EQ(headlessOpenMenus(*win), 0);

    marking = true;
    openRates();
    bitmap marked = win->screenPicture();
    EXPECT_NE(marked, unmarked);
    int differing = 0;
    for (int32_t y = 0; y < marked.height(); ++y)
        for (int32_t x = 0; x < marked.width(); ++x)
            differing += marked.pixel(x, y) != unmarked.pixel(x, y);
    EXPECT_GT(differing, 10);
    EXPECT_LT(differing, 200); // one dot, not a different menu
    // Follows the same way as the keys: the fifth item, its first entry, then the three rates
    // 32795 to 32797. The marked 32796 is at index 1.
    const menuItem* rate = win->currentSoftKeyBar().rightMenu.items[4].submenu[0].submenu.data();
    EXPECT_FALSE(rate[0].radioMark);
    EXPECT_TRUE(rate[1].radioMark);
    EXPECT_FALSE(rate[2].radioMark);

    win->injectKey(keyReturn); // opening by key lights the first item, "11025"

    win->pumpMessages();
    // Return takes the lit item and not the marked one: 32795 is sent although the mark stands at
    // 32796.
    EXPECT_EQ(events.log.back(), "command 32795");
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

TEST_F(windowTest, theMenuOpensUpwardsFromTheRightKey) {
    open();
    events.painter = [](deviceContext& dc, int32_t w, int32_t h) {
        dc.fillRect({0, 0, w, h}, brush::solid(paintColour));
    };
    win->setSoftKeyBar(testBar());
    win->invalidate();
    win->pumpMessages();
    events.log.clear();
    bitmap closed = win->screenPicture();
    tapBar(true);
    EXPECT_EQ(events.log, strings{"menuOpening Выход"});
    const bitmap& shown = win->screenPicture();
    int32_t barTop = win->clientTop() + win->clientHeight();
    EXPECT_EQ(shown.pixel(239, barTop - 1), black); // the frame's bottom-right corner
    EXPECT_NE(shown.pixel(239, barTop - 1), closed.pixel(239, barTop - 1));
    EXPECT_EQ(shown.pixel(0, barTop - 1), closed.pixel(0, barTop - 1)); // narrower than the screen
    EXPECT_GT(countColour(shown, white, {120, win->clientTop(), 240, barTop}), 1000);

    // A tap outside closes it and goes no further; the right key opens it again and closes it.
    win->injectStylusDown(5, 5);
    win->injectStylusUp(5, 5);
    win->pumpMessages();
    EXPECT_EQ(headlessOpenMenus(*win), 0);
    EXPECT_EQ(win->screenPicture(), closed);
    tapBar(true);
    EXPECT_EQ(headlessOpenMenus(*win), 1);
    tapBar(true);
    EXPECT_EQ(headlessOpenMenus(*win), 0);
    // Two openings for three taps on the key, the third having closed the menu; and no "down 5,5",
    // because the menu swallowed the tap outside it.
    EXPECT_EQ(events.log, (strings{"menuOpening Выход", "menuOpening Выход"}));
}

TEST_F(windowTest, menuItemsAnswerTaps) {
    open();
    win->setSoftKeyBar(testBar());
    tapBar(true);
    // Find the rows of the open menu from its picture: the first item sits at its top.
    const bitmap& shown = win->screenPicture();
    int32_t barTop = win->clientTop() + win->clientHeight();
    int32_t top = barTop - 1;
    // Climbs from the frame's bottom line along column 235, near the menu's right edge, until the
    // pixel above is black. top is then the first row inside the frame.
    while (top > 0 && shown.pixel(235, top - 1) != black)
        --top;
    // Items are 22 pixels high on this screen; the separator 8. Tap the third row (Сохранить).
    int32_t y = top + 1 + 22 + 8 + 11 - win->clientTop();
    win->injectStylusDown(200, y);
    win->injectStylusUp(200, y);
    win->pumpMessages();
    EXPECT_EQ(events.log, (strings{"menuOpening Выход", "command 32780"}));
    EXPECT_EQ(headlessOpenMenus(*win), 0);

    // A tap on a submenu item opens it beside the menu; its items are tapped the same way.
    tapBar(true);
    // The menu opens in the same place again, so top still holds. The sum 1 + 22 + 8 + 22 + 11 =
    // 64 lands 12 pixels into the row after "Сохранить"; the title's height comes off because taps
    // take client coordinates.
    int32_t tools = top + 1 + 22 + 8 + 22 + 11 - win->clientTop();
    win->injectStylusDown(200, tools);
    win->injectStylusUp(200, tools);
    win->pumpMessages();
    EXPECT_EQ(headlessOpenMenus(*win), 2);
    EXPECT_EQ(events.log.back(), "menuOpening Анализатор спектра");
}

TEST(shortcutText, namesKeysAsDesktopMenusDo) {
    // A shortcut is a key code with modifier bits joined on, and the text puts Ctrl before Shift.
    // 0 means no shortcut, and the digits follow keyDigit0 in order, so keyDigit0 + 6 reads "6".
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {ctrlKey('S'), "Ctrl+S"},
        {ctrlKey('S') | keyShift, "Ctrl+Shift+S"},
        {ctrlKey('Q'), "Ctrl+Q"},
        {keyShift | keyTab, ""}, // a key without a name has none with its modifiers either
        {keyF1, "F1"},
        {keyF10, "F10"},
        {keyUp, "Up"},
        {keyDown, "Down"},
        {keyDigit0, "0"},
        {keyDigit0 + 6, "6"},
        {keySpace, "Space"},
        {keyCtrl | keyReturn, "Ctrl+Enter"},
        {keyDelete, "Del"},
        {keyTab, ""},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(shortcutText(key), text) << key;
}

TEST_F(windowTest, menuItemsShowTheirShortcutsRightAlignedAndTheMenuWidensForThem) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        SCOPED_TRACE(w);
        open(w, h);
        const int32_t scale = w / 240;
        events.painter = [](deviceContext& dc, int32_t cw, int32_t ch) {
            dc.fillRect({0, 0, cw, ch}, brush::solid(paintColour));
        };
        win->invalidate();
        win->pumpMessages();
        const int32_t barTop = win->clientTop() + win->clientHeight();
        // Copies the picture while the menu is open, measures the box in that copy and closes the
        // menu with Escape, so that both calls start from a closed menu.
        auto openedBox = [&](const softKeyBar& bar, bitmap& picture) {
            win->setSoftKeyBar(bar);
            win->openSoftKeyMenu();
            win->pumpMessages();
            picture = win->screenPicture();
            const rect box = menuBoxInPicture(picture, w, barTop);
            win->injectKey(keyEscape);
            win->pumpMessages();
            return box;
        };
        bitmap plain, marked; // the pictures with the menu open
        const rect without = openedBox(testBar(), plain);
        softKeyBar bar = testBar();
        bar.rightMenu.items[0].shortcut = ctrlKey('Q'); // "Выход"
        const rect with = openedBox(bar, marked);

        EXPECT_GT(with.width(), without.width()) << "room for the shortcut";
        EXPECT_GT(with.left, 0) << "on the screen";
        EXPECT_EQ(with.top, without.top) << "as high as before";
        // "Выход" is the first row, "Сохранить файл" the one after the separator; inside the frame.
        const int32_t inner = with.right - scale;
        const rect exitRow{with.left + scale, with.top + scale, inner, with.top + scale + 22 * scale};
        // In units of scale the separator takes 8 and a row 22, so this row runs from 8 to 30
        // below the first one; at scale 2 that is 16 to 60 pixels.
        const rect saveRow{with.left + scale, exitRow.bottom + 8 * scale, inner, exitRow.bottom + 30 * scale};
        const int32_t shortcutEnd = rightmostInk(marked, white, exitRow);
        // Together with the next check this holds the end of the shortcut in a strip 4 units wide,
        // between 10 and 14 units in from the frame; at scale 2 that is 20 to 28 pixels.
        EXPECT_LT(shortcutEnd, inner - 10 * scale) << "the margin at the right stays clear";
        EXPECT_GE(shortcutEnd, inner - 14 * scale) << "the shortcut ends at the margin";
        EXPECT_LT(rightmostInk(marked, white, saveRow) + 20 * scale, shortcutEnd)
            << "the texts stay at the left, apart from the shortcuts";
    }
}

// ---- message boxes

TEST_F(windowTest, messageBoxesAreRecordedAndAnsweredFromTheScript) {
    open();
    // One answer is queued. The OK box does not use it up, the first Yes/No box takes it, and the
    // next one finds the script empty and gets No.
    win->scriptAnswer(boxAnswer::yes);
    EXPECT_EQ(win->messageBox("Сохранить?", "Velmo Sound Tool", boxIcon::warning, boxButtons::ok, false),
              boxAnswer::ok); // an OK box leaves the script alone
    EXPECT_EQ(win->messageBox("Первый\nвопрос", "Вопрос", boxIcon::warning, boxButtons::yesNo, true),
              boxAnswer::yes);
    EXPECT_EQ(win->messageBox("Второй", "Вопрос", boxIcon::information, boxButtons::yesNo, false),
              boxAnswer::no);
    const auto& shown = win->shownBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "Первый\nвопрос");
    EXPECT_EQ(shown[1].caption, "Вопрос");
    EXPECT_EQ(shown[1].icon, boxIcon::warning);
    EXPECT_EQ(shown[1].buttons, boxButtons::yesNo);
    EXPECT_TRUE(shown[1].foreground);
    EXPECT_FALSE(shown[2].foreground);
    EXPECT_EQ(headlessRaiseCount(*win), 1);
}

TEST_F(windowTest, aShownPointerLastsAsLongAsItsGuardAndTheOneBeforeComesBack) {
    open();
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
    {
        pointerShown busy(*win, pointerShape::busy);
        EXPECT_EQ(win->currentPointerShape(), pointerShape::busy);
        {
            // The inner guard ends first and brings back busy, the shape it found, and not the
            // arrow the window began with.
            pointerShown cancelling(*win, pointerShape::busyArrow);
            EXPECT_EQ(win->currentPointerShape(), pointerShape::busyArrow);
            win->messageBox("Текст", "Velmo Sound Tool", boxIcon::information, boxButtons::ok, false);
        }
        EXPECT_EQ(win->currentPointerShape(), pointerShape::busy);
    }
    EXPECT_EQ(win->currentPointerShape(), pointerShape::arrow);
    ASSERT_EQ(win->shownBoxes().size(), 1u);
    EXPECT_EQ(win->shownBoxes()[0].pointer, pointerShape::busyArrow) << "a box records the pointer over it";
}

// ---- edit boxes

class editBoxTest : public windowTest {
protected:
    void SetUp() override {
        open();
        field = win->createEditBox(rect::at(40, 100, 120, 22),
                                   createFont({"Tahoma", 14, 700, fontEdges::smooth}), "12345");
    }
    void type(const std::string& text) {
        win->injectText(text);
        win->pumpMessages();
    }
    void press(std::vector<int> keys) {
        for (int key : keys)
            win->injectKey(key);
        win->pumpMessages();
    }
    // A member of the derived fixture, so it is destroyed before the base's window on which it was
    // created.
    std::unique_ptr<editBox> field;
};

TEST_F(editBoxTest, typingReplacesTheSelectionAndTheKeysEdit) {
    field->focus();
    EXPECT_EQ(events.log, strings{"focusLost"}); // the window gave up the keyboard
    EXPECT_EQ(win->focusedEditBox(), field.get());
    field->selectAll();
    type("9");
    EXPECT_EQ(field->text(), "9");
    type("78");
    EXPECT_EQ(field->text(), "978");

    struct keyCase {
        std::vector<int> keys;
        std::string typed;
        std::string expected;
    };
    // The cases build on one another, text and caret both. From "978" Backspace leaves "97"; two
    // Lefts and x give "x97". Home and Delete leave the caret at the start of "97é", so Right and
    // Backspace remove the 9 before Ж goes in. The last two try to move and delete past either
    // end, which changes nothing.
    const std::vector<keyCase> cases = {
        {{keyBackspace}, "", "97"},
        {{keyLeft, keyLeft}, "x", "x97"},
        {{keyEnd}, "é", "x97é"},
        {{keyHome, keyDelete}, "", "97é"},
        {{keyRight, keyBackspace}, "Ж", "Ж7é"},
        {{keyHome, keyBackspace, keyLeft}, "", "Ж7é"},
        {{keyEnd, keyDelete, keyRight}, "", "Ж7é"},
    };
    for (const auto& c : cases) {
        press(c.keys);
        if (!c.typed.empty())
            type(c.typed);
        EXPECT_EQ(field->text(), c.expected) << "after typing " << c.typed;
    }
    press({keyDigit0 + 5}); // the digit's text arrives as text input
    EXPECT_EQ(field->text(), "Ж7é");
    EXPECT_EQ(events.log, strings{"focusLost"});

    // Keys the box has no use for pass through it to the window, unlike the editing keys above,
    // which left the log alone.
    press({keyReturn, keyEscape, keyUp});
    EXPECT_EQ(events.log, (strings{"focusLost", "key 13", "key 27", "key 38"}));
}

TEST_F(editBoxTest, showsOverThePaintAndGoesAwayWithItsObject) {
    events.painter = [](deviceContext& dc, int32_t w, int32_t h) {
        dc.fillRect({0, 0, w, h}, brush::solid(paintColour));
    };
    field->focus();
    win->invalidate();
    win->pumpMessages();
    rect onScreen = rect::at(40, 100 + win->clientTop(), 120, 22);
    const bitmap& shown = win->screenPicture();
    EXPECT_EQ(countColour(shown, paintColour, onScreen), 0);
    EXPECT_EQ(shown.pixel(onScreen.left, onScreen.top), black);          // the frame
    EXPECT_EQ(shown.pixel(onScreen.right - 3, onScreen.top + 3), white); // the field
    // Cuts two pixels off each side to keep the black frame out, so the black counted here is
    // text.
    rect inside{onScreen.left + 2, onScreen.top + 2, onScreen.right - 2, onScreen.bottom - 2};
    EXPECT_GT(countColour(shown, black, inside), 20); // the text, from the field's left end
    EXPECT_GT(countColour(shown, black, {inside.left, inside.top, inside.left + 8, inside.bottom}), 0);

    // A tap on the field stays with it; one beside it reaches the window.
    win->injectStylusDown(50, 110);
    win->injectStylusUp(50, 110);
    win->injectStylusDown(10, 110);
    win->pumpMessages();
    EXPECT_EQ(events.log.back(), "down 10,110");
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "down 50,110"), 0);

    int paints = win->paintCount();
    // Destroying the object takes the field off the screen and gives the keyboard back to the
    // window. One paint follows, in which the painter must fill the whole area of 120 by 22 again,
    // 2640 pixels.
    field.reset();
    EXPECT_EQ(win->focusedEditBox(), nullptr);
    win->pumpMessages();
    EXPECT_EQ(win->paintCount(), paints + 1); // the uncovered area is the application's to draw
    EXPECT_EQ(countColour(win->screenPicture(), paintColour, onScreen), onScreen.width() * onScreen.height());
    press({keyBackspace});
    EXPECT_EQ(events.log.back(), "key 8");
}

TEST_F(editBoxTest, aTapPlacesTheCaretAndTextWithoutFocusIsDropped) {
    type("zz"); // no focus yet
    EXPECT_EQ(field->text(), "12345");
    // The field starts at x = 40, so 41 lies before the first digit. The tap also gives the box
    // the focus, which is why the "0" typed next is accepted, and it goes in at the front.
    win->injectStylusDown(41, 110); // left of the first character
    win->injectStylusUp(41, 110);
    win->pumpMessages();
    EXPECT_EQ(win->focusedEditBox(), field.get());
    type("0");
    EXPECT_EQ(field->text(), "012345");
    field->setText("ab");
    type("c");
    EXPECT_EQ(field->text(), "abc"); // setText leaves the caret at the end
}

// ---- modal dialogs

class testDialog : public modalDialog {
public:
    // Writes into the log it is given; the tests pass the window's own, so one list shows how
    // dialog and window events follow each other. The log must outlive the dialog.
    explicit testDialog(strings& log) : log(log) {}
    void paint(deviceContext& dc, int32_t w, int32_t h) override {
        log.push_back("dialog paint " + std::to_string(w) + "x" + std::to_string(h));
        dc.fillRect({0, 0, w, 20}, brush::solid(rgb(0, 0, 200)));
    }
    void stylusDown(int32_t x, int32_t y) override {
        log.push_back("dialog down " + std::to_string(x) + "," + std::to_string(y));
    }
    void stylusUp(int32_t x, int32_t y) override {
        log.push_back("dialog up " + std::to_string(x) + "," + std::to_string(y));
    }
    void keyDown(int key) override {
        log.push_back("dialog key " + std::to_string(key));
        // Return alone ends the dialog, with 7; other keys are logged and leave it running.
        if (key == keyReturn) {
            finished = true;
            result = 7;
        }
    }
    void textInput(const std::string& text) override { log.push_back("dialog text " + text); }
    strings& log;
};

TEST_F(windowTest, runModalHandsTheDialogToTheScriptAndRoutesInputToIt) {
    open();
    testDialog dialog(events.log);
    // Called from inside runModal with the dialog already painted. The input is queued here and
    // not pumped: runModal delivers it up to the Return that finishes the dialog, and the key
    // behind that is kept for the window.
    win->scriptDialogs([&](modalDialog& d) {
        EXPECT_EQ(&d, &dialog);
        // Painted over the application's picture, with the soft keys gone meanwhile.
        const bitmap& shown = win->screenPicture();
        EXPECT_EQ(shown.pixel(0, win->clientTop()), rgb(0, 0, 200));
        EXPECT_EQ(countColour(shown, white, {0, win->clientTop() + win->clientHeight(), 240, 320}), 0);
        win->injectText("ab");
        win->injectStylusDown(3, 4);
        win->injectStylusUp(3, 4);
        win->injectKey(keyReturn);
        win->injectKey(keyUp); // after the dialog ended: the window's again
    });
    EXPECT_EQ(win->runModal(dialog), 7);
    EXPECT_TRUE(dialog.finished);
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 0);
    win->pumpMessages();
    // The first paint is the window's, under the dialog, and the last one draws the window again
    // after the dialog is gone.
    EXPECT_EQ(events.log,
              (strings{"focusLost", "paint 240x268", "dialog paint 240x268", "dialog text ab",
                       "dialog down 3,4", "dialog up 3,4", "dialog key 13", "key 38", "paint 240x268"}));
}

TEST_F(windowTest, aDialogTheScriptLeavesRunningEndsWithZero) {
    open();
    testDialog dialog(events.log);
    // Preset to 5 so that the returned 0 can be told from a result left as it was.
    dialog.result = 5;
    EXPECT_EQ(win->runModal(dialog), 0); // no script at all
    EXPECT_TRUE(dialog.finished);
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 1);

    testDialog second(events.log);
    // The dialog logs Escape but does not end on it, so it too counts as unfinished; the count
    // goes on from the one before.
    win->scriptDialogs([&](modalDialog&) { win->injectKey(keyEscape); });
    EXPECT_EQ(win->runModal(second), 0);
    EXPECT_EQ(headlessUnfinishedDialogs(*win), 2);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "dialog key 27"), 1);
}

TEST_F(windowTest, aDialogsOwnEditBoxTakesTheTypingAndCoversOlderOnes) {
    open();
    auto older = win->createEditBox(rect::at(0, 0, 100, 20), nullptr, "older");
    older->focus();
    testDialog dialog(events.log);
    std::unique_ptr<editBox> inside;
    win->scriptDialogs([&](modalDialog& d) {
        win->injectText("lost"); // the older box lies under the dialog
        win->pumpMessages();
        // Made while the dialog runs, so it takes the typing that the older box could not: "new"
        // less one letter is "ne". Backspace stays in the box, but Return is passed on and ends
        // the dialog.
        inside = win->createEditBox(rect::at(10, 40, 100, 20), nullptr, "");
        inside->focus();
        win->injectText("new");
        win->injectKey(keyBackspace);
        win->injectKey(keyReturn);
        win->pumpMessages();
        EXPECT_TRUE(d.finished);
    });
    EXPECT_EQ(win->runModal(dialog), 7);
    EXPECT_EQ(older->text(), "older");
    EXPECT_EQ(inside->text(), "ne");
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "dialog text lost"), 1);
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "dialog key 8"), 0);
    // One loss in all: the older box had already taken the keyboard from the window when the
    // dialog opened.
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "focusLost"), 1);
}

// ---- snapshots for a person to look at

TEST_F(windowTest, snapshotsWithTheMenuOpen) {
    // $VELMO_SNAPSHOT_DIR when set, as for the screens' snapshots, else a fresh folder.
    std::filesystem::path folder;
    // Unset and empty are treated alike; both lead to the temporary folder.
    if (const char* chosen = std::getenv("VELMO_SNAPSHOT_DIR"); chosen && *chosen) {
        folder = chosen;
        std::filesystem::create_directories(folder);
    } else {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's name over
        // the X's.
        char pattern[] = "/tmp/velmoWindowTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    for (auto [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        open(w, h);
        auto stripes = std::make_shared<bitmap>(2, 2, rgb(142, 142, 142));
        stripes->setPixel(0, 1, rgb(128, 128, 128));
        stripes->setPixel(1, 1, rgb(128, 128, 128));
        // The painter stays in events into the next round's open(), when this round's locals are
        // gone, so it shares ownership of the bitmap instead of referring to the local.
        events.painter = [stripes](deviceContext& dc, int32_t cw, int32_t ch) {
            dc.fillRect({0, 0, cw, ch}, brush::pattern(stripes));
            dc.drawText("Новый звук", {4, 4, cw, 40}, textLeft | textSingleLine);
        };
        events.opening = [](menu& m) { checkRadioItem(m, 32795, 32797, 32796); };
        win->setSoftKeyBar(testBar());
        // Local to the round, so the field is gone before the next open() replaces its window.
        auto field = win->createEditBox(rect::at(w / 2, h / 4, w / 3, w / 12), nullptr, "22050");
        win->invalidate();
        tapBar(true);
        win->injectKey(keyUp);
        win->injectKey(keyRight);
        win->injectKey(keyRight);
        win->pumpMessages();
        std::string name = "window" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        EXPECT_TRUE(savePng(win->screenPicture(), (folder / name).string())) << name;
        EXPECT_TRUE(std::filesystem::exists(folder / name));
        std::printf("snapshot: %s\n", (folder / name).c_str());
    }
}

} // namespace

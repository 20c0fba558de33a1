// What the window does for a desktop's keyboard and mouse: keys with their modifiers around the
// edit box, the wheel and the bare pointer, the pointer lighting menu items, the keys that open
// the soft-key menu, and the desktop window's title.

#include "platform/windowHeadless.h"
#include "windowTestEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace windowTesting;

namespace {

using strings = std::vector<std::string>;

constexpr colour lit = rgb(16, 52, 128); // the platform's highlight

class desktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        owned = window::createHeadless({240, 320, 1, "Velmo Sound Tool"}, events);
        win = dynamic_cast<headlessWindow*>(owned.get());
        ASSERT_NE(win, nullptr);
        win->setSoftKeyBar(testBar());
        win->pumpMessages();
        events.log.clear();
    }

    void press(const std::vector<int>& keys) {
        for (int key : keys)
            win->injectKey(key);
        win->pumpMessages();
    }

    void openMenuByTap() {
        int32_t x = win->clientWidth() * 3 / 4, y = win->clientHeight() + win->clientTop() / 2;
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
        win->pumpMessages();
    }

    // The middle of a row of the open main menu, in client coordinates: items are 22 pixels high
    // on this screen, the separator (row 1) 8.
    point menuRow(int row) {
        const bitmap& shown = win->screenPicture();
        int32_t top = win->clientTop() + win->clientHeight() - 1;
        while (top > 0 && shown.pixel(235, top - 1) != black)
            --top;
        int32_t y = row == 0   ? top + 1 + 11
                    : row == 1 ? top + 1 + 22 + 4
                               : top + 1 + 22 + 8 + 22 * (row - 2) + 11;
        return {200, y - win->clientTop()};
    }
    int litPixelsInRow(int row) {
        point p = menuRow(row);
        int32_t y = p.y + win->clientTop();
        return countColour(win->screenPicture(), lit, {140, y - 5, 230, y + 5});
    }

    // The log without the paints and the focus changes.
    strings heard() const {
        strings kept;
        for (const std::string& entry : events.log)
            if (entry.rfind("paint", 0) != 0 && entry != "focusLost")
                kept.push_back(entry);
        return kept;
    }

    recordingEvents events;
    std::unique_ptr<window> owned;
    headlessWindow* win = nullptr;
};

// ---- keys around the edit box

TEST_F(desktopTest, theEditBoxKeepsTheKeysThatTypeAndPassesOnThoseThatConfirm) {
    auto field = win->createEditBox(rect::at(40, 100, 120, 22), nullptr, "12345");
    field->focus();
    events.log.clear();
    struct routeCase {
        int key;
        bool reachesTheApplication;
    };
    const std::vector<routeCase> cases = {
        {keySpace, false}, // its text arrives as text input
        {keySpace | keyShift, false},
        {keyDigit0 + 3, false},
        {(keyDigit0 + 3) | keyShift, false},
        {keyReturn, true},
        {keyTab, true},
        {keyEscape, true},
        {keyReturn | keyCtrl, true},
        {keyTab | keyShift, true},
        {(keyA + 18) | keyCtrl, true}, // Ctrl+S
        {keySpace | keyCtrl, true},
        {keyF1, true},
        {keyF10, true},
        {keyPageDown, true},
        {keyLeft | keyShift, false},
        {keyA | keyCtrl, false}, // selects all
        {keyA + 15, false},      // a letter: its text arrives as text input
        {(keyA + 15) | keyShift, false},
    };
    for (const auto& c : cases) {
        events.log.clear();
        press({c.key});
        EXPECT_EQ(events.log, c.reachesTheApplication ? strings{"key " + std::to_string(c.key)} : strings{})
            << "key " << std::hex << c.key;
    }
    EXPECT_EQ(field->text(), "12345") << "a key whose text comes as text input edited the field";
    field.reset();
    events.log.clear();
    press({keySpace});
    EXPECT_EQ(heard(), strings{"key 32"}) << "without a box the space bar is the application's";
}

TEST_F(desktopTest, shiftWithTheCaretKeysSelectsAndCtrlASelectsAll) {
    auto field = win->createEditBox(rect::at(40, 100, 120, 22), nullptr, "12345");
    field->focus();
    struct selectCase {
        std::vector<int> keys;
        std::string typed;
        std::string expected;
    };
    const std::vector<selectCase> cases = {
        {{keyHome, keyRight | keyShift, keyRight | keyShift}, "x", "x345"},
        {{keyEnd, keyLeft | keyShift}, "y", "x34y"},
        {{keyLeft, keyHome | keyShift}, "z", "zy"},
        {{keyHome, keyEnd | keyShift, keyLeft | keyShift}, "w", "wy"},
        {{keyA | keyCtrl}, "ab", "ab"},
        {{keyHome, keyRight | keyShift, keyRight | keyShift, keyLeft | keyShift}, "Q", "Qb"},
        // A plain caret key ends the selection at its side.
        {{keyHome | keyShift, keyRight}, "R", "QRb"},
        {{keyEnd, keyHome | keyShift, keyLeft}, "S", "SQRb"},
        {{keyA | keyCtrl, keyDelete}, "", ""},
    };
    for (const auto& c : cases) {
        press(c.keys);
        if (!c.typed.empty()) {
            win->injectText(c.typed);
            win->pumpMessages();
        }
        EXPECT_EQ(field->text(), c.expected) << "typing " << c.typed;
    }
}

// ---- the wheel and the pointer

class probeDialog : public modalDialog {
public:
    void paint(deviceContext&, int32_t, int32_t) override {}
    void keyDown(int key) override { finished = key == keyReturn; }
};

TEST_F(desktopTest, theWheelAndThePointerReachTheApplicationOnlyWithNothingOpen) {
    const int32_t barY = win->clientHeight() + 4; // on the soft-key bar
    win->injectWheel(10, 20, 1);
    win->injectWheel(5, 5, -2);
    win->injectWheel(7, barY, 1); // held to the client area, as the list under it scrolls
    win->injectPointerMove(30, 40);
    win->injectPointerMove(30, barY); // off the client area
    win->pumpMessages();
    EXPECT_EQ(events.log,
              (strings{"wheel 10,20 1", "wheel 5,5 -2",
                       "wheel 7," + std::to_string(win->clientHeight() - 1) + " 1", "pointer 30,40"}));

    // A held button makes a drag, not a hover.
    events.log.clear();
    win->injectStylusDown(1, 1);
    win->injectPointerMove(2, 2);
    win->injectStylusUp(3, 3);
    win->injectPointerMove(4, 4);
    win->pumpMessages();
    EXPECT_EQ(events.log, (strings{"down 1,1", "up 3,3", "pointer 4,4"}));

    // Over an open menu the wheel does nothing; nor over a dialog.
    openMenuByTap();
    events.log.clear();
    win->injectWheel(10, 20, 1);
    win->injectPointerMove(10, 20);
    win->pumpMessages();
    EXPECT_EQ(events.log, strings{});
    press({keyEscape});
    EXPECT_EQ(headlessOpenMenus(*win), 0);

    probeDialog dialog;
    win->scriptDialogs([&](modalDialog&) {
        win->injectWheel(10, 20, 3);
        win->injectPointerMove(10, 20);
        win->injectKey(keyReturn);
        win->pumpMessages();
    });
    events.log.clear();
    win->runModal(dialog);
    EXPECT_TRUE(dialog.finished);
    EXPECT_EQ(heard(), strings{});
    win->injectWheel(10, 20, -1);
    win->pumpMessages();
    EXPECT_EQ(heard(), strings{"wheel 10,20 -1"});
}

TEST_F(desktopTest, thePointerLightsTheMenuItemUnderItAsTheKeyboardDoes) {
    openMenuByTap();
    ASSERT_EQ(headlessOpenMenus(*win), 1);
    EXPECT_EQ(litPixelsInRow(0), 0);
    EXPECT_EQ(litPixelsInRow(2), 0);

    point save = menuRow(2);
    win->injectPointerMove(save.x, save.y);
    win->pumpMessages();
    EXPECT_GT(litPixelsInRow(2), 100);
    EXPECT_EQ(litPixelsInRow(0), 0);

    point exit = menuRow(0);
    win->injectPointerMove(exit.x, exit.y);
    win->pumpMessages();
    EXPECT_GT(litPixelsInRow(0), 100);
    EXPECT_EQ(litPixelsInRow(2), 0);

    // The separator lights nothing and keeps the highlight where it was.
    point separator = menuRow(1);
    win->injectPointerMove(separator.x, separator.y);
    win->pumpMessages();
    EXPECT_GT(litPixelsInRow(0), 100);

    // The keyboard goes on from the item the pointer lit.
    events.log.clear();
    press({keyDown, keyReturn});
    EXPECT_EQ(events.log, strings{"command 32780"});
    EXPECT_EQ(headlessOpenMenus(*win), 0);
}

// ---- the menu's keys

TEST_F(desktopTest, theSoftKeyMenuOpensAsATapOpensItAndItsKeysCloseIt) {
    win->openSoftKeyMenu();
    EXPECT_EQ(events.log, strings{"menuOpening Выход"});
    EXPECT_EQ(headlessOpenMenus(*win), 1);
    win->openSoftKeyMenu(); // already open
    EXPECT_EQ(headlessOpenMenus(*win), 1);
    EXPECT_EQ(events.log.size(), 1u);

    for (int closing : {keyAlt, keyF10}) {
        press({keyDown, keyDown, keyDown, keyRight}); // into the submenu of Инструменты
        EXPECT_EQ(headlessOpenMenus(*win), 2);
        press({closing});
        EXPECT_EQ(headlessOpenMenus(*win), 0) << "key " << closing;
        win->openSoftKeyMenu();
    }
    events.log.clear();
    press({keyDown, keyReturn});
    EXPECT_EQ(events.log, strings{"command 40003"});

    // Nothing opens over a dialog.
    probeDialog dialog;
    win->scriptDialogs([&](modalDialog&) {
        win->openSoftKeyMenu();
        EXPECT_EQ(headlessOpenMenus(*win), 0);
        dialog.finished = true;
    });
    win->runModal(dialog);
}

// ---- the title

TEST_F(desktopTest, theTitleIsTheDesktopWindowsAndLeavesThePictureAlone) {
    EXPECT_EQ(win->title(), "Velmo Sound Tool");
    const bitmap before = win->screenPicture();
    win->setTitle("Новый звук* — Velmo Sound Tool");
    win->pumpMessages();
    EXPECT_EQ(win->title(), "Новый звук* — Velmo Sound Tool");
    EXPECT_EQ(win->screenPicture(), before);
}

} // namespace

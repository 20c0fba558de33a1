// The nested event loops of the real window (message boxes, the soft-key menu, dialogs), run on
// the shared window core with a backend whose waits play a script instead of sleeping.

#include "platform/font.h"
#include "platform/windowCore.h"
#include "platform/windowInternal.h"
#include "windowTestEvents.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace windowTesting;

namespace {

using strings = std::vector<std::string>;

// Each wait of the loop runs the next step; with none left the window is closed so that a
// faulty loop ends instead of hanging the test.
class scriptedBackend : public windowBackend {
public:
    // Time stands at 0 until a step adds to clock, so timer deadlines come out as exact numbers.
    uint64_t clockNow() const override { return clock; }
    void collectInput() override {}
    // A step is moved out and taken off the queue before it runs, so if it adds steps or causes
    // another wait, that wait finds the next step at the front and not this one again. An
    // unscripted wait also counts in waits.
    void waitForInput(uint32_t timeout) override {
        ++waits;
        if (steps.empty()) {
            ADD_FAILURE() << "the loop waited with nothing scripted";
            core->queueInput({inputEvent::kind::close, 0, 0, 0, {}});
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step(timeout);
    }
    void show(const bitmap& screen) override {
        shown = screen;
        ++shows;
    }
    void raise() override { ++raises; }
    void screenSizeChanged(int32_t, int32_t) override {}
    void wake() override {}

    // Not owned. The fixture sets it in SetUp, before a wait can happen, because the backend has
    // to exist before the core is built.
    windowCore* core = nullptr;
    std::deque<std::function<void(uint32_t)>> steps;
    uint64_t clock = 0;
    bitmap shown;
    int shows = 0, waits = 0, raises = 0;
};

// Red, yellow or blue enough to be an icon's and not the caption's or the text's.
int countHue(const bitmap& b, boxIcon icon) {
    int n = 0;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) {
            colour c = b.pixel(x, y);
            int r = redOf(c), g = greenOf(c), bl = blueOf(c);
            // Every branch demands a high channel and a low one, so neither white nor black can
            // match: white fails the error test at g < 80, black at r > 150. An icon that is
            // neither error nor warning is taken as information.
            bool match = icon == boxIcon::error     ? r > 150 && g < 80 && bl < 80
                         : icon == boxIcon::warning ? r > 200 && g > 150 && bl < 60
                                                    : bl > 185 && r < 80 && g > 50 && g < 130;
            n += match;
        }
    return n;
}

// Ink of antialiased black text.
int countDark(const bitmap& b, const rect& area) {
    // The area is half-open, so an empty one gives 0. Black and the darker part of a smooth edge
    // count, while a mid grey of 128 does not.
    int n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += redOf(b.pixel(x, y)) < 100 && greenOf(b.pixel(x, y)) < 100 && blueOf(b.pixel(x, y)) < 100;
    return n;
}

// The face of the message boxes' buttons.
constexpr colour buttonFace = rgb(222, 228, 238);

// The box drawn around the pixels of one colour.
rect boundsOf(const bitmap& b, colour c) {
    // Starts inside out, so the first match sets all four sides and no match leaves a rect that
    // empty() reports. A single match at (7, 3) gives {7, 3, 8, 4}: right and bottom lie one past
    // the pixel.
    rect r{b.width(), b.height(), 0, 0};
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == c)
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
    return r;
}

// A test queues its steps first and then makes one blocking call; the steps run inside that call,
// one at each wait of its loop.
class nestedLoopTest : public ::testing::Test {
protected:
    // The core is started and its first messages pumped before the log is cleared, so the expected
    // logs hold what the test itself causes.
    void SetUp() override {
        backend.core = &core;
        core.start();
        core.pumpMessages();
        events.log.clear();
    }

    // A step that queues input.
    std::function<void(uint32_t)> input(inputEvent event) {
        return [this, event](uint32_t) { core.queueInput(event); };
    }
    std::function<void(uint32_t)> key(int code) { return input({inputEvent::kind::key, 0, 0, code, {}}); }
    std::function<void(uint32_t)> tap(int32_t x, int32_t y) {
        return [this, x, y](uint32_t) {
            core.queueInput({inputEvent::kind::stylusDown, x, y, 0, {}});
            core.queueInput({inputEvent::kind::stylusUp, x, y, 0, {}});
        };
    }

    recordingEvents events;
    scriptedBackend backend;
    // Declared last because it is built on events and backend: members are destroyed in reverse
    // order, so both outlive the core that uses them.
    windowCore core{{240, 320, 1, "Velmo Sound Tool"}, events, backend, true};
};

TEST_F(nestedLoopTest, messageBoxesShowTheirIconAndAnswerTheirKeys) {
    struct boxCase {
        boxIcon icon;
        boxButtons buttons;
        int key;
        boxAnswer expected;
    };
    const std::vector<boxCase> cases = {
        {boxIcon::error, boxButtons::ok, keyReturn, boxAnswer::ok},
        {boxIcon::warning, boxButtons::yesNo, keyReturn, boxAnswer::yes},
        {boxIcon::information, boxButtons::yesNo, keyEscape, boxAnswer::no},
        {boxIcon::warning, boxButtons::ok, keyEscape, boxAnswer::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.icon) * 10 + int(c.buttons));
        bitmap before = backend.shown;
        bool checked = false;
        // Runs inside modalMessageBox, at a wait of its loop, so the captured locals are still
        // alive and the picture already holds the box.
        backend.steps.push_back([&, c](uint32_t) {
            checked = true;
            // Shows that the hue does not occur in the window's own picture; without that, the
            // count below could come from something other than the icon.
            EXPECT_EQ(countHue(before, c.icon), 0);
            EXPECT_GT(countHue(backend.shown, c.icon), 200);             // the icon's body
            core.queueInput({inputEvent::kind::key, 0, 0, keyDown, {}}); // ignored by the box
            core.queueInput({inputEvent::kind::key, 0, 0, c.key, {}});
        });
        EXPECT_EQ(core.modalMessageBox("Ошибка при сохранении файла!\nВторая строка", "Velmo Sound Tool",
                                       c.icon, c.buttons, false),
                  c.expected);
        // The expectations sit in the step, so a box that answered without waiting would skip them
        // unnoticed if this flag were not tested.
        EXPECT_TRUE(checked);
        EXPECT_EQ(backend.shown, before); // gone from the picture at once
    }
    // Each box takes the keyboard from the window and gives it back.
    EXPECT_EQ(events.log, (strings{"focusLost", "focusLost", "focusLost", "focusLost"}));
}

TEST_F(nestedLoopTest, theTextStandsLeftBesideTheIcon) {
    backend.steps.push_back([&](uint32_t) {
        const bitmap& shown = backend.shown;
        // Collects the icon by a range of blues and not by one exact colour as boundsOf does,
        // since its pixels need not share a value.
        rect icon{shown.width(), shown.height(), 0, 0};
        for (int32_t y = 0; y < shown.height(); ++y)
            for (int32_t x = 0; x < shown.width(); ++x)
                if (blueOf(shown.pixel(x, y)) > 185 && redOf(shown.pixel(x, y)) < 80)
                    icon = {std::min(icon.left, x), std::min(icon.top, y), std::max(icon.right, x + 1),
                            std::max(icon.bottom, y + 1)};
        // A failed assertion leaves just this lambda, before Return is queued. The box then waits
        // again, finds no step and is ended by the backend's close, so the test fails but does not
        // hang.
        ASSERT_FALSE(icon.empty());
        // The one short word starts close to the icon, far from the box's middle.
        rect nearIcon{icon.right, icon.top, icon.right + 30, icon.bottom};
        rect farther{icon.right + 30, icon.top, shown.width() - 20, icon.bottom};
        EXPECT_GT(countDark(shown, nearIcon), 10);
        EXPECT_EQ(countDark(shown, farther), 0);
        core.queueInput({inputEvent::kind::key, 0, 0, keyReturn, {}});
    });
    core.modalMessageBox("Шум", "Velmo Sound Tool", boxIcon::information, boxButtons::ok, false);
}

TEST_F(nestedLoopTest, theButtonsOfAYesNoBoxAnswerTaps) {
    for (bool right : {false, true}) {
        backend.steps.push_back([&, right](uint32_t) {
            rect buttons = boundsOf(backend.shown, buttonFace);
            ASSERT_FALSE(buttons.empty());
            // The bounds span both buttons and the gap between them, so 5 pixels in from the left
            // end hits Yes and 5 in from the right end hits No: with bounds from 40 to 200 the
            // taps land at 45 and 195.
            int32_t x = right ? buttons.right - 5 : buttons.left + 5, y = (buttons.top + buttons.bottom) / 2;
            core.queueInput({inputEvent::kind::stylusDown, x, y, 0, {}});
            core.queueInput({inputEvent::kind::stylusUp, x, y, 0, {}});
        });
        EXPECT_EQ(core.modalMessageBox("Сохранить изменения?", "", boxIcon::warning, boxButtons::yesNo, true),
                  right ? boxAnswer::no : boxAnswer::yes);
    }
    EXPECT_EQ(backend.raises, 2);
    // One wait per box is enough, as press and lift are queued in the same step.
    EXPECT_EQ(backend.waits, 2);
}

// Runs of the buttons' face along a row: one per button where no label reaches.
int buttonsAlong(const bitmap& b, int32_t y) {
    int runs = 0;
    // A button is counted where its face begins, at a face pixel whose left neighbour is not one.
    // The row other, face, face, other, face gives 2, and starting outside lets a run at column 0
    // count as well.
    bool inside = false;
    for (int32_t x = 0; x < b.width(); ++x) {
        bool face = b.pixel(x, y) == buttonFace;
        runs += face && !inside;
        inside = face;
    }
    return runs;
}

TEST_F(nestedLoopTest, aYesNoCancelBoxOffersCancelOnItsRightAndOnEscape) {
    struct answerCase {
        const char* what;
        int key;       // 0: a tap
        double across; // where the tap lands along the row of buttons, 0 to 1
        boxAnswer expected;
    };
    const std::vector<answerCase> cases = {
        {"Return", keyReturn, 0, boxAnswer::yes},         {"Escape", keyEscape, 0, boxAnswer::cancel},
        {"the left button", 0, 0.05, boxAnswer::yes},     {"the middle button", 0, 0.5, boxAnswer::no},
        {"the right button", 0, 0.95, boxAnswer::cancel},
    };
    for (const auto& c : cases) {
        backend.steps.push_back([&, c](uint32_t) {
            rect buttons = boundsOf(backend.shown, buttonFace);
            ASSERT_FALSE(buttons.empty()) << c.what;
            // One row below the top of the face the labels have not begun; further down their ink
            // would split a button into several runs.
            EXPECT_EQ(buttonsAlong(backend.shown, buttons.top + 1), 3) << c.what;
            // "Отмена" is the longest label: its ink fills the right button more than "Да" the left.
            int32_t third = buttons.width() / 3;
            rect left{buttons.left, buttons.top, buttons.left + third, buttons.bottom};
            rect right{buttons.right - third, buttons.top, buttons.right, buttons.bottom};
            EXPECT_GT(countDark(backend.shown, right), countDark(backend.shown, left)) << c.what;
            if (c.key != 0) {
                core.queueInput({inputEvent::kind::key, 0, 0, c.key, {}});
                return;
            }
            // The fraction is scaled to the row's width and cut to whole pixels: with the buttons
            // from 20 to 220, 0.05 gives 30, 0.5 gives 120 and 0.95 gives 210, one in each third.
            int32_t x = buttons.left + int32_t(c.across * buttons.width()),
                    y = (buttons.top + buttons.bottom) / 2;
            core.queueInput({inputEvent::kind::stylusDown, x, y, 0, {}});
            core.queueInput({inputEvent::kind::stylusUp, x, y, 0, {}});
        });
        EXPECT_EQ(core.modalMessageBox("Изменения не были сохранены, сохранить?", "Новый звук",
                                       boxIcon::warning, boxButtons::yesNoCancel, true),
                  c.expected)
            << c.what;
    }
    // A Yes/No box keeps its two.
    backend.steps.push_back([&](uint32_t) {
        rect buttons = boundsOf(backend.shown, buttonFace);
        EXPECT_EQ(buttonsAlong(backend.shown, buttons.top + 1), 2);
        core.queueInput({inputEvent::kind::key, 0, 0, keyEscape, {}});
    });
    EXPECT_EQ(core.modalMessageBox("Заменить?", "", boxIcon::warning, boxButtons::yesNo, false),
              boxAnswer::no);
}

TEST_F(nestedLoopTest, timersAndPaintsGoOnUnderABox) {
    // Both are pending when the box opens. Timer 3 is due at 100 and the clock stands at 0, so the
    // first wait may last 100; the step then moves the clock there, which makes the timer due.
    core.setTimer(3, 100);
    core.invalidate();
    backend.steps.push_back([&](uint32_t timeout) {
        EXPECT_EQ(timeout, 100u);
        backend.clock += timeout;
    });
    backend.steps.push_back(key(keyReturn));
    core.modalMessageBox("Идет расчет", "Velmo Sound Tool", boxIcon::information, boxButtons::ok, false);
    EXPECT_EQ(events.log, (strings{"focusLost", "paint 240x268", "timer 3"}));
}

TEST_F(nestedLoopTest, closingTheWindowEndsABoxWithItsSafeAnswer) {
    backend.steps.push_back(input({inputEvent::kind::close, 0, 0, 0, {}}));
    EXPECT_EQ(core.modalMessageBox("Сохранить?", "", boxIcon::warning, boxButtons::yesNo, false),
              boxAnswer::no);
    EXPECT_FALSE(core.alive());
    // The close goes the usual way even from within a box: the application is asked, the window is
    // destroyed, and by the time the box has returned No the window is gone.
    EXPECT_EQ(events.log, (strings{"focusLost", "closeRequested", "destroyed"}));
    EXPECT_EQ(core.run(), 0);
    // With a Cancel button the safe answer does nothing.
    EXPECT_EQ(core.modalMessageBox("Сохранить?", "", boxIcon::warning, boxButtons::yesNoCancel, false),
              boxAnswer::cancel);
    // No step is left and the window is gone, so this box, like the one above, has to answer
    // without a single wait; the backend would report a wait as a failure.
    EXPECT_EQ(core.modalMessageBox("Сохранить?", "", boxIcon::warning, boxButtons::yesNo, false),
              boxAnswer::no);
}

TEST_F(nestedLoopTest, theMenuRunsItsOwnLoopAndItsCommandComesAfter) {
    core.setSoftKeyBar(testBar());
    int32_t barY = core.softKeyRect().top + 5;
    backend.steps.push_back([&](uint32_t) {
        EXPECT_EQ(core.openMenuCount(), 1);
        core.queueInput({inputEvent::kind::key, 0, 0, keyDown, {}}); // "Выход"
        core.queueInput({inputEvent::kind::key, 0, 0, keyReturn, {}});
        core.queueInput({inputEvent::kind::key, 0, 0, 5, {}}); // after the menu: the window's
    });
    core.queueInput({inputEvent::kind::stylusDown, 200, barY, 0, {}});
    core.queueInput({inputEvent::kind::stylusUp, 200, barY, 0, {}});
    // The whole menu runs inside this call: the tap opens it, its loop waits, the step queues
    // three keys, Down and Return choose the item, and the third key is left for the window. On
    // return no menu is open and the command stands in the log before key 5.
    core.pumpMessages();
    EXPECT_EQ(core.openMenuCount(), 0);
    EXPECT_EQ(events.log, (strings{"menuOpening Выход", "command 40003", "key 5"}));
}

TEST_F(nestedLoopTest, aDialogLoopsUntilItFinishesOrTheWindowCloses) {
    class dialog : public modalDialog {
    public:
        void paint(deviceContext&, int32_t, int32_t) override { ++paints; }
        // Keys other than Return leave the dialog running, so the Up of the first round forces the
        // loop into a second wait.
        void keyDown(int key) override {
            if (key == keyReturn) {
                finished = true;
                result = 4;
            }
        }
        int paints = 0;
    };
    dialog first;
    backend.steps.push_back(key(keyUp));
    backend.steps.push_back(key(keyReturn));
    EXPECT_EQ(core.modalDialogLoop(first), 4);
    EXPECT_EQ(backend.waits, 2);
    EXPECT_GE(first.paints, 1);

    dialog second;
    // Set to something other than 0 beforehand, so the 0 returned below can be told from a result
    // left as it was.
    second.result = 9;
    backend.steps.push_back(input({inputEvent::kind::close, 0, 0, 0, {}}));
    EXPECT_EQ(core.modalDialogLoop(second), 0);
    EXPECT_TRUE(second.finished);
    EXPECT_FALSE(core.alive());
}

// ---- long texts

// Whether every line starts and ends on whole UTF-8 characters.
bool wholeCharacters(const std::string& line) {
    size_t i = 0;
    while (i < line.size()) {
        auto lead = static_cast<unsigned char>(line[i]);
        // The lead byte tells the character's length; a byte from 0x80 to 0xBF is a continuation
        // and gives 0, meaning the line starts inside a character. "Ж" is D0 96: together they
        // pass with n = 2, D0 alone fails as 0 + 2 > 1, and 96 alone fails at n == 0. An empty
        // line passes.
        size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : lead >= 0x80 ? 0 : 1;
        if (n == 0 || i + n > line.size())
            return false;
        i += n;
    }
    return true;
}

TEST(boxTextTest, aWordWiderThanALineIsBrokenBetweenCharacters) {
    auto f = createFont({"Tahoma", 13, 400, fontEdges::smooth});
    const std::string path = "/home/пользователь/.local/share/velmo/prj/Новый звук из папки проектов.vlm";
    struct wrapCase {
        const char* what;
        std::string text;
        std::string joined; // the lines put together
    };
    // The space at which a line is broken is dropped, so "сохранен: /tmp" joins without it, while
    // the space inside "Файл сохранен:" stays because both words fit on one line.
    const std::vector<wrapCase> cases = {
        {"a path alone", "/home/пользователь/.local/share/velmo/prj/Новый_звук_из_папки.vlm",
         "/home/пользователь/.local/share/velmo/prj/Новый_звук_из_папки.vlm"},
        {"a path after words", "Файл сохранен: /tmp/spectr_очень_длинное_имя_файла_анализа.csv",
         "Файл сохранен:/tmp/spectr_очень_длинное_имя_файла_анализа.csv"},
        {"one letter a line", "ЖЖЖ", "ЖЖЖ"},
    };
    for (const wrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A width of 1 is less than the letter needs, yet wrapping has to go on: "ЖЖЖ" must come
        // out as three lines of one letter. The width check below is left out for it, as its lines
        // could not meet it.
        const int32_t width = std::string(c.what) == "one letter a line" ? 1 : 120;
        std::vector<std::string> lines = wrapBoxText(c.text, *f, width, 100);
        EXPECT_GT(lines.size(), 2u);
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            EXPECT_TRUE(wholeCharacters(line)) << line;
            EXPECT_FALSE(line.empty());
            if (width > 1) {
                EXPECT_LE(f->lineWidth(line), width) << line;
            }
        }
        EXPECT_EQ(joined, c.joined);
    }

    // Too many lines even so: the path loses its middle, never its file name.
    std::vector<std::string> few = wrapBoxText("Ошибка!\n" + path, *f, 200, 2);
    ASSERT_LE(few.size(), 2u);
    // The newlines keep the lines apart, so the search for the file name succeeds when it stands
    // whole on one line and fails when a break runs through it.
    std::string shown;
    for (const std::string& line : few)
        shown += line + "\n";
    EXPECT_NE(shown.find("…"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Новый звук из папки проектов.vlm"), std::string::npos) << shown;
    EXPECT_EQ(few.front(), "Ошибка!");
    EXPECT_EQ(few.at(1).rfind("/h", 0), 0u) << few.at(1) << ": the path's start stays";
    EXPECT_LE(f->lineWidth(few.at(1)), 200);
}

// A long text's box grows to the screen's height and no further: its button stays on the screen.
TEST_F(nestedLoopTest, aBoxOfALongTextStaysOnTheScreen) {
    // With the loop below this makes 61 lines, more than a screen 320 pixels high can show;
    // longPath is the other way to be too long, a single word wider than the screen.
    std::string many = "Начало";
    for (int i = 0; i < 60; ++i)
        many += "\nстрока " + std::to_string(i);
    std::string longPath = "Сохранено в /home/пользователь/.local/share/velmo/prj/Новый_звук.vlm";
    for (const std::string& text : {many, longPath}) {
        bool checked = false;
        backend.steps.push_back([&](uint32_t) {
            checked = true;
            rect button = boundsOf(backend.shown, buttonFace);
            ASSERT_FALSE(button.empty()) << text;
            EXPECT_LE(button.bottom, backend.shown.height());
            core.queueInput({inputEvent::kind::key, 0, 0, keyReturn, {}});
        });
        core.modalMessageBox(text, "Velmo Sound Tool", boxIcon::information, boxButtons::ok, false);
        EXPECT_TRUE(checked);
    }
}

} // namespace

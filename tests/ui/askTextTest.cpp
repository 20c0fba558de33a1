// The "Сохранить как..." field: it edits like the in-place edit box (caret, editing keys, taps,
// drags, the length limit) and scrolls so that the caret, and with it a long name's end, shows.

#include "ui/askText.h"
#include "base/utf8.h"
#include "platform/bitmap.h"
#include "platform/deviceContext.h"
#include "platform/font.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenWidth = 240, clientWidth = 240, clientHeight = 268;

// No window stands behind this dialog: the tests call its key, text and paint methods directly.
askTextDialog makeDialog(const std::string& initial, size_t maximum = 32) {
    return askTextDialog(displayMetrics::forScreenWidth(screenWidth), "Введите новое имя", std::nullopt,
                         initial, maximum);
}

// Each call starts from a new bitmap in one colour, so two pictures can differ only by what the
// dialogs drew.
bitmap paintOf(askTextDialog& dialog) {
    bitmap picture(clientWidth, clientHeight, rgb(1, 2, 3));
    deviceContext dc(picture);
    dialog.paint(dc, clientWidth, clientHeight);
    return picture;
}

// The pixels of the field's text area in a picture.
std::vector<colour> areaPixels(const bitmap& picture, const rect& area) {
    // Row by row, right and bottom edges excluded, so equal lists from areas of one size mean the
    // same pixel at every place.
    std::vector<colour> pixels;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            pixels.push_back(picture.pixel(x, y));
    return pixels;
}

// One thing the user does: a key, or text typed when the key is 0.
struct step {
    // 0 is the mark for text, so no step can send a key whose code is 0.
    int key = 0;
    std::string text;
};
step press(int key) {
    return {key, {}};
}
step typed(std::string text) {
    return {0, std::move(text)};
}

// The steps run in order on a dialog that opens with its whole initial text selected. The expected
// text and caret are those just before Return.
struct editCase {
    const char* what;
    std::string initial;
    size_t maximum;
    std::vector<step> steps;
    std::string text;
    // Counted in characters: in "звук", End, Left and Backspace leave "звк" with the caret at 2,
    // and typing "ё" moves it to 3, though each letter takes two bytes.
    size_t caret;
};

TEST(askTextDialogTest, keysEditAtTheCaret) {
    // In "abcd", End puts the caret at 4 and two Lefts at 2, so X gives "abXcd" with the caret at
    // 3. The maximum limits what is typed, not what is given: seven initial letters stay with a
    // maximum of 5, but a further X is refused. Selected text counts as free room, so typing seven
    // digits over "abcde" keeps five.
    const std::vector<editCase> cases = {
        {"Left ends the selection at its start", "abc", 32, {press(keyLeft)}, "abc", 0},
        {"Right ends it at its end", "abc", 32, {press(keyRight)}, "abc", 3},
        {"typing in the middle",
         "abcd",
         32,
         {press(keyEnd), press(keyLeft), press(keyLeft), typed("X")},
         "abXcd",
         3},
        {"Home, then typing", "abc", 32, {press(keyHome), typed("XY")}, "XYabc", 2},
        {"End after Home", "abc", 32, {press(keyHome), press(keyEnd), typed("!")}, "abc!", 4},
        {"Backspace in the middle",
         "abcd",
         32,
         {press(keyEnd), press(keyLeft), press(keyBackspace)},
         "abd",
         2},
        {"Delete in the middle", "abcd", 32, {press(keyHome), press(keyRight), press(keyDelete)}, "acd", 1},
        {"Backspace at the start", "ab", 32, {press(keyHome), press(keyBackspace), press(keyLeft)}, "ab", 0},
        {"Delete at the end", "ab", 32, {press(keyEnd), press(keyDelete), press(keyRight)}, "ab", 2},
        {"Delete takes the selected text", "abc", 32, {press(keyDelete)}, "", 0},
        {"typing replaces the selected text", "abc", 32, {typed("xy")}, "xy", 2},
        {"characters, not bytes",
         "звук",
         32,
         {press(keyEnd), press(keyLeft), press(keyBackspace), typed("ё")},
         "звёк",
         3},
        {"keys the field has no use for",
         "ab",
         32,
         {press(keyEnd), press(keyUp), press(keyDown), typed("c")},
         "abc",
         3},
        {"typing stops at the maximum", "", 5, {typed("abcdefgh")}, "abcde", 5},
        {"a full field takes nothing in the middle",
         "abcde",
         5,
         {press(keyHome), press(keyRight), typed("XY")},
         "abcde",
         1},
        {"the selection's room is filled up to the maximum", "abcde", 5, {typed("1234567")}, "12345", 5},
        {"room made by Backspace", "abcde", 5, {press(keyEnd), press(keyBackspace), typed("XY")}, "abcdX", 5},
        {"a longer initial text stays whole", "abcdefg", 5, {press(keyEnd), typed("X")}, "abcdefg", 7},
    };
    for (const editCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no caret, selection or finished state carries over.
        askTextDialog dialog = makeDialog(c.initial, c.maximum);
        for (const step& s : c.steps)
            if (s.key)
                dialog.keyDown(s.key);
            else
                dialog.textInput(s.text);
        EXPECT_EQ(dialog.field.text(), c.text);
        EXPECT_EQ(dialog.field.caretPosition(), c.caret);
        // No editing key may close the dialog; only the Return below does.
        EXPECT_FALSE(dialog.finished);
        dialog.keyDown(keyReturn);
        EXPECT_TRUE(dialog.finished);
        // The answer is cut to one character more than the maximum. Only the last case shows it:
        // "abcdefg" with a maximum of 5 stays whole in the field but is answered as "abcdef".
        // Decoding first makes the cut fall between characters, not inside one.
        EXPECT_EQ(dialog.answer, encodeUtf8(decodeUtf8(c.text).substr(0, c.maximum + 1)));
    }
}

// Runs the dialog over a headless window, so that input arrives as stylus, text and key events
// instead of direct calls.
class askTextWindowTest : public ::testing::Test {
protected:
    class blankEvents : public windowEvents {
    public:
        void paint(deviceContext& dc, int32_t width, int32_t height) override {
            dc.fillRect({0, 0, width, height}, whiteBrush());
        }
    };

    void SetUp() override {
        owner = window::createHeadless({screenWidth, 320, 1, "Velmo Sound Tool"}, events);
        // The cast to a reference throws if the window is of another type, so win is never null
        // once set-up has succeeded.
        win = &dynamic_cast<headlessWindow&>(*owner);
    }

    // Taps and drags (client coordinates), dispatched at once.
    void tap(int32_t x, int32_t y) {
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
        win->pumpMessages();
    }
    void drag(int32_t fromX, int32_t toX, int32_t y) {
        win->injectStylusDown(fromX, y);
        win->injectStylusMove(toX, y);
        win->injectStylusUp(toX, y);
        win->pumpMessages();
    }

    // Declared before owner and so destroyed after it: the window is created with these events and
    // must not outlive them.
    blankEvents events;
    std::unique_ptr<window> owner;
    // Points into the window that owner holds and deletes nothing itself.
    headlessWindow* win = nullptr;
};

TEST_F(askTextWindowTest, aTapPlacesTheCaretAndADragSelects) {
    // Tap positions are measured with this font, so it must match the one the field draws with, or
    // the taps land beside the intended letters.
    std::shared_ptr<font> text = createFont({"Tahoma", 13, 400, fontEdges::smooth});
    // The script has to be set before askText is called below, since it acts on the dialog that
    // call opens.
    win->scriptDialogs([&](modalDialog& d) {
        auto* ask = dynamic_cast<askTextDialog*>(&d);
        ASSERT_NE(ask, nullptr);
        const rect area = ask->fieldArea();
        ASSERT_FALSE(area.empty());
        const int32_t y = area.top + area.height() / 2;

        // The width of three letters is the boundary after the third, hence caret 3. The tap also
        // ends the selection of the whole initial text.
        tap(area.left + text->lineWidth("Нов"), y);
        EXPECT_EQ(ask->field.caretPosition(), 3u);
        EXPECT_FALSE(ask->field.allSelected());
        win->injectText("X");
        win->pumpMessages();
        EXPECT_EQ(ask->field.text(), "НовXый звук");

        // A pixel short of the end of "ы" is nearest the boundary after it.
        tap(area.left + text->lineWidth("НовXы") - 1, y);
        EXPECT_EQ(ask->field.caretPosition(), 5u);

        // "НовXый " has 7 characters and the whole text 11, so the drag selects "звук", which the
        // text injected next replaces.
        drag(area.left + text->lineWidth("НовXый "), area.left + text->lineWidth("НовXый звук"), y);
        EXPECT_EQ(ask->field.selectionStart(), 7u);
        EXPECT_EQ(ask->field.selectionEnd(), 11u);
        win->injectText("шум");
        // Nothing is checked after Return here; the value askText returns below shows the outcome.
        win->injectKey(keyReturn);
    });
    EXPECT_EQ(askText(*win, displayMetrics::forScreenWidth(screenWidth), "Введите новое имя", std::nullopt,
                      std::string("Новый звук"), 32),
              "НовXый шум");
}

// Wide letters, so that the name is much wider than the field.
std::string longName(const std::string& first, const std::string& last) {
    // One letter, thirty wide ones and one more make 32 characters, just makeDialog's default
    // maximum, so a typed name is not cut short.
    std::string name = first;
    for (int i = 0; i < 30; ++i)
        name += "Ш";
    return name + last;
}

// Compares pictures of two names that differ in a single letter: different pixels prove that this
// letter shows, equal pixels that it is out of sight.
TEST(askTextDialogTest, aLongNameScrollsToShowItsEnd) {
    struct scrollCase {
        const char* what;
        bool typed; // typed into the emptied field, or given as the initial text
    };
    for (const scrollCase c : {scrollCase{"the initial text", false}, scrollCase{"a typed name", true}}) {
        SCOPED_TRACE(c.what);
        auto picture = [&c](const std::string& name, int homeKey) {
            askTextDialog dialog = makeDialog(c.typed ? "старое" : name);
            // Painted once before the edit, so a typed name has to scroll a field that has already
            // been drawn with a short text.
            paintOf(dialog);
            if (c.typed) {
                // One Backspace empties the field because the whole initial text is still
                // selected.
                dialog.keyDown(keyBackspace);
                dialog.type(name);
            }
            if (homeKey)
                dialog.keyDown(homeKey);
            bitmap shown = paintOf(dialog);
            // Without Home the field must be scrolled, and with Home it must be back at offset 0,
            // so both sides change together.
            EXPECT_EQ(dialog.field.scrollOffset() > 0, homeKey == 0);
            return areaPixels(shown, dialog.fieldArea());
        };
        // The last letter shows, the first is scrolled out of sight.
        EXPECT_NE(picture(longName("А", "А"), 0), picture(longName("А", "Б"), 0));
        EXPECT_EQ(picture(longName("А", "А"), 0), picture(longName("Б", "А"), 0));
        // Home brings the start back.
        EXPECT_NE(picture(longName("А", "А"), keyHome), picture(longName("Б", "А"), keyHome));
    }
}

} // namespace

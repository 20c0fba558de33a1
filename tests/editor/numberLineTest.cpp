// Number lines: the value texts, the bounds of each kind, typed numbers, the note menu, and the
// line on the editor as the user works it: arrow buttons (faster while held), the edit box and
// the note menu. The new project's editor shows, row by row: the track header, "Генератор",
// "Частота" 1000 Гц, "Сила" 100 %, "Форма", "Начало" 0 ms, "Длина" 3000 ms.

#include "editorTestSupport.h"

#include "effects/effectRepeat.h"

#include <climits>
#include <optional>

using namespace editorTesting;

namespace {

// Checks number lines in two stages. The first tests run tables of cases through formatNumber,
// clampValue, readTypedValue and buildNoteMenu, with no window involved. The later ones tap the
// editor through a simulated window at a row and an x, then read the outcome from the effect's own
// field, the project's modified flag, the rendered wav on disk and the recorded message boxes.
// Rows count from 0 at the track header, and the same numbers give a line's top in pixels when
// multiplied by row. Tests that loop over cases set the fields they need before each tap, since
// the project carries over from one case to the next.
constexpr int32_t frequencyRow = 2, strengthRow = 3, startRow = 5, lengthRow = 6;

// ---- the value texts, bounds and typed numbers

struct formatCase {
    numberKind kind;
    int32_t value;
    const char* shown;
};

// Times are kept in milliseconds and shown as seconds with three decimals, so 5 becomes "0,005 c"
// with its zeros filled in. A count of zero or less shows as endless, which is why -3 and 0 give
// the same text.
TEST(numberFormat, eachKindShowsItsUnit) {
    const std::vector<formatCase> cases = {
        {kindTime, 1500, "1,500 c"}, {kindTime, 5, "0,005 c"},      {kindTime, 3000, "3,000 c"},
        {kindTime, 0, "0,000 c"},    {kindTime, 61234, "61,234 c"}, {kindFrequency, 1000, "1000 Гц"},
        {kindFrequency, 1, "1 Гц"},  {kindPercent, 100, "100 %"},   {kindPercent, -250, "-250 %"},
        {kindCount, 0, "∞"},         {kindCount, -3, "∞"},          {kindCount, 2, "2"},
        {kindCount, 1, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.kind, c.value), c.shown) << char(c.kind) << " " << c.value;
}

// The sample rate is part of the case because the upper bound of a frequency depends on it; the
// other kinds are tried at a single rate.
struct clampCase {
    uint32_t sampleRate;
    numberKind kind;
    int32_t value;
    int32_t clamped;
};

// A frequency runs from 1 to half the sample rate in whole division, so 6000 at a rate of 11025
// becomes 5512. Percents stay within -1000 and 1000. Times and counts are cut at 0 from below, and
// a time of INT32_MAX passes unchanged.
TEST(numberClamp, eachKindKeepsItsRange) {
    const std::vector<clampCase> cases = {
        {22050, kindFrequency, 0, 1},
        {22050, kindFrequency, -40, 1},
        {22050, kindFrequency, 1, 1},
        {22050, kindFrequency, 11025, 11025},
        {22050, kindFrequency, 11026, 11025},
        {44100, kindFrequency, 30000, 22050},
        {11025, kindFrequency, 6000, 5512}, // half the rate, truncated
        {8000, kindFrequency, INT32_MAX, 4000},
        {22050, kindPercent, -1001, -1000},
        {22050, kindPercent, -1000, -1000},
        {22050, kindPercent, 1000, 1000},
        {22050, kindPercent, 1001, 1000},
        {22050, kindTime, -1, 0},
        {22050, kindTime, INT32_MAX, INT32_MAX},
        {22050, kindCount, INT32_MIN, 0},
        {22050, kindCount, 7, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampValue(c.kind, c.value, c.sampleRate), c.clamped)
            << char(c.kind) << " " << c.value << " at " << c.sampleRate;
}

// The expected value is 64 bits wide while the fields hold 32, so a typed number too large for its
// field can still be told apart from text that is no number.
struct typedCase {
    numberKind kind;
    const char* typed;
    std::optional<int64_t> value; // nothing: refused as no number
};

// Reading does not apply the bounds: "-7" as a frequency comes back as -7 and is left for
// clampValue. A separator turns a time into seconds, so "1,2345" is 1234.5 ms and rounds up to
// 1235, while "0,0004" is 0.4 ms and rounds to 0. That is also why "1,5 мс" is refused, as a
// fraction cannot go with milliseconds.
TEST(numberTyping, wholeNumbersWithTheirUnitAndSecondsWithADecimalComma) {
    const std::vector<typedCase> cases = {
        // A whole number, blanks around it, an optional sign.
        {kindFrequency, " 3000", 3000},
        {kindFrequency, "\t 12 ", 12},
        {kindFrequency, "+8", 8},
        {kindFrequency, "-7", -7},
        {kindFrequency, "007", 7},
        {kindFrequency, "440 Гц", 440},
        {kindFrequency, "440Hz", 440},
        {kindPercent, "50 %", 50},
        {kindPercent, "-50%", -50},
        {kindCount, "3", 3},
        {kindCount, "∞", 0}, // as an endless count shows
        // Anything else is no number.
        {kindFrequency, "abc", std::nullopt},
        {kindFrequency, "", std::nullopt},
        {kindFrequency, "   ", std::nullopt},
        {kindFrequency, "250x", std::nullopt},
        {kindFrequency, "12 34", std::nullopt},
        {kindFrequency, "- 5", std::nullopt},
        {kindFrequency, "-", std::nullopt},
        {kindFrequency, "Гц", std::nullopt},
        {kindFrequency, "1,5", std::nullopt}, // only times take a fraction
        {kindPercent, "%", std::nullopt},
        {kindPercent, "50 Гц", std::nullopt},
        {kindCount, "2.5", std::nullopt},
        {kindCount, "∞1", std::nullopt},
        // Times: a whole number is milliseconds, a decimal comma or point makes seconds.
        {kindTime, "1500", 1500},
        {kindTime, "1,5", 1500},
        {kindTime, "1.5", 1500},
        {kindTime, "0,001", 1},
        {kindTime, "3,000 c", 3000}, // as the line shows it
        {kindTime, ",5", 500},
        {kindTime, "2,", 2000},
        {kindTime, "1,2345", 1235}, // rounded to the millisecond
        {kindTime, "0,0005", 1},
        {kindTime, "0,0004", 0},
        {kindTime, "0,99999999", 1000},
        {kindTime, "-0,5", -500},
        {kindTime, "2 c", 2000}, // Latin c, as shown
        {kindTime, "2 с", 2000}, // Cyrillic с
        {kindTime, "2s", 2000},
        {kindTime, "250 мс", 250},
        {kindTime, "250ms", 250},
        {kindTime, "1,5 мс", std::nullopt},
        {kindTime, "1,5,5", std::nullopt},
        {kindTime, ",", std::nullopt},
        {kindTime, "1 500", std::nullopt},
        {kindTime, "c", std::nullopt},
        // Too large for any field, but still a number: the clamp takes it to the bound.
        {kindFrequency, "99999999999", 99999999999},
        {kindFrequency, "-99999999999", -99999999999},
        {kindTime, "99999999999", 99999999999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readTypedValue(c.kind, c.typed), c.value) << char(c.kind) << " '" << c.typed << "'";
    // Digits beyond any count stay far outside every range instead of wrapping.
    for (numberKind kind : {kindFrequency, kindTime}) {
        // Forty nines do not fit into 64 bits, so plain accumulation would overflow and might end
        // up inside a valid range. The exact result is left open; it must just lie beyond 32 bits,
        // so that clamping picks the proper bound.
        auto huge = readTypedValue(kind, std::string(40, '9'));
        // An assertion that ends the test, because the next line dereferences the optional and
        // that is undefined when it is empty.
        ASSERT_TRUE(huge.has_value());
        EXPECT_GT(*huge, int64_t(INT32_MAX));
        // The time gets a fraction as well, so the huge number also goes through the conversion
        // from seconds to milliseconds, where another factor of 1000 could overflow.
        auto negative = readTypedValue(kind, "-" + std::string(40, '9') + (kind == kindTime ? ",9" : ""));
        ASSERT_TRUE(negative.has_value());
        EXPECT_LT(*negative, int64_t(INT32_MIN));
    }
}

// ---- the note menu

struct noteCase {
    // The value the menu is built around. The two lists below run in parallel: entry i of one is
    // the text for entry i of the other.
    int32_t frequency;
    std::vector<std::string> items;
    std::vector<uint16_t> frequencies;
};

// For 440 the list starts at 330, five semitones lower, which puts the current note at index 5;
// for 1000 the note at that index is 988. Near the ends the window stops moving: 32, 1 and 0 all
// get the ten lowest notes, while 15000, 15804 and 22050 get the last six, so a menu can hold
// fewer than ten items.
TEST(noteMenu, offersTenNotesFromFiveSemitonesBelow) {
    const std::vector<std::string> lowest = {"До (16 Гц)",    "До# (17 Гц)", "Ре (18 Гц)",  "Ре# (19 Гц)",
                                             "Ми (21 Гц)",    "Фа (22 Гц)",  "Фа# (23 Гц)", "Соль (25 Гц)",
                                             "Соль# (26 Гц)", "Ля (28 Гц)"};
    const std::vector<uint16_t> lowestHz = {16, 17, 18, 19, 21, 22, 23, 25, 26, 28};
    const std::vector<std::string> highest = {"Фа# (11840 Гц)", "Соль (12544 Гц)", "Соль# (13290 Гц)",
                                              "Ля (14080 Гц)",  "Ля# (14917 Гц)",  "Си (15804 Гц)"};
    const std::vector<uint16_t> highestHz = {11840, 12544, 13290, 14080, 14917, 15804};
    const std::vector<noteCase> cases = {
        {440,
         {"Ми (330 Гц)", "Фа (349 Гц)", "Фа# (370 Гц)", "Соль (392 Гц)", "Соль# (415 Гц)", "Ля (440 Гц)",
          "Ля# (466 Гц)", "Си (494 Гц)", "До (523 Гц)", "До# (554 Гц)"},
         {330, 349, 370, 392, 415, 440, 466, 494, 523, 554}},
        {1000,
         {"Фа# (740 Гц)", "Соль (784 Гц)", "Соль# (831 Гц)", "Ля (880 Гц)", "Ля# (932 Гц)", "Си (988 Гц)",
          "До (1047 Гц)", "До# (1109 Гц)", "Ре (1175 Гц)", "Ре# (1245 Гц)"},
         {740, 784, 831, 880, 932, 988, 1047, 1109, 1175, 1245}},
        {15000, highest, highestHz},
        {15804, highest, highestHz},
        {22050, highest, highestHz},
        {32, lowest, lowestHz},
        {1, lowest, lowestHz},
        {0, lowest, lowestHz},
    };
    for (const auto& c : cases) {
        noteMenu menu = buildNoteMenu(c.frequency);
        EXPECT_EQ(menu.items, c.items) << c.frequency << " Hz";
        // The count is kept apart from the item list, and a short menu such as the one for 22050
        // must report 6 here, not 10.
        EXPECT_EQ(menu.count, int(c.items.size())) << c.frequency << " Hz";
        for (size_t i = 0; i < c.frequencies.size(); ++i)
            EXPECT_EQ(menu.frequencies[i], c.frequencies[i]) << c.frequency << " Hz, item " << i;
    }
}

// ---- on the editor

using numberLineTest = appTest;

// Gives null for a missing editor or for a line of another type, so callers check the result
// before using it. The pointer is borrowed; the editor keeps the line.
numberLine* numberLineAt(screenProjectEditor* editor, size_t index) {
    return editor ? dynamic_cast<numberLine*>(editor->lines.at(index).get()) : nullptr;
}

// One tap on the length line: the column hit, the length expected afterwards and whether the edit
// box should open.
struct zoneCase {
    int32_t x;
    int32_t lengthAfter; // from 3000
    bool opensEditBox;
};
// GoogleTest finds this operator through the namespace of zoneCase and uses it to print the
// parameter of a failing case. Without it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const zoneCase& c) {
    return out << "x " << c.x;
}

// The fixture already is a GoogleTest test class, so just the parameter interface is added;
// TestWithParam would bring in the Test base a second time.
class numberButtonZones : public appTest, public ::testing::WithParamInterface<zoneCase> {};

// The cases sit on both sides of each border. With a width of 480 and a value column of 256, the
// column begins after x = 224: a tap at 225 opens the edit box and one at 224 falls on the label,
// which does nothing for a length.
TEST_P(numberButtonZones, stepOrOpenTheEditBoxByColumn) {
    const zoneCase c = GetParam();
    tapRow(lengthRow, c.x);
    EXPECT_EQ(generator().lengthMs, c.lengthAfter);
    // The application's edit owner and the window's focused box must agree, otherwise text could
    // be typed with no line to take it.
    EXPECT_EQ(app.currentEditOwner() != nullptr, c.opensEditBox);
    EXPECT_EQ(win->focusedEditBox() != nullptr, c.opensEditBox);
    // Opening the edit box alone must not count as a change to the project.
    EXPECT_EQ(project().modified, c.lengthAfter != 3000);
}

// w = 480, R = 36: the increment button is x > 444, the decrement button 408 < x <= 444.
INSTANTIATE_TEST_SUITE_P(editor, numberButtonZones,
                         ::testing::Values(zoneCase{479, 3001, false}, zoneCase{445, 3001, false},
                                           zoneCase{444, 2999, false}, zoneCase{409, 2999, false},
                                           zoneCase{408, 3000, true}, zoneCase{225, 3000, true},
                                           zoneCase{224, 3000, false}));

// The paint count must stay the same although the picture changes, which shows that the step draws
// directly instead of asking for a repaint of the window.
TEST_F(numberLineTest, aStepRedrawsOnlyItsLineStraightOntoTheWindow) {
    const int paintsBefore = win->paintCount();
    // A copy, because it has to keep the old pixels while the tap changes the window's picture.
    const bitmap before = win->screenPicture();
    tapRow(lengthRow, plusX);
    ASSERT_EQ(generator().lengthMs, 3001);
    EXPECT_EQ(win->paintCount(), paintsBefore);

    // Something changed in the length row's value column and nowhere else.
    const bitmap& after = win->screenPicture();
    // The picture also holds what lies above the client area, so rows are measured from this
    // offset.
    const int32_t top = win->clientTop();
    // The conditional below selects which of the two counters to increment: pixels from lengthRow
    // * row up to, but not including, (lengthRow + 1) * row belong to the length line.
    int changedInRow = 0, changedElsewhere = 0;
    for (int32_t y = top; y < top + clientHeight; ++y)
        for (int32_t x = 0; x < clientWidth; ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                ++(y - top >= lengthRow * row && y - top < (lengthRow + 1) * row ? changedInRow
                                                                                 : changedElsewhere);
    EXPECT_GT(changedInRow, 0);
    EXPECT_EQ(changedElsewhere, 0);
}

TEST_F(numberLineTest, onlyFrequencyLinesShowTheNoteMenuIcon) {
    // The icon sits at the label column's right end: x from w - S - L - 5 to w - S - 5.
    int32_t hz = 1000, percent = 1000;
    // The line works on the variable through a pointer, so hz and percent have to outlive both
    // lines.
    numberLine frequency(editor(), "X", kindFrequency, &hz);
    numberLine strength(editor(), "X", kindPercent, &percent);
    // Draws a line at the top of a bitmap one row high. Both pictures start from the same fill, so
    // pixels a line leaves untouched compare equal.
    auto paint = [](numberLine& line) {
        bitmap picture(clientWidth, row, rgb(1, 2, 3));
        deviceContext dc(picture);
        line.draw(dc, 0);
        return picture;
    };
    const bitmap withIcon = paint(frequency), without = paint(strength);
    // One differing pixel within columns 183 to 218 is enough. Columns left of them must match
    // exactly, as both lines have the same label, and the loop ends before 219 because the values
    // differ in their units.
    bool iconDiffers = false;
    for (int32_t y = 0; y < row; ++y) {
        for (int32_t x = 0; x < 219; ++x) {
            if (x >= 183)
                iconDiffers |= withIcon.pixel(x, y) != without.pixel(x, y);
            else
                ASSERT_EQ(withIcon.pixel(x, y), without.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_TRUE(iconDiffers);
}

// Traced through: the taps at 0 and 300 ms give 2, ten repeats of one unit reach 12 at 1300 ms,
// forty of five reach 212 at 5300 ms, and the next one adds fifty for 262. The moment at 299 ms
// checks that nothing repeats during the first pause.
TEST_F(numberLineTest, heldIncrementSpeedsUpWithTheRepeatCount) {
    // Taps at 0 and 300 ms, then every 100 ms with the count 1, 2, ...: one unit per repeat up to
    // count 10, five from count 11, fifty from count 51.
    struct moment {
        uint32_t at;
        int32_t start;
    };
    const std::vector<moment> expected = {
        {0, 1},     {299, 1},   {300, 2},    {400, 3},    {1300, 12},
        {1400, 17}, {1500, 22}, {5300, 212}, {5400, 262}, {5500, 312},
    };
    win->injectStylusDown(plusX, rowY(startRow));
    uint32_t now = 0;
    for (const auto& m : expected) {
        // The clock moves by a difference, so the moments must be listed in ascending order; the
        // unsigned subtraction would wrap otherwise.
        win->advanceTime(m.at - now);
        now = m.at;
        EXPECT_EQ(generator().startMs, m.start) << "at " << m.at << " ms";
    }
    win->injectStylusUp(plusX, rowY(startRow));
    // A full second after the release must add nothing, and the repeat count has to be back at 0
    // so that the next press starts slowly again.
    win->advanceTime(1000);
    EXPECT_EQ(generator().startMs, 312);
    EXPECT_EQ(app.tapRepeatCount(), 0);
}

// The field accessor returns a reference, so one function serves both to set the starting value
// and to read the result.
struct boundCase {
    const char* what;
    int32_t shownRow;
    std::function<int32_t&(effectGenerate&)> field;
    int32_t before;
    int32_t x;
    int32_t after;
};

// A step that ends on the same value still marks the project and drops its wav. For 20000 both
// directions give 11025, since 20001 and 19999 are each cut to half of the 22050 rate.
TEST_F(numberLineTest, stepsStayInsideTheKindsBoundsAndStillMarkTheProject) {
    const std::vector<boundCase> cases = {
        {"time 0 down", startRow, [](effectGenerate& e) -> int32_t& { return e.startMs; }, 0, minusX, 0},
        {"frequency 1 down", frequencyRow, [](effectGenerate& e) -> int32_t& { return e.frequencyHz; }, 1,
         minusX, 1},
        {"strength 1000 up", strengthRow, [](effectGenerate& e) -> int32_t& { return e.strength; }, 1000,
         plusX, 1000},
        {"strength -1000 down", strengthRow, [](effectGenerate& e) -> int32_t& { return e.strength; }, -1000,
         minusX, -1000},
        {"frequency above half the rate up", frequencyRow,
         [](effectGenerate& e) -> int32_t& { return e.frequencyHz; }, 20000, plusX, 11025},
        {"frequency above half the rate down", frequencyRow,
         [](effectGenerate& e) -> int32_t& { return e.frequencyHz; }, 20000, minusX, 11025},
    };
    for (const auto& c : cases) {
        // Written straight into the effect, past the clamp, which is how a frequency above the
        // bound can be there before the tap.
        c.field(generator()) = c.before;
        pretendRendered();
        const std::string wav = projectWavPath(project(), app.projects());
        tapRow(c.shownRow, c.x);
        EXPECT_EQ(c.field(generator()), c.after) << c.what;
        EXPECT_TRUE(project().modified) << c.what;
        EXPECT_FALSE(exists(wav)) << c.what;
    }
}

// Changing the rate leaves the stored 11025 alone even though half of the new rate is 5512. The
// decrement then makes 11024, and clamping that lowers it to 5512.
TEST_F(numberLineTest, aChangedSampleRateLowersAFrequencyOnlyAtItsNextChange) {
    generator().frequencyHz = 11025;
    win->chooseMenuCommand(commandRate11025);
    EXPECT_EQ(generator().frequencyHz, 11025);
    tapRow(frequencyRow, minusX);
    EXPECT_EQ(generator().frequencyHz, 5512);
}

TEST_F(numberLineTest, theEditBoxCoversTheValueColumnHoldingTheRawNumber) {
    tapRow(lengthRow, valueX);
    editBox* box = win->focusedEditBox();
    ASSERT_NE(box, nullptr);
    // The box holds plain milliseconds, not the "3,000 c" shown on the line. The leading blank
    // does no harm when the text is read back, because blanks around a number are skipped.
    EXPECT_EQ(box->text(), " 3000");
    // x = w - S - 5, the line's top, width S - 2R + 7, height R - 1 with S = 256.
    EXPECT_EQ(box->bounds(), rect::at(219, lengthRow * row, 191, 35));
    numberLine* line = numberLineAt(editor(), 6);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(app.currentEditOwner(), static_cast<editOwner*>(line));
    // The line points at the effect's own field, so a stored number lands in the project directly,
    // and the line must not be used after its effect is gone.
    EXPECT_EQ(line->value, &generator().lengthMs);
}

// One edit from opening the box to leaving it. The field is read by value here, since the starting
// numbers are set for all cases alike.
struct entryCase {
    int32_t shownRow;
    std::function<int32_t(effectGenerate&)> field;
    std::string typed;
    int32_t stored;
    // Covers two effects that go together: the project is marked as modified and its rendered wav
    // is removed.
    bool marked;
    std::string said; // the warning shown, if any
};

// The text is judged when the edit ends: it is read, clamped and compared with the old value.
// "3,000 c" reads as 3000 and so changes nothing, while "99999999999" is a valid number that is
// stored as 11025 with a warning naming the range.
TEST_F(numberLineTest, aTypedNumberIsStoredWhenTheNextTapEndsTheEdit) {
    auto frequency = [](effectGenerate& e) { return e.frequencyHz; };
    auto strength = [](effectGenerate& e) { return e.strength; };
    auto length = [](effectGenerate& e) { return e.lengthMs; };
    const std::string noWhole = "Введите целое число!";
    const std::string noTime =
        "Введите число!\nЦелое - в миллисекундах (1500), с запятой - в секундах (1,5).";
    const std::vector<entryCase> cases = {
        // Text that is no number leaves the value as it was, and says so.
        {frequencyRow, frequency, "abc", 1000, false, noWhole},
        {frequencyRow, frequency, "250x", 1000, false, noWhole},
        {frequencyRow, frequency, "", 1000, false, noWhole},
        {lengthRow, length, "abc", 3000, false, noTime},
        {frequencyRow, frequency, "1000", 1000, false, ""}, // the same number leaves the project alone
        {frequencyRow, frequency, "250 Гц", 250, true, ""},
        // A number out of range is stored at its bound, and the range is said.
        {frequencyRow, frequency, "99999999999", 11025, true,
         "Допустимые значения: от 1 до 11025 Гц.\nУстановлено 11025 Гц."},
        {frequencyRow, frequency, "0", 1, true, "Допустимые значения: от 1 до 11025 Гц.\nУстановлено 1 Гц."},
        {strengthRow, strength, "-2000", -1000, true,
         "Допустимые значения: от -1000 до 1000 %.\nУстановлено -1000 %."},
        {lengthRow, length, "-1", 0, true,
         "Допустимые значения: от 0,000 до 2147483,647 c.\nУстановлено 0,000 c."},
        {lengthRow, length, "99999999999", INT32_MAX, true,
         "Допустимые значения: от 0,000 до 2147483,647 c.\nУстановлено 2147483,647 c."},
        // Times: whole milliseconds, or seconds with a decimal comma or point.
        {lengthRow, length, "  1500", 1500, true, ""},
        {lengthRow, length, "1,5", 1500, true, ""},
        {lengthRow, length, "0.25", 250, true, ""},
        {lengthRow, length, "3,000 c", 3000, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.typed + "'");
        // Puts back the starting values, because an earlier case may have stored something else
        // and the unmarked cases depend on finding 1000 and 3000.
        reshape([](soundProject& p) {
            auto& e = dynamic_cast<effectGenerate&>(*p.tracks[0]->effects[0]);
            e.frequencyHz = 1000;
            e.strength = 100;
            e.lengthMs = 3000;
        });
        const std::string wav = pretendRendered();
        // Message boxes pile up over the cases, so the check below compares against the number
        // before this edit.
        const size_t boxesBefore = boxes().size();
        tapRow(c.shownRow, valueX);
        ASSERT_NE(win->focusedEditBox(), nullptr);
        win->injectText(c.typed); // replaces the selected number
        win->advanceTime(0);
        EXPECT_EQ(win->focusedEditBox()->text(), c.typed);
        tapRow(strengthRow, labelX); // a tap that does nothing else
        EXPECT_EQ(app.currentEditOwner(), nullptr);
        EXPECT_EQ(win->focusedEditBox(), nullptr);
        EXPECT_EQ(c.field(generator()), c.stored);
        EXPECT_EQ(project().modified, c.marked);
        EXPECT_EQ(exists(wav), !c.marked);
        // Ends the test on a mismatch, so that the text and icon below are not read from a box
        // belonging to an earlier case.
        ASSERT_EQ(boxes().size(), boxesBefore + (c.said.empty() ? 0 : 1));
        if (!c.said.empty()) {
            EXPECT_EQ(boxes().back().text, c.said);
            EXPECT_EQ(boxes().back().icon, boxIcon::warning);
        }
    }
}

// Repeated taps would open the box again and lose what was typed. The "7" must therefore survive a
// second of holding, long past the 300 ms after which a held button starts to repeat, and an
// interval of 0 shows that repeating is off.
TEST_F(numberLineTest, aHeldStylusOnTheValueOpensOneEditBoxAndStopsRepeating) {
    win->injectStylusDown(valueX, rowY(lengthRow));
    win->advanceTime(0);
    editBox* first = win->focusedEditBox();
    ASSERT_NE(first, nullptr);
    win->injectText("7");
    win->advanceTime(1000);
    EXPECT_EQ(win->focusedEditBox(), first);
    EXPECT_EQ(first->text(), "7");
    EXPECT_EQ(app.tapRepeatInterval(), 0);
    win->injectStylusUp(valueX, rowY(lengthRow));
    win->advanceTime(0);
}

// Picking the note that is already set must leave both the project and its wav alone; picking
// another one marks the project and removes the wav.
TEST_F(numberLineTest, theFrequencyLabelOpensTheNoteMenuAtTheLinesTop) {
    reshape(
        [](soundProject& p) { dynamic_cast<effectGenerate&>(*p.tracks[0]->effects[0]).frequencyHz = 440; });
    const std::string wav = pretendRendered();
    tapRow(frequencyRow, labelX);
    menuWindow* menu = popupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(popupTexts(), buildNoteMenu(440).items);
    EXPECT_EQ(menu->itemCount, 10);
    // The menu opens at the x of the tap, but its y is the top of the line and not the height at
    // which the stylus came down.
    EXPECT_EQ(menu->x, labelX);
    EXPECT_EQ(menu->y, frequencyRow * row);

    // Commands follow the order of the items, so commandFirstNote + i picks item i.
    choosePopupCommand(commandFirstNote + 5); // "Ля (440 Гц)", the current value
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(generator().frequencyHz, 440);
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));

    // The first choice closed the menu, so it is opened again. The value is still 440, which keeps
    // the same ten notes, and item 7 is 494.
    tapRow(frequencyRow, labelX);
    choosePopupCommand(commandFirstNote + 7); // "Си (494 Гц)"
    EXPECT_EQ(generator().frequencyHz, 494);
    EXPECT_TRUE(project().modified);
    EXPECT_FALSE(exists(wav));
}

// buildNoteMenu gets just the frequency and knows no sample rate, so it can offer notes above half
// of it. The limit is applied when the choice is stored: half of 11025 is 5512, and the chosen
// note lies above that.
TEST_F(numberLineTest, aChosenNoteIsClampedToHalfTheSampleRate) {
    changeSettings([&](settingsRecord& s) { s.sampleRate = 11025; });
    reshape(
        [](soundProject& p) { dynamic_cast<effectGenerate&>(*p.tracks[0]->effects[0]).frequencyHz = 5000; });
    tapRow(frequencyRow, labelX);
    ASSERT_NE(popupMenu(), nullptr);
    choosePopupCommand(commandFirstNote + 9); // "Соль# (6645 Гц)"
    EXPECT_EQ(generator().frequencyHz, 5512);
}

// The repeat effect is added so that labels of count, period and strength lines of a second effect
// are tried too. No menu, no edit box and no repaint may follow from these taps.
TEST_F(numberLineTest, otherLabelsDoNothing) {
    reshape([](soundProject& p) { p.tracks[0]->effects.push_back(std::make_unique<effectRepeat>(500)); });
    // Rows 7 on: "Повтор", "Количество", "Период", "Сила".
    for (int32_t shownRow : {strengthRow, startRow, lengthRow, 8, 9, 10}) {
        const int paintsBefore = win->paintCount();
        tapRow(shownRow, labelX);
        EXPECT_EQ(popup(), nullptr) << "row " << shownRow;
        EXPECT_EQ(app.currentEditOwner(), nullptr) << "row " << shownRow;
        EXPECT_EQ(win->paintCount(), paintsBefore) << "row " << shownRow;
    }
    EXPECT_FALSE(project().modified);
    auto& repeat = effectAt<effectRepeat>(0, 1);
    // A new repeat effect starts with a count of 2, so this and the period show that the taps left
    // its fields alone.
    EXPECT_EQ(repeat.count, 2);
    EXPECT_EQ(repeat.periodMs, 500);
}

// The count starts at 2 and goes to 1, then to 0, where another step has no effect. Zero is the
// endless count that the line shows as "∞", so the last real step goes from one to endless.
TEST_F(numberLineTest, aCountStepsDownToZeroAndNoFurther) {
    reshape([](soundProject& p) { p.tracks[0]->effects.push_back(std::make_unique<effectRepeat>(500)); });
    // Taken after the effect has been added, and it stays in use across the taps, which change the
    // count in place.
    auto& repeat = effectAt<effectRepeat>(0, 1);
    for (int32_t expected : {1, 0, 0}) {
        tapRow(8, minusX);
        EXPECT_EQ(repeat.count, expected);
    }
}

} // namespace

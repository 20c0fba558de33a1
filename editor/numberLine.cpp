/*
 * Shows and edits one integer through a pointer, so each draw reads the current number. A tap is
 * sorted by its distance from the right edge: it steps the number, opens an edit box, or on the
 * label side of a frequency line opens the note menu. Stepped, typed and chosen numbers all pass
 * through clampValue before they are stored, and the project is marked after the store. Typed text
 * is first read in 64 bits, so an entry that is too large is noticed instead of wrapping.
 */
#include "editor/numberLine.h"

#include "base/texts.h"
#include "editor/editorCommands.h"
#include "editor/editorContext.h"
#include "editor/parameterLine.h"
#include "engine/messages.h"
#include "platform/window.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace {

// Narrows by stopping at the nearest limit; a plain cast of 2^52, the cap on typed numbers, would
// give 0.
int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Beyond every field's range and far from the limits of 64 bits.
constexpr int64_t saturatedTyped = int64_t(1) << 52;

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes the unit off the end of the text when it is one of the units.
bool takeUnit(std::string_view& text, std::initializer_list<std::string_view> units) {
    // Units are tried in list order and the first match ends the search, so at most one is taken.
    // The blanks before it go too: "440 Hz" leaves "440".
    for (std::string_view unit : units) {
        if (text.size() >= unit.size() && text.substr(text.size() - unit.size()) == unit) {
            text = trimmed(text.substr(0, text.size() - unit.size()));
            return true;
        }
    }
    return false;
}

} // namespace

std::string formatNumber(numberKind kind, int32_t value) {
    char text[64];
    switch (kind) {
    case kindFrequency:
        return formatText(textId::frequencyValue, {std::to_string(value)});
    case kindPercent:
        return formatText(textId::percentValue, {std::to_string(value)});
    case kindTime: {
        // 3050 ms splits into 3 and 050; the precision in %.3u keeps the leading zero, without
        // which it would read as 3,50.
        auto ms = static_cast<uint32_t>(value);
        char thousandths[8];
        std::snprintf(thousandths, sizeof thousandths, "%.3u", ms % 1000);
        return formatText(textId::timeValue, {std::to_string(ms / 1000), thousandths});
    }
    case kindCount:
        if (value <= 0)
            return textOf(textId::endlessCount);
        std::snprintf(text, sizeof text, "%ld", long(value));
        break;
    default:
        text[0] = 0;
    }
    return text;
}

int32_t clampValue(numberKind kind, int32_t value, uint32_t sampleRate) {
    switch (kind) {
    case kindFrequency: {
        auto highest = static_cast<int64_t>(sampleRate / 2);
        if (value < 1)
            return 1;
        return value > highest ? saturate(highest) : value;
    }
    case kindPercent:
        return value < -1000 ? -1000 : value > 1000 ? 1000 : value;
    case kindTime:
    case kindCount:
        return value < 0 ? 0 : value;
    }
    return value;
}

// Works in stages: blanks, unit, sign, digits, then the fraction on time lines. For "1,5 c" whole
// is 1, fraction 5 and scale 10, so tenths is 5000 and the result is 1000 + 500 = 1500. Anything
// left unread makes the whole text invalid.
std::optional<int64_t> readTypedValue(numberKind kind, const std::string& typed) {
    std::string_view text = trimmed(typed);
    // The unit as the line shows it may be typed too; on time lines "c" (Latin or Cyrillic) says
    // seconds and "мс" milliseconds.
    bool seconds = false, milliseconds = false;
    switch (kind) {
    case kindFrequency:
        takeUnit(text, {textOf(textId::typedHertz), "Hz", "hz"});
        break;
    case kindPercent:
        takeUnit(text, {"%"});
        break;
    case kindTime:
        // Milliseconds must be tried first: "5 ms" also ends in "s", and taking that would leave
        // "5 m", which is no number.
        milliseconds = takeUnit(text, {textOf(textId::typedMilliseconds), "ms"});
        seconds = !milliseconds && takeUnit(text, {"c", textOf(textId::typedSeconds), "s"});
        break;
    case kindCount:
        // The line shows "∞" for an endless count, which is stored as 0.
        if (text == textOf(textId::endlessCount))
            return 0;
        break;
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t whole = 0, fraction = 0, scale = 1;
    size_t digits = 0, i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        whole = std::min(whole * 10 + (text[i] - '0'), saturatedTyped);
    // After a millisecond unit the separator is not consumed, so "1,5 ms" fails the end-of-text
    // test below.
    if (kind == kindTime && !milliseconds && i < text.size() && (text[i] == ',' || text[i] == '.')) {
        seconds = true;
        // Milliseconds and one digit more for the rounding; further digits cannot change it.
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
            if (scale < 10000) {
                fraction = fraction * 10 + (text[i] - '0');
                scale *= 10;
            }
        }
    }
    // digits counts both sides of the separator, so ",5" and "5," are times while "," alone is
    // not.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    int64_t value = whole;
    if (seconds) {
        // scale is a power of ten up to 10000, so the division is exact. "0,0125" gives 125
        // tenths, and (125 + 5) / 10 is 13 ms: halves round up.
        const int64_t tenths = fraction * (10000 / scale); // tenths of a millisecond
        value = std::min(whole * 1000 + (tenths + 5) / 10, saturatedTyped);
    }
    return negative ? -value : value;
}

std::string notANumberText(numberKind kind) {
    if (kind == kindTime)
        return textOf(textId::typeANumber);
    return textOf(textId::typeAWholeNumber);
}

std::string outOfRangeText(numberKind kind, uint32_t sampleRate, int32_t stored) {
    std::string range;
    switch (kind) {
    case kindFrequency:
        range = formatText(textId::frequencyRange, {std::to_string(sampleRate / 2)});
        break;
    case kindPercent:
        range = textOf(textId::percentRange);
        break;
    case kindTime:
        range = formatText(textId::timeRange, {formatNumber(kindTime, std::numeric_limits<int32_t>::max())});
        break;
    case kindCount:
        range = formatText(textId::countRange, {std::to_string(std::numeric_limits<int32_t>::max())});
        break;
    }
    return formatText(textId::valueOutOfRange, {range, formatNumber(kind, stored)});
}

// value is borrowed: the line reads and writes through it, so the integer must outlive the line.
numberLine::numberLine(screenProjectEditor* owner, std::string label, numberKind kind, int32_t* value)
    : editorLine(owner, std::move(label)), kind(kind), value(value) {}

numberLine::~numberLine() {
    // The editor can go away with the box still open; the box goes with it.
    owner->ui.editClosed(*this);
}

void numberLine::markProject() {
    editorOf(*this).projectChanged();
}

// Columns are measured from the right edge: at a width of 240 the value column is 128 wide, so the
// value starts at 112 and the label ends at 107. Drawing uses buffer coordinates; flushBuffer
// places the result at lineY.
void numberLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), l = owner->ui.metrics.lineHeight, r = owner->rowHeight,
                  s = valueColumnWidth(w);
    deviceContext& dc = beginParameterLine(*this, target, lineY, w - s - 5);
    if (kind == kindFrequency)
        owner->activeSkin->drawMenuIcon(dc, w - s - l - 5, 2);
    dc.drawText(formatNumber(kind, *value), {w - s, 0, w, r}, textSingleLine | textVCentre | textLeft);
    owner->activeSkin->drawArrowButton(dc, w - l + 1, 1, arrow::up);
    owner->activeSkin->drawArrowButton(dc, w - 2 * l + 2, 1, arrow::down);
    flushBuffer(0, lineY);
}

// The sum is formed in 64 bits, so a step up from the largest time value saturates instead of
// overflowing.
void numberLine::stepValue(int32_t step) {
    editorContext& editor = editorOf(*this);
    // The larger threshold is tested first, or the second branch would catch it too. Up to 10
    // repeats the step is unscaled, from 11 to 50 it is fivefold, then fiftyfold.
    if (owner->ui.tapRepeatCount() > 50)
        step *= 50;
    else if (owner->ui.tapRepeatCount() > 10)
        step *= 5;
    *value = clampValue(kind, saturate(int64_t(*value) + step), editor.sampleRate());
    markProject();
    // Only this line changes: draw it straight onto the window, so held buttons repeat smoothly.
    if (window* mainWindow = owner->ui.mainWindow()) {
        deviceContext& dc = mainWindow->beginDirectDrawing();
        dc.selectBrush(lightGreyBrush());
        dc.setBackgroundMode(backgroundMode::transparent);
        draw(dc, y);
        mainWindow->endDirectDrawing();
    }
}

void numberLine::tap(int32_t x) {
    const int32_t w = owner->usableWidth(), r = owner->rowHeight, s = valueColumnWidth(w);
    // Counts row-height squares from the right edge: with w 240 and r 20, x 221 to 240 gives 0,
    // the up arrow, and 201 to 220 gives 1, the down arrow.
    const int32_t d = (w - x) / r;
    if (d == 0) {
        stepValue(+1);
    } else if (d == 1) {
        stepValue(-1);
    } else if (w - x < s) {
        window* mainWindow = owner->ui.mainWindow();
        if (!mainWindow)
            return;
        char initial[32];
        std::snprintf(initial, sizeof initial, " %ld", long(*value));
        edit =
            mainWindow->createEditBox(rect::at(w - s - 5, y, s - 2 * r + 7, r - 1), owner->boldFont, initial);
        edit->focus();
        edit->selectAll();
        owner->ui.editOpened(*this);
        owner->ui.endTapRepetition();
    } else if (kind == kindFrequency) {
        // Kept in the member because the menu sends back only a place in the list, which
        // menuCommandChosen looks up here.
        notes = buildNoteMenu(*value);
        owner->openPopup(std::make_unique<menuWindow>(*owner, noteMenuOf(notes), x, y, this));
        owner->ui.repaint();
    }
}

void numberLine::endEdit() {
    // The text is copied before the box is destroyed. Empty text, or no box, reads as no number
    // and ends in the message below.
    std::string typed = edit ? edit->text() : std::string();
    if (typed.size() > 127)
        typed.resize(127);
    edit.reset();
    owner->ui.editClosed(*this);
    owner->ui.repaint();
    const std::optional<int64_t> entered = readTypedValue(kind, typed);
    if (!entered) {
        // The value stays as it was: a slip of the keyboard must not zero a parameter.
        owner->ui.out.showMessage(notANumberText(kind), messageIcon::warning);
        return;
    }
    const uint32_t rate = editorOf(*this).sampleRate();
    // Typing 5000 on a percent line stores 1000. The later comparison with the typed number brings
    // up the range message even when 1000 was there already and the project is not marked.
    const int32_t stored = clampValue(kind, saturate(*entered), rate);
    if (stored != *value) {
        *value = stored;
        markProject();
    }
    if (stored != *entered)
        owner->ui.out.showMessage(outOfRangeText(kind, rate, stored), messageIcon::warning);
}

void numberLine::cancelEdit() {
    edit.reset();
    owner->ui.editClosed(*this);
    owner->ui.repaint();
}

menu noteMenuOf(const noteMenu& notes) {
    menu m;
    // The third note sends commandFirstNote + 2, which menuCommandChosen turns back into index 2.
    for (size_t i = 0; i < notes.items.size(); ++i)
        m.items.push_back(menuItem::entry(notes.items[i], commandFirstNote + int(i)));
    return m;
}

void numberLine::menuCommandChosen(int command) {
    const size_t index = size_t(command - commandFirstNote);
    // Both bounds are tested before the lookup, and a command outside them keeps the value. A note
    // above half the sample rate is lowered to it when stored.
    int32_t chosen =
        command >= commandFirstNote && index < size_t(notes.count) ? notes.frequencies[index] : *value;
    if (chosen != *value) {
        *value = clampValue(kind, chosen, editorOf(*this).sampleRate());
        markProject();
    }
    owner->ui.repaint();
}

/*
 * Edits one line of text held as code points, so the caret, the anchor and the limit count
 * characters rather than bytes; UTF-8 is made from it again for measuring and drawing. Keys,
 * typing and taps change the content or the two positions and then bring the scroll up to date.
 * Drawing takes the area's width as the visible width first and lays everything out from the
 * resulting scroll. Until a width above 0 is set, the scroll stays as it is.
 */
#include "platform/textField.h"

#include "base/utf8.h"
#include "platform/window.h"

#include <climits>
#include <cstdlib>

textField::textField(std::shared_ptr<font> f, const std::string& utf8, size_t maximumLength)
    : textFont(std::move(f)), content(decodeUtf8(utf8)), caret(content.size()), anchor(content.size()),
      limit(maximumLength) {}

std::string textField::text() const {
    return encodeUtf8(content);
}

void textField::setText(const std::string& utf8) {
    content = decodeUtf8(utf8);
    caret = anchor = content.size();
    keepCaretVisible();
}

void textField::selectAll() {
    anchor = 0;
    caret = content.size();
    keepCaretVisible();
}

bool textField::key(int code) {
    // Compared whole, so Ctrl+Shift+A is not taken here and is refused with the other Ctrl keys
    // below.
    if (code == (keyA | keyCtrl)) {
        selectAll();
        return true;
    }
    if (code & keyCtrl)
        return false;
    // With Shift the caret moves and the anchor stays: the selection grows or shrinks.
    const bool extend = (code & keyShift) != 0;
    const size_t from = selectionStart(), to = selectionEnd();
    auto moveTo = [&](size_t place) {
        caret = place;
        if (!extend)
            anchor = place;
    };
    switch (keyWithoutModifiers(code)) {
    case keyBackspace:
        if (from != to)
            erase(from, to);
        else if (caret > 0)
            erase(caret - 1, caret);
        break;
    case keyDelete:
        if (from != to)
            erase(from, to);
        else if (caret < content.size())
            erase(caret, caret + 1);
        break;
    case keyLeft:
        // Without Shift a selection collapses to its near edge: with 2 to 5 selected, Left puts
        // the caret at 2 and Right at 5. With Shift the caret moves one character from where it
        // is.
        moveTo(extend || from == to ? (caret > 0 ? caret - 1 : 0) : from);
        break;
    case keyRight:
        moveTo(extend || from == to ? std::min(content.size(), caret + 1) : to);
        break;
    case keyHome:
        moveTo(0);
        break;
    case keyEnd:
        moveTo(content.size());
        break;
    default:
        return false;
    }
    keepCaretVisible();
    return true;
}

void textField::type(const std::string& utf8) {
    std::u32string typed;
    for (char32_t c : decodeUtf8(utf8))
        if (c >= 0x20 && c != 0x7F)
            typed.push_back(c);
    const size_t from = selectionStart(), to = selectionEnd();
    // The inner min keeps the unsigned subtraction from wrapping when setText has put in more than
    // the limit: 12 characters with a limit of 10 leave room 0, and with 3 of them selected room
    // 1.
    const size_t room = limit - std::min(limit, content.size() - (to - from));
    if (typed.size() > room)
        typed.resize(room);
    // Text with nothing to insert still deletes a selection; only without one is there nothing to
    // do.
    if (typed.empty() && from == to)
        return;
    content.replace(from, to - from, typed);
    caret = anchor = from + typed.size();
    keepCaretVisible();
}

void textField::tapAt(int32_t x, bool extend) {
    const int32_t target = x + scroll;
    size_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0; i <= content.size(); ++i) {
        int32_t distance = std::abs(widthOf(i) - target);
        // Strictly less, so a tap midway between two boundaries goes to the left one: with
        // boundaries at 0 and 8, x 4 gives 0.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    caret = best;
    if (!extend)
        anchor = best;
    keepCaretVisible();
}

void textField::setVisibleWidth(int32_t width) {
    visibleWidth = std::max(0, width);
    keepCaretVisible();
}

void textField::draw(deviceContext& dc, const rect& area, bool showCaret, const textFieldLook& look) {
    if (area.empty())
        return;
    setVisibleWidth(area.width());
    deviceContextSaver saved(dc);
    dc.setClip(dc.clip().intersected(area));
    dc.selectFont(textFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    const int32_t x0 = area.left - scroll;
    const int32_t cell = textFont->cellHeight();
    const int32_t lineTop = area.top + (area.height() - cell) / 2;
    const bool full = look.marks == textFieldMarks::fullHeight;
    const int32_t markTop = full ? area.top : lineTop, markBottom = full ? area.bottom : lineTop + cell;

    // The selection's band first, then each run of text in its colour over it.
    const size_t from = selectionStart(), to = selectionEnd();
    if (from != to)
        dc.fillRect({x0 + widthOf(from), markTop, x0 + widthOf(to), markBottom},
                    brush::solid(look.selection));
    auto run = [&](size_t start, size_t end, colour c) {
        if (start == end)
            return;
        dc.setTextColour(c);
        int32_t left = x0 + widthOf(start);
        dc.drawText(encodeUtf8(std::u32string_view(content).substr(start, end - start)),
                    {left, lineTop, left + widthOf(content.size()) + 4, lineTop + cell},
                    textLeft | textTop | textSingleLine | textNoClip);
    };
    run(0, from, black);
    run(from, to, white);
    run(to, content.size(), black);
    if (from == to && showCaret) {
        const int32_t cx = x0 + widthOf(caret);
        dc.fillRect({cx, full ? markTop + 1 : markTop, cx + 1, full ? markBottom - 1 : markBottom},
                    blackBrush());
    }
}

int32_t textField::widthOf(size_t characters) const {
    if (characters == 0)
        return 0;
    return textFont->lineWidth(encodeUtf8(std::u32string_view(content).substr(0, characters)));
}

// The caret's column stays inside the visible width, and a text that got shorter does not stay
// scrolled further than it needs.
void textField::keepCaretVisible() {
    if (visibleWidth <= 0)
        return;
    // One column is kept for the caret. With a visible width of 100 room is 99; a caret at 150
    // gives scroll 52 and shows in column 98.
    const int32_t room = std::max(1, visibleWidth - 1);
    const int32_t caretX = widthOf(caret);
    if (caretX - scroll >= room)
        scroll = caretX - room + 1;
    if (caretX - scroll < 0)
        scroll = caretX;
    // If that text then shrinks to 120 pixels, only 68 would show, so the scroll falls back to 22
    // and the end stands in column 98 again.
    const int32_t total = widthOf(content.size());
    if (scroll > 0 && total - scroll < room - 1)
        scroll = std::max(0, total - room + 1);
}

// Does not update the scroll; key does that after its switch.
void textField::erase(size_t from, size_t to) {
    content.erase(from, to - from);
    caret = anchor = from;
}

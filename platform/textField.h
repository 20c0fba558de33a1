#pragma once
// One line of text being edited: the characters, a caret and a selection between the anchor and
// the caret, a limit on what typing may add, and the horizontal scroll that keeps the caret in
// view. The in-place edit box over the window and the program's own dialogs both edit through it,
// so a field behaves the same wherever it is.

#include "platform/deviceContext.h"
#include "platform/font.h"
#include "platform/geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How high the selection and the caret are drawn: the text's own cell, or the whole field.
enum class textFieldMarks { cell, fullHeight };

struct textFieldLook {
    colour selection;
    textFieldMarks marks = textFieldMarks::cell;
};

class textField {
public:
    // The caret starts at the end, nothing selected. The limit holds typing only: a longer text
    // given here or by setText is kept whole.
    textField(std::shared_ptr<font> f, const std::string& utf8, size_t maximumLength);

    std::string text() const;
    const std::u32string& characters() const { return content; }
    void setText(const std::string& utf8); // the caret at the end
    void selectAll();
    // Everything selected, as a field opens (so the first key typed replaces it).
    bool allSelected() const {
        return !content.empty() && selectionStart() == 0 && selectionEnd() == content.size();
    }
    size_t caretPosition() const { return caret; }
    size_t selectionStart() const { return std::min(anchor, caret); }
    size_t selectionEnd() const { return std::max(anchor, caret); }
    size_t maximumLength() const { return limit; }
    int32_t scrollOffset() const { return scroll; }

    // Backspace, Delete, Left, Right, Home and End (the last four with Shift extend the selection)
    // and Ctrl+A; false for any other key.
    bool key(int code);
    // Replaces the selection with the printable characters, as far as the limit lets them in.
    void type(const std::string& utf8);
    // A tap at x (from the left of the field's text area) puts the caret at the nearest character
    // boundary; extending keeps the anchor, as a drag selects from where it began.
    void tapAt(int32_t x, bool extend);

    // The width the text shows in; the scroll follows it.
    void setVisibleWidth(int32_t width);
    // Draws the text, the selection and (when asked) the caret inside the area, which also sets
    // the visible width. The background is the caller's.
    void draw(deviceContext& dc, const rect& area, bool showCaret, const textFieldLook& look);

private:
    int32_t widthOf(size_t characters) const;
    void keepCaretVisible();
    void erase(size_t from, size_t to);

    std::shared_ptr<font> textFont;
    std::u32string content;
    size_t caret = 0, anchor = 0;
    size_t limit;
    int32_t visibleWidth = 0; // 0 until the field is laid out
    int32_t scroll = 0;
};

#pragma once
// What the parameter lines (number, text and form lines) draw alike: the split bar, the label in
// the left column and the value column's geometry.

#include "ui/screenWithLinesAndScrolling.h"

// The value column's width S on a line of usable width w.
inline int32_t valueColumnWidth(int32_t w) {
    return 8 * w / 15;
}

// Begins the line's buffer, draws the split bar and the label (in the normal font, up to
// labelRight), and remembers y; the caller draws the value and flushes.
deviceContext& beginParameterLine(scrLine& line, deviceContext& target, int32_t y, int32_t labelRight);

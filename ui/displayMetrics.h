#pragma once
// The sizes every widget is scaled by, fixed once from the screen width before the window exists:
// screens wider than 360 pixels use the large variant of every size, font and picture.

#include <cstdint>

extern uint16_t lineHeight; // 18, or 36 on a large screen
extern bool largeScreen;

void setDisplayMetrics(int32_t screenWidth);

// The small or the large variant of a size.
inline int32_t scaled(int32_t small, int32_t large) {
    return largeScreen ? large : small;
}

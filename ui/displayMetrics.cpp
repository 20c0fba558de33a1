/*
 * Sets the shared sizes; a width of exactly 360 still counts as small.
 */
#include "ui/displayMetrics.h"

uint16_t lineHeight = 18;
bool largeScreen = false;

void setDisplayMetrics(int32_t screenWidth) {
    largeScreen = screenWidth > 360;
    lineHeight = largeScreen ? 36 : 18;
}

/*
 * Sets and changes a picture's size, keeping width times height pixels and turning negative sides
 * into 0.
 */
#include "platform/bitmap.h"

bitmap::bitmap(int32_t width, int32_t height, colour fill)
    : w(width > 0 ? width : 0), h(height > 0 ? height : 0), data(size_t(w) * size_t(h), fill) {}

void bitmap::resize(int32_t width, int32_t height) {
    w = width > 0 ? width : 0;
    h = height > 0 ? height : 0;
    data.resize(size_t(w) * size_t(h));
}

#pragma once
// Pixels, rectangles (right and bottom exclusive) and colours of the drawing layer.

#include <algorithm>
#include <cstdint>

struct point {
    int32_t x = 0, y = 0;
};

struct size2d {
    int32_t width = 0, height = 0;
};

struct rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    static rect at(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }
    // The part both cover; empty, never inverted, when they do not overlap.
    rect intersected(const rect& other) const {
        return rect{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                    std::min(bottom, other.bottom)}
            .uninverted();
    }
    // Moved in by the amount on every side; empty, never inverted, once the sides pass each other.
    rect inset(int32_t by) const { return rect{left + by, top + by, right - by, bottom - by}.uninverted(); }
    bool operator==(const rect&) const = default;

private:
    // Sides that crossed meet at the left or top one instead.
    rect uninverted() const { return {left, top, std::max(left, right), std::max(top, bottom)}; }
};

// 0x00RRGGBB.
using colour = uint32_t;

constexpr colour rgb(uint8_t r, uint8_t g, uint8_t b) {
    return colour(r) << 16 | colour(g) << 8 | colour(b);
}
constexpr uint8_t redOf(colour c) {
    return uint8_t(c >> 16);
}
constexpr uint8_t greenOf(colour c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t blueOf(colour c) {
    return uint8_t(c);
}

inline constexpr colour black = rgb(0, 0, 0);
inline constexpr colour white = rgb(255, 255, 255);
inline constexpr colour lightGrey = rgb(192, 192, 192); // the stock light-grey brush
inline constexpr colour edgeShadow = rgb(128, 128, 128);

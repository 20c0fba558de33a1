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

// Where a picture shows in a window: each of its pixels as scale x scale window pixels, its
// top-left corner at (x, y).
struct pictureFit {
    int32_t scale = 1, x = 0, y = 0;
    bool operator==(const pictureFit&) const = default;
};

// The largest whole scale (at least 1) at which the picture fits the window, centred; a window
// smaller than the picture shows its middle.
inline pictureFit fitPicture(int32_t windowWidth, int32_t windowHeight, int32_t pictureWidth,
                             int32_t pictureHeight) {
    pictureWidth = std::max<int32_t>(pictureWidth, 1);
    pictureHeight = std::max<int32_t>(pictureHeight, 1);
    int32_t scale = std::max<int32_t>(1, std::min(windowWidth / pictureWidth, windowHeight / pictureHeight));
    return {scale, (windowWidth - pictureWidth * scale) / 2, (windowHeight - pictureHeight * scale) / 2};
}

// The room a desktop's window decoration takes above the window's own area.
inline constexpr int32_t titleBarRoom = 40;

// The largest whole zoom (at least 1) whose window, with its title bar, fits the usable desktop.
inline int32_t fittingZoom(int32_t usableWidth, int32_t usableHeight, int32_t pictureWidth,
                           int32_t pictureHeight) {
    pictureWidth = std::max<int32_t>(pictureWidth, 1);
    pictureHeight = std::max<int32_t>(pictureHeight, 1);
    return std::max<int32_t>(
        1, std::min(usableWidth / pictureWidth, (usableHeight - titleBarRoom) / pictureHeight));
}

// The picture's pixel under a window pixel; outside the picture when the pixel is in the border.
inline point pictureFromWindow(const pictureFit& fit, int32_t x, int32_t y) {
    auto down = [&fit](int32_t v, int32_t origin) {
        int32_t d = v - origin;
        return (d >= 0 ? d : d - (fit.scale - 1)) / std::max<int32_t>(fit.scale, 1); // rounds down
    };
    return {down(x, fit.x), down(y, fit.y)};
}

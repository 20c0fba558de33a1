// Rectangle operations of the drawing layer.

#include "platform/geometry.h"
#include "testSupport.h"

#include <gtest/gtest.h>

namespace {

// True when a side lies before its opposite one. Equal sides do not count: {5, 0, 5, 5} has width
// 0 and passes, since 5 < 5 is false. Both rectangle tests thereby allow a result shrunk to a line
// or a point, but not one of negative width or height.
bool inverted(const rect& r) {
    return r.right < r.left || r.bottom < r.top;
}

TEST(rectTest, intersectedKeepsTheCommonPart) {
    struct intersectCase {
        const char* what;
        rect a, b, expected;
    };
    // An expected left or top is the larger of the two inputs' values, a right or bottom the
    // smaller, raised to left or top where it would fall below. For {0, 0, 4, 4} and {6, 1, 9, 3}
    // the smaller right is 4, so it is raised to the left of 6 and gives {6, 1, 6, 3}.
    const intersectCase cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 3, 15, 8}, {5, 3, 10, 8}},
        {"contained", {0, 0, 10, 10}, {2, 2, 4, 6}, {2, 2, 4, 6}},
        {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"negative coordinates", {-8, -8, 2, 2}, {-4, -10, 6, 0}, {-4, -8, 2, 0}},
        // Right and bottom are exclusive: rectangles that only touch share nothing.
        {"touching sides", {0, 0, 5, 5}, {5, 0, 9, 5}, {5, 0, 5, 5}},
        {"disjoint to the right", {0, 0, 4, 4}, {6, 1, 9, 3}, {6, 1, 6, 3}},
        {"disjoint below", {0, 0, 4, 4}, {1, 7, 3, 9}, {1, 7, 3, 7}},
        {"disjoint both ways", {0, 0, 4, 4}, {6, 6, 8, 8}, {6, 6, 6, 6}},
        {"with an empty rectangle", {0, 0, 10, 10}, {3, 3, 3, 3}, {3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rect got = c.a.intersected(c.b);
        EXPECT_EQ(got, c.expected);
        // Even an empty result must have the same coordinates in both orders, since the comparison
        // covers all four sides and not just emptiness.
        EXPECT_EQ(c.b.intersected(c.a), got) << "b with a differs from a with b";
        EXPECT_EQ(got.empty(), c.expected.empty());
        EXPECT_FALSE(inverted(got));
        // The pixels from -12 to 15 reach past every side in the table, whose coordinates run from
        // -10 to 15 with 15 exclusive. A pixel must lie in the result exactly when it lies in both
        // inputs, which also covers empty results. The assertion ends the test at the first wrong
        // pixel.
        for (int32_t y = -12; y < 16; ++y)
            for (int32_t x = -12; x < 16; ++x)
                ASSERT_EQ(got.contains(x, y), c.a.contains(x, y) && c.b.contains(x, y)) << x << "," << y;
    }
}

TEST(rectTest, insetMovesEverySide) {
    struct insetCase {
        const char* what;
        rect r;
        int32_t by;
        rect expected;
    };
    // Where the sides would cross, right or bottom stops at the moved left or top. Insetting {0,
    // 0, 10, 4} by 3 moves top to 3 and bottom to 1, so bottom becomes 3, while the width still
    // has room from 3 to 7.
    const insetCase cases[] = {
        {"by two", {0, 0, 10, 8}, 2, {2, 2, 8, 6}},
        {"by nothing", {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {"outwards", {5, 5, 6, 6}, -2, {3, 3, 8, 8}},
        {"to a line", {0, 0, 10, 4}, 2, {2, 2, 8, 2}},
        {"past the centre across", {0, 0, 10, 4}, 3, {3, 3, 7, 3}},
        {"past the centre both ways", {0, 0, 4, 4}, 5, {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rect got = c.r.inset(c.by);
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(inverted(got));
    }
}

// ---- the picture in a resizable window

TEST(pictureFitTest, theLargestWholeScaleThatFitsCentred) {
    struct fitCase {
        const char* what;
        int32_t windowWidth, windowHeight, pictureWidth, pictureHeight;
        pictureFit expected;
    };
    // The scale is the smaller whole quotient of the two directions, but at least 1: 1920 / 480 is
    // 4 and 1300 / 640 is 2, so 2. Half the remaining room is the offset, (1920 - 960) / 2 = 480
    // and (1300 - 1280) / 2 = 10. It turns negative when the window is smaller, (400 - 480) / 2 =
    // -40. A picture of nothing gives what a 1 x 1 picture would.
    const fitCase cases[] = {
        {"exactly the picture", 480, 640, 480, 640, {1, 0, 0}},
        {"wider and higher than once", 1000, 700, 480, 640, {1, 260, 30}},
        {"twice with room", 1920, 1300, 480, 640, {2, 480, 10}},
        {"twice exactly", 960, 1280, 480, 640, {2, 0, 0}},
        {"the height decides", 2000, 1279, 480, 640, {1, 760, 319}},
        {"the width decides", 959, 5000, 480, 640, {1, 239, 2180}},
        {"three times", 1500, 2000, 480, 640, {3, 30, 40}},
        {"the turned picture", 1400, 1000, 640, 480, {2, 60, 20}},
        {"smaller than the picture: its middle", 400, 600, 480, 640, {1, -40, -20}},
        {"no window at all", 0, 0, 240, 320, {1, -120, -160}},
        {"a picture of nothing", 100, 80, 0, 0, {80, 10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pictureFit got = fitPicture(c.windowWidth, c.windowHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(got.scale, c.expected.scale);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
    }
}

TEST(pictureFitTest, theFirstZoomIsTheLargestWhoseWindowFitsTheDesktop) {
    struct zoomCase {
        const char* what;
        int32_t usableWidth, usableHeight, pictureWidth, pictureHeight;
        int32_t expected;
    };
    // Room must remain above the picture for the title bar. Twice 640 is 1280, which leaves 120
    // rows of 1400 and is accepted, but only 10 rows of 1290 and is not. The result stays at 1
    // even where a single size does not fit.
    const zoomCase cases[] = {
        {"a 1024-high screen", 1280, 994, 480, 640, 1},
        {"full HD", 1920, 1050, 480, 640, 1},
        {"a title bar more than twice fits", 2560, 1400, 480, 640, 2},
        {"twice, but no room for the title bar", 1920, 1290, 480, 640, 1},
        {"4K", 3840, 2120, 480, 640, 3},
        {"the small screen on full HD", 1920, 1050, 240, 320, 3},
        {"the width decides", 700, 3000, 240, 320, 2},
        {"a desktop smaller than the picture", 800, 600, 480, 640, 1},
        {"no desktop", 0, 0, 480, 640, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittingZoom(c.usableWidth, c.usableHeight, c.pictureWidth, c.pictureHeight), c.expected)
            << c.what;
}

TEST(pictureFitTest, windowPixelsMapBackToThePicturesPixels) {
    const pictureFit fit{2, 480, 10}; // 480 x 640 in 1920 x 1300
    struct mapCase {
        int32_t x, y;
        point expected;
    };
    // The division rounds down, not towards zero: window column 479 is one left of the picture,
    // and -1 / 2 must give -1, as 0 would name the first picture column. Nothing is clamped
    // either, so 1440 gives 480, one past the last column, and a caller has to check the range.
    const mapCase cases[] = {
        {480, 10, {0, 0}},        {481, 11, {0, 0}},        {482, 12, {1, 1}},
        {1439, 1289, {479, 639}}, {1440, 1290, {480, 640}}, {479, 9, {-1, -1}},
        {478, 8, {-1, -1}},       {477, 7, {-2, -2}},       {0, 0, {-240, -5}},
    };
    for (const auto& c : cases) {
        point got = pictureFromWindow(fit, c.x, c.y);
        EXPECT_EQ(got.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(got.y, c.expected.y) << c.x << "," << c.y;
    }
    // Every window pixel over the picture maps into it, each picture pixel from scale x scale.
    const pictureFit once = fitPicture(1000, 700, 480, 640);
    // At scale 1 the picture stands at (260, 30), so its last pixel lies 479 columns and 639 rows
    // further on.
    point first = pictureFromWindow(once, once.x, once.y),
          last = pictureFromWindow(once, once.x + 479, once.y + 639);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(last.x, 479);
    EXPECT_EQ(last.y, 639);
}

} // namespace

// Rectangle operations of the drawing layer.

#include "platform/geometry.h"
#include "testSupport.h"

#include <gtest/gtest.h>

namespace {

bool inverted(const rect& r) {
    return r.right < r.left || r.bottom < r.top;
}

TEST(rectTest, intersectedKeepsTheCommonPart) {
    struct intersectCase {
        const char* what;
        rect a, b, expected;
    };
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
        EXPECT_EQ(c.b.intersected(c.a), got) << "b with a differs from a with b";
        EXPECT_EQ(got.empty(), c.expected.empty());
        EXPECT_FALSE(inverted(got));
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

} // namespace

// The built-in pictures: every one the screens load is there at the size they copy from it, with
// the key colours where the transparent copies need them; they are decoded once and shared.

#include "platform/resources.h"

#include <gtest/gtest.h>

namespace {

constexpr colour skinKey = rgb(198, 195, 198);
constexpr colour magenta = rgb(255, 0, 255);

struct resourceSize {
    int id;
    int32_t width, height;
};

const resourceSize resourceSizes[] = {
    {101, 32, 32},                // program icon
    {130, 36, 36}, {147, 72, 72}, // play, standard skin
    {140, 36, 36}, {148, 72, 72}, // play, picture skins
    {142, 13, 13}, {144, 26, 26}, // menu icon
    {137, 2, 2},                  // background pattern
    {138, 18, 18}, {150, 55, 55}, // white tile
    {139, 18, 18}, {151, 55, 55}, // red tile
    {141, 18, 18}, {152, 36, 36}, // blue tile
    {132, 20, 16}, {149, 40, 31}, // form editor: shape
    {133, 16, 16}, {143, 32, 32}, // form editor: change
    {131, 16, 16}, {145, 33, 32}, // form editor: done
};

// Test names show the picture.
void PrintTo(const resourceSize& r, std::ostream* out) {
    *out << r.id << " " << r.width << "x" << r.height;
}

class resourceSizeTest : public ::testing::TestWithParam<resourceSize> {};

TEST_P(resourceSizeTest, hasItsSize) {
    auto picture = loadResourceBitmap(GetParam().id);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), GetParam().width);
    EXPECT_EQ(picture->height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(all, resourceSizeTest, ::testing::ValuesIn(resourceSizes));

TEST(resources, unknownNumbersHaveNoPicture) {
    for (int id : {0, -1, 100, 102, 134, 135, 136, 146, 153, 1000})
        EXPECT_EQ(loadResourceBitmap(id), nullptr) << id;
}

TEST(resources, aPictureIsDecodedOnceAndShared) {
    auto first = loadResourceBitmap(141);
    auto second = loadResourceBitmap(141);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(loadResourceBitmap(138).get(), first.get());
}

TEST(resources, backgroundPatternIsFineStripes) {
    auto pattern = loadResourceBitmap(137);
    ASSERT_NE(pattern, nullptr);
    for (int32_t x = 0; x < 2; ++x) {
        EXPECT_EQ(pattern->pixel(x, 0), rgb(142, 142, 142));
        EXPECT_EQ(pattern->pixel(x, 1), rgb(128, 128, 128));
    }
}

// Tiles: the square of one line height at the corner is what bars, buttons and scroll bars
// stretch. Its corners are keyed so that they look rounded; its middle row and column are
// stretched over whole bars, so a keyed pixel there would punch a hole through every bar.
struct tileCase {
    int id;
    int32_t lineHeight;
};

void PrintTo(const tileCase& t, std::ostream* out) {
    *out << t.id;
}

class tileTest : public ::testing::TestWithParam<tileCase> {};

TEST_P(tileTest, cornersKeyedMiddleSolid) {
    auto tile = loadResourceBitmap(GetParam().id);
    ASSERT_NE(tile, nullptr);
    int32_t l = GetParam().lineHeight, h = l / 2;
    ASSERT_GE(tile->width(), l);
    ASSERT_GE(tile->height(), l);
    const std::pair<int32_t, int32_t> corners[] = {{0, 0}, {l - 1, 0}, {0, l - 1}, {l - 1, l - 1}};
    for (auto [x, y] : corners)
        EXPECT_EQ(tile->pixel(x, y), skinKey) << "corner " << x << ", " << y;
    for (int32_t i = 0; i < l; ++i) {
        EXPECT_NE(tile->pixel(h, i), skinKey) << "middle column, row " << i;
        EXPECT_NE(tile->pixel(i, h), skinKey) << "middle row, column " << i;
    }
    // The frames take their 9 x 9 corners from the top-left 18 x 18 pixels.
    EXPECT_EQ(tile->pixel(0, 0), skinKey);
    EXPECT_NE(tile->pixel(8, 8), skinKey);
}

INSTANTIATE_TEST_SUITE_P(skins, tileTest,
                         ::testing::Values(tileCase{138, 18}, tileCase{139, 18}, tileCase{141, 18},
                                           tileCase{150, 36}, tileCase{151, 36}, tileCase{152, 36}));

TEST(resources, blueTilesHaveTheBlueRim) {
    for (auto [id, l] : {std::pair{141, 18}, std::pair{152, 36}}) {
        auto tile = loadResourceBitmap(id);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->pixel(l / 2, 0), rgb(105, 157, 205)) << id << " top";
        EXPECT_EQ(tile->pixel(0, l / 2), rgb(105, 157, 205)) << id << " left";
        EXPECT_EQ(tile->pixel(l / 2, l - 1), rgb(105, 157, 205)) << id << " bottom";
        EXPECT_EQ(tile->pixel(l - 1, l / 2), rgb(105, 157, 205)) << id << " right";
    }
}

// The menu icon: a black outline, four bars from black to light grey inside, magenta between.
TEST(resources, menuIconsAreBarsOnMagenta) {
    for (int id : {142, 144}) {
        auto icon = loadResourceBitmap(id);
        ASSERT_NE(icon, nullptr);
        int32_t side = icon->width(), s = side / 13;
        for (int32_t i = 0; i < side; ++i) {
            EXPECT_EQ(icon->pixel(i, 0), black) << id;
            EXPECT_EQ(icon->pixel(i, side - 1), black) << id;
            EXPECT_EQ(icon->pixel(0, i), black) << id;
            EXPECT_EQ(icon->pixel(side - 1, i), black) << id;
        }
        int previous = -1;
        for (int k = 0; k < 4; ++k) {
            colour bar = icon->pixel(side / 2, (3 + 2 * k) * s);
            EXPECT_EQ(redOf(bar), greenOf(bar)) << id << " bar " << k;
            EXPECT_EQ(redOf(bar), blueOf(bar)) << id << " bar " << k;
            EXPECT_GT(int(redOf(bar)), previous) << id << " bar " << k;
            previous = redOf(bar);
            EXPECT_EQ(icon->pixel(side / 2, (2 + 2 * k) * s), magenta) << id << " above bar " << k;
        }
        EXPECT_EQ(icon->pixel(side / 2, 3 * s), black) << id;
        EXPECT_GE(previous, 128) << id;
    }
}

// Pictures copied with the key colour: their backgrounds must be keyed, their middle drawn.
TEST(resources, keyedPicturesHaveKeyedBackgrounds) {
    for (int id : {130, 147, 140, 148, 132, 149, 133, 143}) {
        auto picture = loadResourceBitmap(id);
        ASSERT_NE(picture, nullptr);
        int32_t w = picture->width(), h = picture->height();
        const std::pair<int32_t, int32_t> corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
        for (auto [x, y] : corners)
            EXPECT_EQ(picture->pixel(x, y), skinKey) << id << " at " << x << ", " << y;
        int drawn = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                drawn += picture->pixel(x, y) != skinKey;
        EXPECT_GT(drawn, w * h / 8) << id;
    }
    // The play buttons are shown from (1, 1): their picture lies in the middle.
    for (int id : {130, 147, 140, 148}) {
        auto play = loadResourceBitmap(id);
        EXPECT_NE(play->pixel(play->width() / 2, play->height() / 2), skinKey) << id;
    }
}

} // namespace

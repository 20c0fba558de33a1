// Display metrics and the two skins, pixel by pixel: line bars with their split, arrow buttons,
// menu icons, frames and scroll bars, in both sizes.

#include "platform/resources.h"
#include "uiTestSupport.h"

#include <set>
#include <utility>

using namespace uiTesting;

namespace {

constexpr colour forbidden = rgb(0, 250, 0); // outside the part of a tile a drawing may read

enum class skinKind { standart, pictute };

const char* nameOf(skinKind kind) {
    return kind == skinKind::standart ? "skinStandart" : "skinPictute";
}

// A skin of the kind for the display; a picture skin gets a tile of the given size with only its
// top-left used x used square in tileColour, so the tests see which tile pixels were read.
std::unique_ptr<skin> makeSkin(skinKind kind, displayMetrics metrics, int32_t tileSize = 55,
                               int32_t used = 36) {
    if (kind == skinKind::standart)
        return createSkin(0, metrics);
    auto s = createSkin(1, metrics);
    s->tileBitmap = makeTile(tileSize, used, forbidden);
    return s;
}

std::set<std::pair<int32_t, int32_t>> pixelsOf(const bitmap& b, colour c) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == c)
                out.insert({x, y});
    return out;
}

// The smallest rectangle holding every pixel that is no longer `untouched`.
rect changedArea(const bitmap& b) {
    rect r{b.width(), b.height(), 0, 0};
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != untouched) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

// One row as characters: B black, W white, g light grey, ? anything else.
std::string rowOf(const bitmap& b, int32_t y) {
    std::string out;
    for (int32_t x = 0; x < b.width(); ++x) {
        colour c = b.pixel(x, y);
        out += c == black ? 'B' : c == white ? 'W' : c == lightGrey ? 'g' : '?';
    }
    return out;
}

class displayMetricsTest : public uiTest {};

TEST_F(displayMetricsTest, widthsAbove360UseTheLargeVariant) {
    struct metricsCase {
        int32_t screenWidth;
        uint16_t lineHeight;
        bool large;
    };
    const metricsCase cases[] = {
        {240, 18, false}, {320, 18, false}, {360, 18, false},
        {361, 36, true},  {480, 36, true},  {640, 36, true},
    };
    for (const auto& c : cases) {
        const displayMetrics m = displayMetrics::forScreenWidth(c.screenWidth);
        EXPECT_EQ(m.lineHeight, c.lineHeight) << c.screenWidth;
        EXPECT_EQ(m.largeScreen, c.large) << c.screenWidth;
        EXPECT_EQ(m.scaled(6, 12), c.large ? 12 : 6) << c.screenWidth;
    }
}

class skinTest : public uiTest {};

TEST_F(skinTest, settingChoosesTheSkinAndItsPictures) {
    struct skinCase {
        uint32_t setting;
        int smallTile, largeTile; // 0: skinStandart, no tile
    };
    const skinCase cases[] = {
        {0, 0, 0}, {1, 138, 150}, {2, 139, 151}, {3, 141, 152}, {4, 0, 0}, {7, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (const auto& size : {smallDisplay, largeDisplay}) {
        const displayMetrics m = displayMetrics::forScreenWidth(size.screenWidth);
        const bool largeScreen = m.largeScreen;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "setting " << c.setting << " width " << size.screenWidth);
            auto s = createSkin(c.setting, m);
            ASSERT_NE(s, nullptr);
            // The skin draws in the sizes of the display it was made for.
            EXPECT_EQ(s->metrics.lineHeight, m.lineHeight);
            EXPECT_EQ(s->metrics.largeScreen, m.largeScreen);
            const int tile = largeScreen ? c.largeTile : c.smallTile;
            if (tile == 0) {
                EXPECT_NE(dynamic_cast<skinStandart*>(s.get()), nullptr);
                EXPECT_EQ(s->tileBitmap, nullptr);
                ASSERT_NE(s->playBitmap, nullptr);
                EXPECT_EQ(*s->playBitmap, *loadResourceBitmap(largeScreen ? 147 : 130));
            } else {
                EXPECT_NE(dynamic_cast<skinPictute*>(s.get()), nullptr);
                ASSERT_NE(s->tileBitmap, nullptr);
                EXPECT_EQ(*s->tileBitmap, *loadResourceBitmap(tile));
                ASSERT_NE(s->playBitmap, nullptr);
                EXPECT_EQ(*s->playBitmap, *loadResourceBitmap(largeScreen ? 148 : 140));
            }
            ASSERT_NE(s->menuIconBitmap, nullptr);
            EXPECT_EQ(s->menuIconBitmap->width(), m.scaled(13, 26));
            EXPECT_EQ(*s->menuIconBitmap, *loadResourceBitmap(largeScreen ? 144 : 142));
        }
    }
}

TEST_F(skinTest, resourceTilesHaveTheirSizes) {
    const std::pair<int, int32_t> tiles[] = {{138, 18}, {139, 18}, {141, 18},
                                             {150, 55}, {151, 55}, {152, 36}};
    for (auto [id, side] : tiles) {
        auto tile = loadResourceBitmap(id);
        ASSERT_NE(tile, nullptr) << id;
        EXPECT_EQ(tile->width(), side) << id;
        EXPECT_EQ(tile->height(), side) << id;
    }
}

TEST_F(skinTest, everyScreenOwnsItsSkinFromTheSettingAtItsConstruction) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        SCOPED_TRACE(testing::Message() << "width " << size.screenWidth);
        useDisplay(size.screenWidth, 1);
        testListScreen parent(ui);
        ui.skin = 0;
        testListScreen child(ui);
        ASSERT_NE(parent.activeSkin, nullptr);
        ASSERT_NE(child.activeSkin, nullptr);
        EXPECT_NE(parent.activeSkin.get(), child.activeSkin.get());
        EXPECT_NE(dynamic_cast<skinPictute*>(parent.activeSkin.get()), nullptr);
        EXPECT_NE(dynamic_cast<skinStandart*>(child.activeSkin.get()), nullptr);
        // Both in the context's sizes.
        EXPECT_EQ(parent.activeSkin->metrics.lineHeight, ui.metrics.lineHeight);
        EXPECT_EQ(child.activeSkin->metrics.largeScreen, ui.metrics.largeScreen);
        EXPECT_EQ(child.rowHeight, ui.metrics.lineHeight);
        // Nothing is known of the window before the first paint.
        EXPECT_EQ(child.width, 0);
        EXPECT_EQ(child.height, 0);
        EXPECT_EQ(child.usableWidth(), 0);
    }
}

struct splitCase {
    int32_t screenWidth;
    uint16_t scrollBar; // the usable width is the width less this plus one when shown
    int32_t usable;
    int32_t divider;
};
const splitCase splitCases[] = {
    {240, 0, 240, 107},
    {240, 18, 223, 100},
    {480, 0, 480, 219},
    {480, 36, 445, 203},
};

TEST_F(skinTest, standartLineBarHasALeftAndBottomEdgeAndTheSplitEdgeEndsAtTheDivider) {
    for (const auto& c : splitCases) {
        SCOPED_TRACE(testing::Message() << "usable width " << c.usable);
        useDisplay(c.screenWidth, 0);
        auto& screen = makeList();
        screen.width = static_cast<uint16_t>(c.screenWidth);
        screen.scrollBarWidth = c.scrollBar;
        ASSERT_EQ(screen.usableWidth(), c.usable);
        EXPECT_EQ(splitPosition(screen.usableWidth()), c.divider);

        const int32_t h = ui.metrics.lineHeight, w = c.usable, d = c.divider;
        for (bool split : {false, true}) {
            bitmap b(w, h, untouched);
            deviceContext dc(b);
            screen.activeSkin->drawLineBar(dc, w, h, split ? lineBar::split : lineBar::whole);
            // The raised edge of the split is the white column d - 2 and the black column d - 1.
            std::string middle(size_t(w), 'g');
            middle[0] = 'B';
            middle[1] = 'W';
            if (split) {
                middle[size_t(d - 2)] = 'W';
                middle[size_t(d - 1)] = 'B';
            }
            for (int32_t y = 1; y < h - 2; ++y)
                ASSERT_EQ(rowOf(b, y), middle) << "row " << y << " split " << split;
            std::string top(size_t(w), 'g');
            top[0] = 'B';
            if (split)
                top[size_t(d - 1)] = 'B';
            EXPECT_EQ(rowOf(b, 0), top) << "split " << split;
            std::string aboveBottom(size_t(w), 'W');
            aboveBottom[0] = 'B';
            aboveBottom[size_t(w - 1)] = 'g';
            if (split)
                aboveBottom[size_t(d - 1)] = 'B';
            EXPECT_EQ(rowOf(b, h - 2), aboveBottom) << "split " << split;
            EXPECT_EQ(rowOf(b, h - 1), std::string(size_t(w), 'B')) << "split " << split;
        }
    }
}

// The tile column a picture line bar shows at x: the left half, the stretched middle column, the
// right half, and over them the close and open of the split at d.
int32_t lineBarTileColumn(int32_t x, int32_t w, int32_t h, bool split, int32_t d) {
    if (split && x >= d - h && x < d)
        return h + (x - (d - h));
    if (split && x >= d && x < d + h)
        return x - d;
    if (x < h)
        return x;
    if (x >= w - h)
        return h + (x - (w - h));
    return h;
}

TEST_F(skinTest, pictuteLineBarReadsOnlyTheTopLeftSquareOfTheTile) {
    for (const auto& c : splitCases) {
        useDisplay(c.screenWidth, 1);
        auto& screen = makeList();
        screen.width = static_cast<uint16_t>(c.screenWidth);
        screen.scrollBarWidth = c.scrollBar;
        // A large tile whose part outside the lineHeight square must never show.
        const int32_t l = ui.metrics.lineHeight, half = l / 2, w = c.usable;
        screen.activeSkin->tileBitmap = makeTile(55, l, forbidden);
        // Browser lines are two line heights high: the tile is stretched down.
        for (int32_t h : {l, 2 * l}) {
            for (bool split : {false, true}) {
                SCOPED_TRACE(testing::Message() << "usable " << w << " height " << h << " split " << split);
                bitmap b(w, h, untouched);
                deviceContext dc(b);
                screen.activeSkin->drawLineBar(dc, w, h, split ? lineBar::split : lineBar::whole);
                EXPECT_EQ(countOf(b, b.bounds(), forbidden), 0);
                int32_t wrong = 0;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        colour expected =
                            tileColour(lineBarTileColumn(x, w, half, split, c.divider), y * l / h);
                        if (b.pixel(x, y) != expected && wrong++ < 5)
                            ADD_FAILURE() << "pixel " << x << "," << y;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST_F(skinTest, pictuteLineBarLeavesKeyColouredTilePixelsOut) {
    useDisplay(240, 1);
    auto& screen = makeList();
    screen.width = 240;
    auto tile = std::make_shared<bitmap>(*makeTile(18, 18, forbidden));
    tile->setPixel(0, 0, skinKeyColour);  // the left half's corner
    tile->setPixel(9, 5, skinKeyColour);  // the middle column
    tile->setPixel(17, 3, skinKeyColour); // the right half
    screen.activeSkin->tileBitmap = tile;
    bitmap b(240, 18, untouched);
    deviceContext dc(b);
    screen.activeSkin->drawLineBar(dc, 240, 18, lineBar::whole);
    EXPECT_EQ(b.pixel(0, 0), untouched);
    EXPECT_EQ(b.pixel(239, 3), untouched);
    EXPECT_EQ(b.pixel(231, 5), untouched);                 // column 9 also starts the right half
    EXPECT_EQ(countOf(b, {9, 5, 231, 6}, untouched), 222); // the whole stretched row
    EXPECT_EQ(countOf(b, b.bounds(), untouched), 225);
}

struct arrowCase {
    skinKind kind;
    int32_t screenWidth;
    arrow direction;
    int32_t firstRow, lastRow; // rows holding pen pixels, for a button at (10, 20)
};
const arrowCase arrowCases[] = {
    {skinKind::standart, 240, arrow::up, 25, 29}, {skinKind::standart, 240, arrow::down, 25, 29},
    {skinKind::pictute, 240, arrow::up, 26, 30},  {skinKind::pictute, 240, arrow::down, 26, 30},
    {skinKind::standart, 480, arrow::up, 31, 41}, {skinKind::standart, 480, arrow::down, 31, 41},
    {skinKind::pictute, 480, arrow::up, 32, 42},  {skinKind::pictute, 480, arrow::down, 32, 42},
};

TEST_F(skinTest, arrowButtonTriangleRowsWidenTowardsTheBase) {
    for (const auto& c : arrowCases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " width " << c.screenWidth << " "
                                        << (c.direction == arrow::up ? "up" : "down"));
        const displayMetrics m = displayMetrics::forScreenWidth(c.screenWidth);
        auto s = makeSkin(c.kind, m);
        bitmap b(80, 80, untouched);
        deviceContext dc(b);
        dc.selectPen(pen::solid(penColour));
        s->drawArrowButton(dc, 10, 20, c.direction);

        // Centre column 10 + L/2; each row reaches k pixels left of it and k - 1 right of it,
        // k = 1 at the apex and n - 1 (5 / 11) at the base.
        const int32_t cx = 10 + m.lineHeight / 2;
        std::set<std::pair<int32_t, int32_t>> expected;
        for (int32_t row = c.firstRow; row <= c.lastRow; ++row) {
            int32_t k = c.direction == arrow::up ? row - c.firstRow + 1 : c.lastRow - row + 1;
            for (int32_t x = cx - k; x <= cx + k - 1; ++x)
                expected.insert({x, row});
        }
        EXPECT_EQ(pixelsOf(b, penColour), expected);
        const int32_t base = c.direction == arrow::up ? c.lastRow : c.firstRow;
        EXPECT_EQ(countOf(b, {0, base, 80, base + 1}, penColour), 2 * (m.scaled(6, 12) - 1));
    }
}

TEST_F(skinTest, arrowButtonBackgrounds) {
    for (int32_t width : {240, 480}) {
        const displayMetrics m = displayMetrics::forScreenWidth(width);
        const int32_t l = m.lineHeight;
        {
            // Standart: a light-grey raised box from two rows above y, one pixel narrower than L.
            auto s = makeSkin(skinKind::standart, m);
            bitmap b(80, 80, untouched);
            deviceContext dc(b);
            s->drawArrowButton(dc, 10, 20, arrow::up);
            const rect box{10, 18, 10 + l - 1, 20 + l - 2};
            EXPECT_EQ(changedArea(b), box) << width;
            EXPECT_EQ(b.pixel(box.left, box.top), black);
            EXPECT_EQ(b.pixel(box.right - 1, box.bottom - 1), black);
            EXPECT_EQ(b.pixel(box.left + 1, box.top + 1), white);
            EXPECT_EQ(b.pixel(box.right - 3, box.top + 3), lightGrey);
        }
        {
            // Pictute: the tile's top-left L x L square over L - 1 x L pixels from one row above y.
            auto s = makeSkin(skinKind::pictute, m, 55, l);
            bitmap b(80, 80, untouched);
            deviceContext dc(b);
            s->drawArrowButton(dc, 10, 20, arrow::down);
            const rect box = rect::at(10, 19, l - 1, l);
            EXPECT_EQ(changedArea(b), box) << width;
            EXPECT_EQ(countOf(b, box, untouched), 0) << width;
            EXPECT_EQ(countOf(b, b.bounds(), forbidden), 0) << width;
            EXPECT_EQ(b.pixel(box.left, box.top), tileColour(0, 0)) << width;
        }
    }
}

TEST_F(skinTest, menuIconIsCopiedAtItsSizeWithAnOffsetOnLargeScreens) {
    struct iconCase {
        skinKind kind;
        int32_t screenWidth;
        int32_t offset;
    };
    const iconCase cases[] = {
        {skinKind::standart, 240, 0},
        {skinKind::pictute, 240, 0},
        {skinKind::standart, 480, 1},
        {skinKind::pictute, 480, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " width " << c.screenWidth);
        const displayMetrics m = displayMetrics::forScreenWidth(c.screenWidth);
        auto s = makeSkin(c.kind, m);
        const int32_t side = m.scaled(13, 26);
        auto icon = std::make_shared<bitmap>(side, side, rgb(10, 200, 10));
        icon->setPixel(side / 2, side / 2, menuIconKeyColour);
        s->menuIconBitmap = icon;
        bitmap b(60, 60, untouched);
        deviceContext dc(b);
        s->drawMenuIcon(dc, 5, 7);
        EXPECT_EQ(changedArea(b), rect::at(5 + c.offset, 7 + c.offset, side, side));
        EXPECT_EQ(b.pixel(5 + c.offset + side / 2, 7 + c.offset + side / 2), untouched);
    }
}

// What a picture frame shows at (x, y) inside r with the square of side l: l/2 x l/2 corners from
// the square's own corners, the sides repeating the corner row next to them, the middle repeating
// column left + c - 1.
colour framePixel(int32_t x, int32_t y, const rect& r, int32_t l) {
    const int32_t c = l / 2;
    if (x >= r.left + c && x < r.right - c)
        x = r.left + c - 1;
    const bool left = x < r.left + c;
    const int32_t tx = left ? x - r.left : l - c + (x - (r.right - c));
    int32_t ty;
    if (y < r.top + c)
        ty = y - r.top;
    else if (y >= r.bottom - c)
        ty = l - c + (y - (r.bottom - c));
    else
        ty = left ? c - 1 : l - c; // left side: the row above it; right side: the row below it
    return tileColour(tx, ty);
}

TEST_F(skinTest, pictuteFrameBuildsCornersFromTheSquaresCornersAndRepeatsTheirEdges) {
    // The square is lineHeight wide: on the large screen its rims lie 36 pixels apart, and the
    // frame shows all four of them.
    for (int32_t width : {240, 480}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const int32_t l = displayMetrics::forScreenWidth(width).lineHeight;
        auto s = makeSkin(skinKind::pictute, displayMetrics::forScreenWidth(width), 55, l);
        auto tile = std::make_shared<bitmap>(*s->tileBitmap);
        tile->setPixel(0, 0, skinKeyColour); // the outermost corner pixel is transparent
        s->tileBitmap = tile;
        bitmap b(120, 100, untouched);
        deviceContext dc(b);
        const rect r{5, 7, 95, 87};
        s->drawFrame(dc, r);
        EXPECT_EQ(changedArea(b), r);
        EXPECT_EQ(countOf(b, b.bounds(), forbidden), 0);
        EXPECT_EQ(b.pixel(r.left, r.top), untouched);
        int32_t wrong = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                if (x == r.left && y == r.top)
                    continue;
                if (b.pixel(x, y) != framePixel(x, y, r, l) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        // The rims by hand: the square's last column on the right side, its last row at the bottom.
        const int32_t c = l / 2;
        EXPECT_EQ(b.pixel(r.left + 2, r.top + 40), tileColour(2, c - 1));
        EXPECT_EQ(b.pixel(r.right - 1, r.top + 40), tileColour(l - 1, l - c));
        EXPECT_EQ(b.pixel(50, r.bottom - 1), tileColour(c - 1, l - 1));
        EXPECT_EQ(b.pixel(r.right - 1, r.bottom - 1), tileColour(l - 1, l - 1));
    }
}

// The square shrunk into a button or the thumb keeps its first and last columns and rows.
TEST_F(skinTest, pictuteButtonsAndThumbKeepEveryEdgeOfTheSquare) {
    for (int32_t width : {240, 480}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const displayMetrics m = displayMetrics::forScreenWidth(width);
        const int32_t l = m.lineHeight;
        auto s = makeSkin(skinKind::pictute, m, 55, l);
        struct piece {
            const char* what;
            rect area;
        };
        bitmap b(100, 300, untouched);
        deviceContext dc(b);
        s->drawArrowButton(dc, 10, 20, arrow::up);
        const rect thumb{11, 100, 10 + l - 2, 100 + l - 2};
        s->drawScrollBar(dc, {10, 90, 10 + l - 1, 250}, thumb);
        for (const piece& p : {piece{"button", rect::at(10, 19, l - 1, l)}, piece{"thumb", thumb}}) {
            SCOPED_TRACE(p.what);
            const rect& a = p.area;
            // Away from the triangle and the corners: the middle of each edge.
            const int32_t mx = a.left + 2, my = a.top + 2;
            EXPECT_EQ(b.pixel(a.left, my), tileColour(0, 2));
            EXPECT_EQ(b.pixel(a.right - 1, my), tileColour(l - 1, 2));
            EXPECT_EQ(b.pixel(mx, a.top), tileColour(2, 0));
            EXPECT_EQ(b.pixel(mx, a.bottom - 1), tileColour(2, l - 1));
            EXPECT_EQ(b.pixel(a.right - 1, a.bottom - 1), tileColour(l - 1, l - 1));
        }
        EXPECT_EQ(countOf(b, b.bounds(), forbidden), 0);
    }
}

TEST_F(skinTest, standartFrameIsARaisedLightGreyBox) {
    auto s = makeSkin(skinKind::standart, ui.metrics);
    bitmap b(90, 70, untouched);
    deviceContext dc(b);
    const rect r{5, 7, 65, 47};
    s->drawFrame(dc, r);
    EXPECT_EQ(changedArea(b), r);
    EXPECT_EQ(b.pixel(r.left, r.top), black);
    EXPECT_EQ(b.pixel(r.right - 1, r.bottom - 1), black);
    EXPECT_EQ(b.pixel(r.left + 1, r.top + 1), white);
    EXPECT_EQ(b.pixel(r.right - 2, r.bottom - 2), white);
    EXPECT_EQ(countOf(b, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, lightGrey), 56 * 36);
}

TEST_F(skinTest, standartScrollBarUsesTheContextsPenAndBrushForTheTrack) {
    auto s = makeSkin(skinKind::standart, ui.metrics);
    bitmap b(40, 100, untouched);
    deviceContext dc(b);
    dc.selectPen(pen::solid(penColour));
    dc.selectBrush(whiteBrush());
    const rect track{10, 16, 28, 80}, thumb{11, 30, 27, 46};
    s->drawScrollBar(dc, track, thumb);
    EXPECT_EQ(changedArea(b), track);
    EXPECT_EQ(b.pixel(track.left, track.top + 5), penColour);
    EXPECT_EQ(b.pixel(track.right - 1, track.bottom - 1), penColour);
    EXPECT_EQ(b.pixel(15, 20), white);
    // The thumb is only a raised edge on all four sides over the track's fill.
    const int32_t w = thumb.width(), h = thumb.height();
    EXPECT_EQ(countOf(b, {thumb.left, thumb.top, thumb.right, thumb.top + 1}, black), w);
    EXPECT_EQ(countOf(b, {thumb.left, thumb.bottom - 1, thumb.right, thumb.bottom}, black), w);
    EXPECT_EQ(countOf(b, {thumb.left, thumb.top, thumb.left + 1, thumb.bottom}, black), h);
    EXPECT_EQ(countOf(b, {thumb.right - 1, thumb.top, thumb.right, thumb.bottom}, black), h);
    EXPECT_EQ(countOf(b, {thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.top + 2}, white), w - 2);
    EXPECT_EQ(countOf(b, {thumb.left + 1, thumb.bottom - 2, thumb.right - 1, thumb.bottom - 1}, white),
              w - 2);
    EXPECT_EQ(b.pixel(thumb.left + 5, thumb.top + 5), white);
    EXPECT_EQ(b.pixel(thumb.left + 5, thumb.bottom), white);
}

TEST_F(skinTest, pictuteScrollBarStretchesTheTileRowOverTheTrackAndTheSquareIntoTheThumb) {
    for (int32_t width : {240, 480}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const displayMetrics m = displayMetrics::forScreenWidth(width);
        const int32_t l = m.lineHeight, h = l / 2;
        auto s = makeSkin(skinKind::pictute, m, 55, l);
        bitmap b(80, 300, untouched);
        deviceContext dc(b);
        const rect track{10, l - 2, 10 + l - 1, 250}, thumb{11, 100, 10 + l - 2, 100 + l - 2};
        s->drawScrollBar(dc, track, thumb);
        EXPECT_EQ(changedArea(b), track);
        EXPECT_EQ(countOf(b, b.bounds(), forbidden), 0);
        std::set<colour> rowColours;
        for (int32_t x = 0; x < l; ++x)
            rowColours.insert(tileColour(x, h));
        int32_t wrong = 0;
        for (int32_t y = track.top; y < track.bottom; ++y)
            for (int32_t x = track.left; x < track.right; ++x)
                if (!thumb.contains(x, y) && !rowColours.count(b.pixel(x, y)) && wrong++ < 5)
                    ADD_FAILURE() << "track pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(b.pixel(track.left, track.top), tileColour(0, h));
        EXPECT_EQ(b.pixel(thumb.left, thumb.top), tileColour(0, 0));
        // The thumb shrinks the whole square: its last row comes from the tile's lower part.
        EXPECT_GT(greenOf(b.pixel(thumb.left, thumb.bottom - 1)), greenOf(tileColour(0, l - 3)));
    }
}

} // namespace

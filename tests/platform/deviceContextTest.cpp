// The painter's primitives, pixel by pixel.

#include "platform/deviceContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Paints on small bitmaps through a deviceContext and compares the bitmap's own pixels with a
// picture written out in the test, so a drawing call has to reach the bitmap by the time it is
// read. A picture is checked for one colour at a time, as rows of text or as a number of pixels.
// No bitmap or context is shared between tests. The last tests look at the selected pen, brush,
// font, colours and clip instead, and at how these come back after a scope.
constexpr colour red = rgb(255, 0, 0);
constexpr colour green = rgb(0, 255, 0);
constexpr colour blue = rgb(0, 0, 255);

// The picture as rows of characters: '.' for the background, 'X' for the colour asked about.
std::vector<std::string> rows(const bitmap& b, colour c) {
    std::vector<std::string> out;
    for (int32_t y = 0; y < b.height(); ++y) {
        std::string row;
        // The comparison is exact, so a '.' only means "not this colour": a pixel of some third
        // colour looks like background here. Tests that care about two colours therefore call this
        // once for each.
        for (int32_t x = 0; x < b.width(); ++x)
            row += b.pixel(x, y) == c ? 'X' : '.';
        out.push_back(row);
    }
    return out;
}

// Adds each comparison as 0 or 1. It tells how many pixels match but not where they are, so it
// suits shapes whose size settles the matter.
int32_t count(const bitmap& b, colour c) {
    int32_t n = 0;
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == c;
    return n;
}

TEST(deviceContextTest, fillRectCoversRightAndBottomExclusive) {
    bitmap b(5, 4, white);
    deviceContext dc(b);
    // The rect is left, top, right, bottom. Columns 1 to 3 and rows 1 to 2 are painted, which is 3
    // by 2 pixels; column 4 and row 3 stay white.
    dc.fillRect({1, 1, 4, 3}, brush::solid(red));
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{".....", ".XXX.", ".XXX.", "....."}));
}

TEST(deviceContextTest, rectangleOutlinesWithThePenAndFillsWithTheBrush) {
    bitmap b(5, 5, white);
    deviceContext dc(b);
    dc.selectPen(pen::solid(red));
    dc.selectBrush(brush::solid(blue));
    // The outline lies inside the rect, on columns 0 and 4 and rows 0 and 3. That leaves columns 1
    // to 3 of rows 1 and 2 for the brush, the 6 blue pixels counted below, and row 4 is not
    // touched.
    dc.rectangle({0, 0, 5, 4});
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{"XXXXX", "X...X", "X...X", "XXXXX", "....."}));
    EXPECT_EQ(count(b, blue), 6);

    bitmap hollow(5, 5, white);
    deviceContext h(hollow);
    h.selectPen(pen::solid(red, 2));
    h.selectBrush(nullBrush());
    h.rectangle({0, 0, 5, 5});
    // Of the 25 pixels only the centre is further than two from every side, so 25 - 1 = 24 are
    // red. A pen centred on the border would lose part of its width outside the bitmap and give
    // fewer.
    EXPECT_EQ(count(hollow, red), 24); // two pixels wide, all inside
    EXPECT_EQ(hollow.pixel(2, 2), white);
}

TEST(deviceContextTest, linesLeaveOutTheirEndPoint) {
    struct lineCase {
        point from, to;
        std::vector<std::string> expected;
    };
    // The first line ends at x = 4, already outside the bitmap, so it cannot show whether the end
    // is left out. The second and third can: (1, 3) and (3, 3) lie inside and must stay white. The
    // last has no length and paints nothing.
    const std::vector<lineCase> cases = {
        {{0, 1}, {4, 1}, {"....", "XXXX", "....", "...."}},
        {{1, 0}, {1, 3}, {".X..", ".X..", ".X..", "...."}},
        {{0, 0}, {3, 3}, {"X...", ".X..", "..X.", "...."}},
        {{3, 0}, {3, 0}, {"....", "....", "....", "...."}},
    };
    for (const auto& c : cases) {
        bitmap b(4, 4, white);
        deviceContext dc(b);
        dc.selectPen(pen::solid(red));
        dc.moveTo(c.from.x, c.from.y);
        dc.lineTo(c.to.x, c.to.y);
        // The message names the line that failed, since all cases share this one check.
        EXPECT_EQ(rows(b, red), c.expected)
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

TEST(deviceContextTest, raisedEdgeDrawsOnlyTheSidesAsked) {
    bitmap b(5, 5, lightGrey);
    deviceContext dc(b);
    // The outer line is black and the inner one white, so the light grey ground keeps both
    // visible. The inner line belongs to the rect shrunk by one on all four sides, also those not
    // asked for: its left side starts at row 1 and its bottom side ends at column 3.
    dc.drawEdge({0, 0, 5, 5}, edgeLeft | edgeBottom);
    EXPECT_EQ(rows(b, black), (std::vector<std::string>{"X....", "X....", "X....", "X....", "XXXXX"}));
    EXPECT_EQ(rows(b, white), (std::vector<std::string>{".....", ".X...", ".X...", ".XXX.", "....."}));
}

TEST(deviceContextTest, copiesAndStretches) {
    bitmap source(2, 2);
    source.setPixel(0, 0, red);
    source.setPixel(1, 0, green);
    source.setPixel(0, 1, blue);
    source.setPixel(1, 1, white);
    deviceContext from(source);

    bitmap b(4, 4, black);
    deviceContext dc(b);
    // Doubling both directions turns each source pixel into a 2 by 2 block: red from (0, 0) fills
    // the top left quarter and white from (1, 1) the bottom right one.
    dc.stretchCopy({0, 0, 4, 4}, from, {0, 0, 2, 2});
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{"XX..", "XX..", "....", "...."}));
    EXPECT_EQ(rows(b, white), (std::vector<std::string>{"....", "....", "..XX", "..XX"}));

    bitmap c(3, 1, black);
    deviceContext plain(c);
    // Unlike the rect calls, this takes a place and a size: 2 by 1 pixels go to (1, 0), read from
    // (0, 1). The source's lower row, blue then white, lands on columns 1 and 2, and column 0
    // keeps its black.
    plain.blockCopy(1, 0, 2, 1, from, 0, 1);
    EXPECT_EQ(c.pixel(0, 0), black);
    EXPECT_EQ(c.pixel(1, 0), blue);
    EXPECT_EQ(c.pixel(2, 0), white);
}

TEST(deviceContextTest, stretchWithinOnePictureReadsTheSourceAsItWas) {
    // A column stretched over the columns right of it, overlapping its own source range when
    // read naively from left to right.
    bitmap b(4, 1, black);
    b.setPixel(0, 0, red);
    b.setPixel(1, 0, green);
    deviceContext dc(b);
    // Two source columns spread over three: target columns 1 and 2 take source column 0, and
    // target column 3 takes source column 1. That source column is itself a target of the same
    // call.
    dc.stretchCopy({1, 0, 4, 1}, dc, {0, 0, 2, 1});
    EXPECT_EQ(b.pixel(0, 0), red);
    EXPECT_EQ(b.pixel(1, 0), red);
    EXPECT_EQ(b.pixel(2, 0), red); // a naive copy would give the green just overwritten
    // This pixel tells the two ways of copying apart. Copying in place from the left would have
    // painted column 1 red before it was read for column 3, and red would arrive here.
    EXPECT_EQ(b.pixel(3, 0), green);
}

TEST(deviceContextTest, transparentImageLeavesOutTheKeyColour) {
    bitmap picture(2, 1);
    picture.setPixel(0, 0, rgb(198, 195, 198));
    picture.setPixel(1, 0, red);
    bitmap b(4, 1, blue);
    deviceContext dc(b);
    // Each picture pixel covers two columns. Columns 0 and 1 would get the key colour, so they
    // keep the blue that was there, and columns 2 and 3 turn red.
    dc.transparentImage({0, 0, 4, 1}, picture, picture.bounds(), rgb(198, 195, 198));
    EXPECT_EQ(rows(b, blue), (std::vector<std::string>{"XX.."}));
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{"..XX"}));
}

TEST(deviceContextTest, patternBrushIsLaidFromTheOrigin) {
    auto tile = std::make_shared<bitmap>(2, 2);
    tile->setPixel(0, 0, red);
    tile->setPixel(1, 0, red);
    tile->setPixel(0, 1, blue);
    tile->setPixel(1, 1, blue);
    bitmap b(3, 4, white);
    deviceContext dc(b);
    // The tile's rows alternate red and blue counted from row 0 of the bitmap, not from the top of
    // the filled rect. Filling from row 1 therefore starts with blue; a tile laid from the rect's
    // corner would start with red.
    dc.fillRect({0, 1, 3, 4}, brush::pattern(tile));
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{"...", "...", "XXX", "..."}));
    EXPECT_EQ(rows(b, blue), (std::vector<std::string>{"...", "XXX", "...", "XXX"}));
}

TEST(deviceContextTest, drawingOutsideThePictureOrTheClipIsCut) {
    bitmap b(4, 4, white);
    deviceContext dc(b);
    // Leaves the four pixels with x and y of 1 or 2 open to drawing; the right and bottom of a
    // clip are exclusive too.
    dc.setClip({1, 1, 3, 3});
    dc.fillRect({-10, -10, 10, 10}, brush::solid(red));
    EXPECT_EQ(rows(b, red), (std::vector<std::string>{"....", ".XX.", ".XX.", "...."}));

    // Every primitive reaching far outside, also reading outside its source: the sanitizer build
    // sees any access beyond the picture, the check below any pixel beyond the clip.
    dc.selectPen(pen::solid(blue, 2));
    dc.moveTo(-5, 3);
    dc.lineTo(20, -7);
    dc.selectBrush(brush::solid(blue));
    dc.rectangle({-3, -3, 30, 30});
    dc.drawEdge({-3, -3, 30, 30}, edgeAll);
    // Source and target are the same context, and both rects reach past the 4 by 4 picture.
    dc.stretchCopy({-8, -8, 12, 12}, dc, {-3, -3, 9, 9});
    dc.transparentImage({-20, 2, 40, 40}, b, {-2, -2, 7, 7}, black);
    dc.setPixel(-1, 0, blue);
    dc.setPixel(4, 4, blue);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            if (!rect{1, 1, 3, 3}.contains(x, y)) {
                // Checks the 12 pixels around the clip. The four inside are left out, as they hold
                // whatever the overlapping calls painted last.
                EXPECT_EQ(b.pixel(x, y), white) << x << "," << y;
            }
    // Reading outside the picture gives black instead of failing.
    EXPECT_EQ(dc.getPixel(9, 9), black);
}

TEST(deviceContextTest, memoryContextOwnsItsPictureAndSelectionsReturnThePrevious) {
    auto dc = deviceContext::createMemory(6, 3);
    EXPECT_EQ(dc->width(), 6);
    EXPECT_EQ(dc->height(), 3);
    pen before = dc->selectPen(pen::solid(red, 2));
    EXPECT_EQ(before.c, black);
    // Putting the first pen back hands out the one it replaces, recognised by its width of 2. This
    // is how a caller restores a selection by hand.
    EXPECT_EQ(dc->selectPen(before).width, 2);
    EXPECT_EQ(dc->setBackgroundMode(backgroundMode::transparent), backgroundMode::opaque);
}

TEST(deviceContextTest, saverPutsTheStateBackOnScopeExit) {
    bitmap b(4, 4, white);
    deviceContext dc(b);
    auto smallFont = createFont({"Tahoma", 9, 400, fontEdges::crisp});
    auto largeFont = createFont({"Tahoma", 20, 400, fontEdges::crisp});
    dc.selectPen(pen::solid(red, 2));
    dc.selectBrush(brush::solid(green));
    dc.selectFont(smallFont);
    dc.setTextColour(blue);
    dc.setBackgroundColour(red);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setClip({0, 0, 3, 3});
    {
        // Takes the state as it is now and puts it back at the closing brace, so it has to be
        // built before the selections below. Each of the seven settings gets a value different
        // from the one outside, so one that was not restored would show.
        deviceContextSaver saved(dc);
        dc.selectPen(pen::none());
        dc.selectBrush(brush::solid(blue));
        dc.selectFont(largeFont);
        dc.setTextColour(green);
        dc.setBackgroundColour(white);
        dc.setBackgroundMode(backgroundMode::opaque);
        dc.setClip({1, 1, 2, 2});
        // What was selected inside the scope holds until its end.
        dc.rectangle({0, 0, 4, 4});
        // The clip set in the scope leaves just pixel (1, 1), and it is blue, not the green
        // selected outside.
        EXPECT_EQ(rows(b, blue), (std::vector<std::string>{"....", ".X..", "....", "...."}));
    }
    EXPECT_EQ(dc.currentPen().c, red);
    EXPECT_EQ(dc.currentPen().width, 2);
    EXPECT_FALSE(dc.currentPen().null);
    EXPECT_EQ(dc.currentBrush().style, brush::kind::solid);
    EXPECT_EQ(dc.currentBrush().c, green);
    EXPECT_EQ(dc.currentFont(), smallFont);
    EXPECT_EQ(dc.textColour(), blue);
    EXPECT_EQ(dc.backgroundColour(), red);
    EXPECT_EQ(dc.currentBackgroundMode(), backgroundMode::transparent);
    EXPECT_EQ(dc.clip(), (rect{0, 0, 3, 3}));
}

TEST(deviceContextTest, nestedSaversUnwindInOrder) {
    bitmap b(2, 2, white);
    deviceContext dc(b);
    // The last check of this test relies on starting without a font.
    ASSERT_EQ(dc.currentFont(), nullptr);
    {
        deviceContextSaver outer(dc);
        dc.selectFont(createFont({"Tahoma", 9, 400, fontEdges::crisp}));
        dc.setTextColour(red);
        {
            deviceContextSaver inner(dc);
            dc.setTextColour(green);
            dc.setClip({0, 0, 1, 1});
        }
        // The inner saver goes back to what the outer scope had set, red, and not to the context's
        // first colour.
        EXPECT_EQ(dc.textColour(), red);
        // With no clip set, the clip is the whole bitmap.
        EXPECT_EQ(dc.clip(), b.bounds());
        EXPECT_NE(dc.currentFont(), nullptr);
    }
    EXPECT_EQ(dc.textColour(), black);
    EXPECT_EQ(dc.currentFont(), nullptr) << "no font was selected before";
}

} // namespace

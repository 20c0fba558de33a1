// Text drawing of the device context: alignment, vertical placement, lines, clipping to the
// rectangle, the clip and the bitmap, the opaque background, colour blending and text extents.

#include "platform/deviceContext.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// 24 characters with no line feed, so where a test doesn't add a break itself this is one line of
// text.
const std::string sentence = "Выполняется расчет звука";

// Writes one to three bytes per character, so the input must stay below U+10000; there is no
// four-byte branch. U'Ж' is U+0416: 0xC0 | 0x10 gives 0xD0 and 0x80 | 0x16 gives 0x96.
std::string toUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One row of the loops that run a test with crisp and with smooth font edges; the name only labels
// a failure.
struct quality {
    const char* name;
    bool antialiased;
};
constexpr quality qualities[] = {{"monochrome", false}, {"antialiased", true}};

// Each test gets a fresh white picture and a context that draws into it. The context stays bound
// to the picture object, so a test may assign a new bitmap to the picture and go on drawing
// through the same context. The picture is declared first because the context is constructed from
// it.
class textDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Transparent mode leaves only glyph pixels on the white picture, which is what ink()
        // measures; a test of the opaque ground switches the mode itself.
        dc.setBackgroundMode(backgroundMode::transparent);
        dc.setTextColour(black);
        use(14, 400, false);
    }

    // Selects a new font and returns the one the context now holds. The reference belongs to that
    // selection, so take it again after every call rather than keeping an older one.
    font& use(int32_t height, int32_t weight, bool antialiased) {
        dc.selectFont(
            createFont({"Tahoma", height, weight, antialiased ? fontEdges::smooth : fontEdges::crisp}));
        return *dc.currentFont();
    }

    // Replaces the pixels only: font, colours, mode and clip of the context stay as the test set
    // them.
    void clear() { picture = bitmap(picture.width(), picture.height(), white); }

    // Bounding box of the pixels that are not the background; empty when there are none.
    static rect ink(const bitmap& b, const rect& within, colour background = white) {
        // The box starts inside out, so the first pixel found sets all four edges. Right and
        // bottom are exclusive, hence the + 1: a single pixel at 12,7 gives {12, 7, 13, 8}.
        rect box{within.right, within.bottom, within.left, within.top};
        for (int32_t y = within.top; y < within.bottom; ++y)
            for (int32_t x = within.left; x < within.right; ++x)
                if (b.pixel(x, y) != background) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        // With no pixel found the box is still inside out; callers get a plain empty rectangle
        // instead of those reversed edges.
        return box.empty() ? rect{} : box;
    }
    rect ink() const { return ink(picture, picture.bounds()); }

    bitmap picture{240, 90, white};
    deviceContext dc{picture};
};

} // namespace

TEST_F(textDrawingTest, alignsEachLineHorizontally) {
    struct alignCase {
        unsigned format;
        const char* name;
    };
    const rect r{20, 10, 220, 40};
    for (const quality& q : qualities)
        for (const alignCase& c :
             {alignCase{textLeft, "left"}, alignCase{textCentre, "centre"}, alignCase{textRight, "right"}}) {
            SCOPED_TRACE(testing::Message() << q.name << " " << c.name);
            clear();
            font& f = use(14, 400, q.antialiased);
            int32_t width = dc.textExtent(sentence).width;
            // The rectangle is 200 wide, so a text 150 wide would start at 20, 45 or 70.
            int32_t start = c.format == textLeft     ? r.left
                            : c.format == textCentre ? r.left + (r.width() - width) / 2
                                                     : r.right - width;
            EXPECT_EQ(dc.drawText(sentence, r, c.format | textSingleLine), f.cellHeight());
            rect drawn = ink();
            ASSERT_FALSE(drawn.empty());
            // The extent includes the side bearings of the outer glyphs and the ink does not, so
            // the edges agree only within a couple of pixels.
            EXPECT_NEAR(drawn.left, start, 2);
            EXPECT_NEAR(drawn.right, start + width, 2);
            EXPECT_GE(drawn.top, r.top);
            EXPECT_LE(drawn.bottom, r.top + f.cellHeight() + 1);
        }
}

TEST_F(textDrawingTest, placesASingleLineVertically) {
    struct placeCase {
        unsigned format;
        const char* name;
        rect r;
        int32_t cellTop; // for a 14 pixel cell
    };
    // Half the spare height goes above the cell, rounded towards zero: 40 - 14 gives 13 and so
    // does 41 - 14, both putting the cell at 23. In the short rectangle the spare height is -4, so
    // the cell starts at 18, two pixels above the rectangle.
    const placeCase cases[] = {
        {textSingleLine, "top", {10, 10, 200, 50}, 10},
        {textSingleLine | textVCentre, "centred", {10, 10, 200, 50}, 10 + (40 - 14) / 2},
        {textSingleLine | textVCentre, "centred in an odd height", {10, 10, 200, 51}, 10 + (41 - 14) / 2},
        {textSingleLine | textVCentre, "centred in a short rectangle", {10, 20, 200, 30}, 20 + (10 - 14) / 2},
        {textSingleLine | textBottom, "bottom", {10, 10, 200, 50}, 50 - 14},
        {textVCentre, "centring needs a single line", {10, 10, 200, 50}, 10},
    };
    font& f = use(14, 400, false);
    // The expected tops are worked out for this height, so another cell height makes the whole
    // table meaningless.
    ASSERT_EQ(f.cellHeight(), 14);
    for (const placeCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Without textNoClip the short rectangle, rows 20 to 30, would cut the cell that spans 18
        // to 32.
        dc.drawText("HHH", c.r, c.format | textNoClip);
        rect drawn = ink();
        ASSERT_FALSE(drawn.empty());
        // Capitals stand on the baseline.
        EXPECT_EQ(drawn.bottom, c.cellTop + f.ascent());
        EXPECT_EQ(drawn.bottom - drawn.top, f.glyph(U'H').height);
    }
}

TEST_F(textDrawingTest, lineFeedsStartLinesOneCellLower) {
    for (const quality& q : qualities) {
        SCOPED_TRACE(q.name);
        font& f = use(16, 700, q.antialiased);
        const int32_t cell = f.cellHeight();
        const rect r{10, 5, 230, 85};
        // A carriage return before the line feed must change neither the number of lines nor the
        // right edge of the ink.
        for (const char* text : {"МЕНЮ\nPLAY\nЗвук", "МЕНЮ\r\nPLAY\r\nЗвук"}) {
            clear();
            EXPECT_EQ(dc.drawText(text, r, textRight), 3 * cell);
            for (int32_t line = 0; line < 3; ++line) {
                SCOPED_TRACE(line);
                // The band takes the full width of the picture, so ink that strayed outside the
                // rectangle sideways is measured too.
                rect band =
                    ink(picture, {0, r.top + line * cell, picture.width(), r.top + (line + 1) * cell});
                ASSERT_FALSE(band.empty());
                EXPECT_NEAR(band.right, r.right, 2); // every line aligned on its own
            }
            EXPECT_LE(ink().bottom, r.top + 3 * cell + 1);
        }
        // Without breaks the line feed draws nothing at all.
        clear();
        EXPECT_EQ(dc.drawText("МЕНЮ\nPLAY", r, textSingleLine), cell);
        // Kept as a copy, since clear() replaces the picture before the second drawing.
        bitmap withFeed = picture;
        clear();
        dc.drawText("МЕНЮPLAY", r, textSingleLine);
        EXPECT_EQ(picture, withFeed);
        // A final line feed still makes a line.
        EXPECT_EQ(dc.drawText("МЕНЮ\n", r, textLeft), 2 * cell);
    }
}

TEST_F(textDrawingTest, clipsToTheRectangleUnlessTold) {
    const rect r{50, 10, 90, 40};
    dc.drawText(sentence, r, textSingleLine | textVCentre);
    rect clipped = ink();
    ASSERT_FALSE(clipped.empty());
    EXPECT_GE(clipped.left, r.left);
    EXPECT_LE(clipped.right, r.right);
    // A lower limit as well, so that the clip and not a short text ends the ink; the 3 pixels
    // allow for a gap between letters at the edge.
    EXPECT_GE(clipped.right, r.right - 3) << "the text is wider than the rectangle";

    clear();
    dc.drawText(sentence, r, textSingleLine | textVCentre | textNoClip);
    // Unclipped, the same text must run past x = 140.
    EXPECT_GT(ink().right, r.right + 50);
}

TEST_F(textDrawingTest, clipsToTheContextsClipEvenWithoutRectangleClipping) {
    // With 14 pixel cells from y = 5 the first line ends at 19, so the clip's bottom at 20 cuts
    // off nearly all of the other two.
    dc.setClip({60, 0, 100, 20});
    dc.drawText("Выполняется\nрасчет\nзвука", {0, 5, 240, 90}, textNoClip);
    rect drawn = ink();
    ASSERT_FALSE(drawn.empty());
    EXPECT_GE(drawn.left, 60);
    EXPECT_LE(drawn.right, 100);
    EXPECT_LE(drawn.bottom, 20);
}

TEST_F(textDrawingTest, textPartlyOffTheBitmapWritesOnlyInside) {
    struct offCase {
        const char* name;
        rect r;
        unsigned format;
    };
    // The bitmap is 30 by 12, so each rectangle reaches past it on at least two sides, with
    // textNoClip or sheer size leaving the bitmap's own edges as the limit.
    const offCase cases[] = {
        {"above and left", {-40, -9, 200, 100}, textNoClip},
        {"below and right", {18, -16, 400, 200}, textNoClip},
        {"right aligned past the left edge", {-300, -2, 25, 60}, textRight | textNoClip},
        {"centred in a rectangle wider than the bitmap",
         {-500, 0, 700, 12},
         textCentre | textVCentre | textSingleLine},
    };
    for (bool opaque : {false, true})
        for (const quality& q : qualities)
            for (const offCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " " << q.name << (opaque ? " opaque" : ""));
                bitmap small(30, 12, white);
                deviceContext smallDc(small);
                smallDc.setBackgroundMode(opaque ? backgroundMode::opaque : backgroundMode::transparent);
                smallDc.setBackgroundColour(rgb(0, 0, 200));
                smallDc.selectFont(
                    createFont({"Tahoma", 28, 700, q.antialiased ? fontEdges::smooth : fontEdges::crisp}));
                // The line feed makes two lines except in the centred case, where textSingleLine
                // drops it.
                smallDc.drawText(sentence + "\n" + sentence, c.r, c.format);
                EXPECT_FALSE(ink(small, small.bounds()).empty());
            }
    // Entirely outside, nothing changes.
    bitmap before = picture;
    dc.setBackgroundMode(backgroundMode::opaque);
    dc.drawText(sentence, {500, 500, 700, 600}, textNoClip);
    dc.drawText(sentence, {100, 40, 50, 20}, 0); // an inverted rectangle clips everything
    EXPECT_EQ(picture, before);
}

TEST_F(textDrawingTest, opaqueModeFillsEachLinesCell) {
    const colour background = rgb(0, 0, 200);
    dc.setBackgroundMode(backgroundMode::opaque);
    dc.setBackgroundColour(background);
    // White text with crisp edges leaves just two colours inside a cell, white and the blue
    // ground, so a black pixel there is an error.
    dc.setTextColour(white);
    font& f = use(14, 400, false);
    const int32_t cell = f.cellHeight();
    const rect r{20, 10, 220, 80};
    dc.drawText("МЕНЮ\nPLAY ЗАПИСЬ", r, textLeft);

    const char* lines[] = {"МЕНЮ", "PLAY ЗАПИСЬ"};
    for (int32_t line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        // Each line is measured by its own text: the ground behind the short first line must not
        // be as wide as the second.
        rect box = rect::at(r.left, r.top + line * cell, dc.textExtent(lines[line]).width, cell);
        int32_t filled = 0;
        for (int32_t y = box.top; y < box.bottom; ++y) {
            for (int32_t x = box.left; x < box.right; ++x) {
                EXPECT_NE(picture.pixel(x, y), black) << x << "," << y; // white text or blue ground
                filled += picture.pixel(x, y) == background;
            }
            // The columns just outside the cell on both sides; box.right is exclusive, so it is
            // already the first column past the line.
            EXPECT_EQ(picture.pixel(box.left - 1, y), white);
            EXPECT_EQ(picture.pixel(box.right, y), white) << "past the line's own width";
        }
        // Letter strokes cover less than half of a cell, so most of it must show the ground.
        EXPECT_GT(filled, box.width() * box.height() / 2);
    }
    EXPECT_EQ(picture.pixel(r.left, r.top - 1), white);
    EXPECT_EQ(picture.pixel(r.left, r.top + 2 * cell), white);

    // The same text in transparent mode leaves the ground alone.
    clear();
    // The background colour is still blue here, so a single blue pixel would mean the ground was
    // filled.
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.drawText("МЕНЮ", r, textLeft);
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            ASSERT_NE(picture.pixel(x, y), background);
}

TEST_F(textDrawingTest, coverageBlendsTheTextColourOverThePixels) {
    const colour text = rgb(10, 200, 90), ground = rgb(250, 241, 0);
    for (const quality& q : qualities) {
        SCOPED_TRACE(q.name);
        // A ground that is not white, and differs from the text in every channel, makes a mistake
        // in any one channel visible.
        picture = bitmap(picture.width(), picture.height(), ground);
        dc.setTextColour(text);
        font& f = use(20, 400, q.antialiased);
        const int32_t x0 = 10, y0 = 10;
        dc.drawText("Ж", {x0, y0, 200, 80}, textLeft);

        const glyphImage& g = f.glyph(U'Ж');
        ASSERT_GT(g.width * g.height, 0);
        // Blends with rounding to the nearest value; coverage 0 gives the ground and 255 the text
        // exactly. Red at coverage 128: (10 * 128 + 250 * 127 + 127) / 255 = 130.
        auto mix = [](uint8_t over, uint8_t under, int a) {
            return (over * a + under * (255 - a) + 127) / 255;
        };
        int32_t partial = 0;
        for (int32_t j = 0; j < g.height; ++j)
            for (int32_t i = 0; i < g.width; ++i) {
                // Coverage is stored row by row, with width values to a row and no padding.
                int a = g.coverage()[j * g.width + i];
                partial += a != 0 && a != 255;
                colour expected = rgb(uint8_t(mix(redOf(text), redOf(ground), a)),
                                      uint8_t(mix(greenOf(text), greenOf(ground), a)),
                                      uint8_t(mix(blueOf(text), blueOf(ground), a)));
                // The image starts g.left to the right of the pen, and its top row lies g.top
                // above the baseline, which is y0 + ascent. With an ascent of 16 and a top of 14
                // the first row would be 10 + 16 - 14 = 12.
                ASSERT_EQ(picture.pixel(x0 + g.left + i, y0 + f.ascent() - g.top + j), expected)
                    << i << "," << j << " coverage " << a;
            }
        // Monochrome glyphs may hold only 0 and 255; smooth ones must have at least one value
        // between.
        EXPECT_EQ(partial > 0, q.antialiased);
        // Nothing outside the glyph's image.
        rect drawn = ink(picture, picture.bounds(), ground);
        rect image = rect::at(x0 + g.left, y0 + f.ascent() - g.top, g.width, g.height);
        // Limits rather than equalities, because the outer rows or columns of the image may have
        // no coverage.
        EXPECT_GE(drawn.left, image.left);
        EXPECT_GE(drawn.top, image.top);
        EXPECT_LE(drawn.right, image.right);
        EXPECT_LE(drawn.bottom, image.bottom);
    }
}

TEST_F(textDrawingTest, extentMatchesTheInkDrawn) {
    // Kept as UTF-32 so that front() and back() give whole characters for the glyph lookup; the
    // context gets them as UTF-8.
    const std::u32string texts[] = {U"Выполняется расчет звука", U"МЕНЮ", U"PLAY",
                                    U"Ошибка при расчете звука!", U"0123456789"};
    bitmap wide(480, 60, white);
    deviceContext wideDc(wide);
    wideDc.setBackgroundMode(backgroundMode::transparent);
    for (int32_t height : {10, 14, 20, 28})
        for (const quality& q : qualities)
            for (int32_t weight : {400, 700})
                for (const std::u32string& text : texts) {
                    std::string utf8 = toUtf8(text);
                    SCOPED_TRACE(testing::Message()
                                 << utf8 << " " << height << " " << q.name << " " << weight);
                    wide = bitmap(wide.width(), wide.height(), white);
                    auto f = createFont(
                        {"Tahoma", height, weight, q.antialiased ? fontEdges::smooth : fontEdges::crisp});
                    wideDc.selectFont(f);
                    size2d extent = wideDc.textExtent(utf8);
                    EXPECT_EQ(extent.height, f->cellHeight());
                    wideDc.drawText(utf8, {5, 5, 475, 55}, textSingleLine);
                    int32_t inkWidth = ink(wide, wide.bounds()).width();
                    // The ink lacks the first glyph's left and the last one's right side bearing.
                    const glyphImage& first = f->glyph(text.front());
                    int32_t leftBearing = first.left;
                    const glyphImage& last = f->glyph(text.back());
                    // What remains of the advance after the bearing and the image: advance 9, left
                    // 1 and width 7 leave 1. With a left bearing of 1 as well, an extent of 100
                    // would mean 98 pixels of ink.
                    int32_t rightBearing = last.advance - last.left - last.width;
                    EXPECT_NEAR(inkWidth, extent.width - leftBearing - rightBearing, 1);
                    EXPECT_LE(inkWidth, extent.width + 1);
                }
    font& f = use(14, 400, true);
    // For several lines the extent is the width of the widest one, here the second, and the sum of
    // the cell heights.
    size2d two = dc.textExtent("PLAY\n" + sentence);
    EXPECT_EQ(two.width, dc.textExtent(sentence).width);
    EXPECT_EQ(two.height, 2 * f.cellHeight());
}

TEST_F(textDrawingTest, withoutAFontTheSystemFontIsUsed) {
    // A null font is allowed: drawing and measuring must then match Tahoma at 13 pixels, weight
    // 400, with crisp edges, down to the last pixel.
    dc.selectFont(nullptr);
    const rect r{5, 5, 235, 85};
    int32_t drawnHeight = dc.drawText(sentence, r, textLeft);
    size2d extent = dc.textExtent(sentence);
    // Copied before clear(), to be compared with the drawing in the named font.
    bitmap withoutFont = picture;
    EXPECT_FALSE(ink().empty());

    clear();
    dc.selectFont(createFont({"Tahoma", 13, 400, fontEdges::crisp}));
    EXPECT_EQ(dc.drawText(sentence, r, textLeft), drawnHeight);
    EXPECT_EQ(drawnHeight, 13);
    EXPECT_EQ(dc.textExtent(sentence).width, extent.width);
    EXPECT_EQ(picture, withoutFont);
}

TEST_F(textDrawingTest, samplePicture) {
    // For a person to look at: both qualities and weights at the heights the screens use.
    bitmap sample(720, 300, white);
    deviceContext sampleDc(sample);
    sampleDc.setBackgroundMode(backgroundMode::transparent);
    int32_t y = 4;
    for (int32_t height : {10, 14, 20, 28})
        for (const quality& q : qualities)
            for (int32_t weight : {400, 700}) {
                sampleDc.selectFont(createFont(
                    {"Tahoma", height, weight, q.antialiased ? fontEdges::smooth : fontEdges::crisp}));
                // Each sample starts where the one before ended. Sixteen lines, four at each
                // height, take 4 * (10 + 14 + 20 + 28) = 288 pixels if the cells are as high as
                // the fonts, which from y = 4 ends at 292 of 300.
                y += sampleDc.drawText("Velmo Sound Tool. " + sentence, {4, y, 716, 300}, textLeft);
            }
    EXPECT_LE(y, sample.height());
    // The name is fixed and the test leaves the file in place, so that it can be opened after the
    // run.
    std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "velmoTextSample.png";
    ASSERT_TRUE(savePng(sample, file.string()));
    EXPECT_TRUE(std::filesystem::exists(file));
    std::cout << "sample text: " << file.string() << "\n";
}

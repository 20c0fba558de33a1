// Fonts: the face files chosen, cell heights, weights, the two rendering qualities, Cyrillic,
// missing characters, shared font objects and the stand-in box font.

#include "platform/font.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// The stand-in of font.cpp for when no face loads at all.
std::shared_ptr<font> createBoxFont(const fontRequest& wanted);

namespace {

const std::string sentence = "Выполняется расчет звука";
const std::string menuTitle = "МЕНЮ";
// The tests that loop over these cover small and large cells alike, since rounding to whole pixels
// weighs most at the small end.
constexpr int32_t heights[] = {10, 12, 14, 16, 20, 25, 28, 32};

// The expected file depends on the machine, so the test looks for the Wine face itself instead of
// assuming it.
bool wineTahomaInstalled() {
    return std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf");
}
bool dejaVuInstalled() {
    return std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

std::string lowerFileName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// Looping over a U"" literal directly would also visit its terminating zero; going through
// std::u32string leaves that out.
std::vector<char32_t> characters(const std::u32string& text) {
    return {text.begin(), text.end()};
}

// Counts the pixels with any coverage, however faint: a value of 1 counts as much as 255. Rows
// follow each other without padding, width * height bytes in all. For an image without pixels the
// loop never touches coverage().
int32_t inkCount(const glyphImage& g) {
    int32_t count = 0;
    for (int32_t i = 0; i < g.width * g.height; ++i)
        count += g.coverage()[i] > 0;
    return count;
}

// Adds up the glyphs one by one, without laying out a line, so overlaps and spacing play no part.
int32_t inkCount(font& f, const std::u32string& text) {
    int32_t count = 0;
    for (char32_t c : text)
        count += inkCount(f.glyph(c));
    return count;
}

// The image and its pixels as values, to compare one glyph with another.
struct glyphCopy {
    int32_t left, top, width, height, advance;
    std::vector<uint8_t> coverage;
    bool operator==(const glyphCopy&) const = default;
};

// The pixels are copied into a vector, so the result stays valid whatever the font does with its
// own image. A glyph without pixels may have null coverage, and its copy then stays empty.
glyphCopy copyOf(const glyphImage& g) {
    glyphCopy c{g.left, g.top, g.width, g.height, g.advance, {}};
    if (g.coverage())
        c.coverage.assign(g.coverage(), g.coverage() + g.width * g.height);
    return c;
}

fontRequest tahoma(int32_t height, int32_t weight = 400, bool antialiased = true) {
    return {"Tahoma", height, weight, antialiased ? fontEdges::smooth : fontEdges::crisp};
}

struct quality {
    int32_t weight;
    bool antialiased;
};
// Regular and bold, each with smooth and crisp edges: the loops over this table cover every
// pairing of the two settings.
constexpr quality qualities[] = {{400, true}, {400, false}, {700, true}, {700, false}};

} // namespace

TEST(fontFileTest, tahomaFromWineFontsElseDejaVu) {
    struct fileCase {
        int32_t weight;
        const char* wineFile;
        const char* dejaVuFile;
    };
    for (const fileCase& c : {fileCase{400, "tahoma.ttf", "dejavusans.ttf"},
                              fileCase{700, "tahomabd.ttf", "dejavusans-bold.ttf"}}) {
        SCOPED_TRACE(c.weight);
        std::string path = fontFilePath("Tahoma", c.weight);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        // Where Wine's Tahoma is present it must win, even with DejaVu installed as well; DejaVu
        // is expected only in its absence.
        EXPECT_EQ(lowerFileName(path), wineTahomaInstalled() ? c.wineFile : c.dejaVuFile) << path;
    }
}

TEST(fontFileTest, unknownFamilyTakesDejaVuSans) {
    if (!dejaVuInstalled())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    EXPECT_EQ(lowerFileName(fontFilePath("No Such Family Velmo", 400)), "dejavusans.ttf");
    EXPECT_EQ(lowerFileName(fontFilePath("No Such Family Velmo", 700)), "dejavusans-bold.ttf");
    // The stand-in face really is used: Cyrillic works in it too.
    auto f = createFont({"No Such Family Velmo", 14, 400, fontEdges::smooth});
    EXPECT_EQ(f->cellHeight(), 14);
    EXPECT_GT(inkCount(*f, U"МЕНЮ"), 0);
}

TEST(fontMetricsTest, cellHeightIsThePixelHeightAndHoldsTheInk) {
    for (int32_t height : heights)
        for (const quality& q : qualities) {
            SCOPED_TRACE(testing::Message() << "height " << height << " weight " << q.weight
                                            << " antialiased " << q.antialiased);
            auto f = createFont(tahoma(height, q.weight, q.antialiased));
            // The em is a whole number of pixels, so the cell may miss the requested height by
            // one.
            EXPECT_NEAR(f->cellHeight(), height, 1);
            EXPECT_GT(f->ascent(), f->descent());
            // Descent is a positive distance below the baseline, which the depth check further
            // down relies on.
            EXPECT_GT(f->descent(), 0);
            // Accented capitals and descenders stay in the cell, give or take the whole-pixel em
            // and, antialiased, a partly covered row.
            int32_t slack = q.antialiased ? 2 : 1;
            for (char32_t c : characters(U"ЙÉÅgjpqyу")) {
                const glyphImage& g = f->glyph(c);
                // top counts rows from the baseline up to the image's upper edge, so height - top
                // is what hangs below. An image with top 8 and height 11 reaches 3 rows under the
                // baseline.
                EXPECT_LE(g.top, f->ascent() + slack) << uint32_t(c);
                EXPECT_LE(g.height - g.top, f->descent() + slack) << uint32_t(c);
            }
            // A capital takes a bit over half the cell: a wrongly scaled face shows here.
            const glyphImage& capital = f->glyph(U'H');
            // H stands on the baseline with nothing below it, so all of its rows lie above and top
            // equals height.
            EXPECT_EQ(capital.top, capital.height);
            // For a cell of 20 pixels the capital must be 10 to 16 pixels high.
            EXPECT_GE(capital.height, height * 0.5);
            EXPECT_LE(capital.height, height * 0.8);
        }
}

TEST(fontMetricsTest, boldIsWiderAndDarker) {
    for (int32_t height : heights)
        for (bool antialiased : {true, false}) {
            SCOPED_TRACE(testing::Message() << "height " << height << " antialiased " << antialiased);
            // The two fonts differ in weight alone, so a difference in width or ink can come from
            // nothing else.
            auto normal = createFont(tahoma(height, 400, antialiased));
            auto bold = createFont(tahoma(height, 700, antialiased));
            EXPECT_GT(bold->lineWidth(sentence), normal->lineWidth(sentence));
            EXPECT_GT(inkCount(*bold, U"Выполняется"), inkCount(*normal, U"Выполняется"));
        }
}

TEST(fontMetricsTest, familyWithoutBoldIsEmboldened) {
    // fonts-dejavu-extra's maths face has a regular weight only.
    const std::string family = "DejaVu Math TeX Gyre";
    // An unknown family resolves to some other face, so the file name tells whether this family is
    // really installed. Without it the test would compare the wrong fonts.
    std::string regularPath = fontFilePath(family, 400);
    if (regularPath.find("MathTeXGyre") == std::string::npos)
        GTEST_SKIP() << "no face of a family without bold (fonts-dejavu-extra)";
    // Both weights resolve to the same file, so the extra width and ink checked below must be
    // added by the font code when it renders weight 700.
    EXPECT_EQ(fontFilePath(family, 700), regularPath);
    for (bool antialiased : {true, false}) {
        SCOPED_TRACE(antialiased);
        fontEdges edges = antialiased ? fontEdges::smooth : fontEdges::crisp;
        auto normal = createFont({family, 16, 400, edges});
        auto bold = createFont({family, 16, 700, edges});
        EXPECT_GT(bold->lineWidth("Velmo sound"), normal->lineWidth("Velmo sound"));
        EXPECT_GT(inkCount(*bold, U"Velmo"), inkCount(*normal, U"Velmo"));
    }
}

TEST(fontRenderingTest, monochromeIsBlackAndWhiteAntialiasedHasGreys) {
    for (int32_t height : heights)
        for (const quality& q : qualities) {
            SCOPED_TRACE(testing::Message() << "height " << height << " weight " << q.weight
                                            << " antialiased " << q.antialiased);
            auto f = createFont(tahoma(height, q.weight, q.antialiased));
            // Collects each distinct coverage value once, over all the text. The set is sorted, so
            // its last element is the strongest coverage found.
            std::set<uint8_t> values;
            for (char32_t c : characters(U"Выполняется расчет звука Sound 0123")) {
                const glyphImage& g = f->glyph(c);
                values.insert(g.coverage(), g.coverage() + g.width * g.height);
            }
            // Without this check a crisp font that drew nothing would pass, as blank images have
            // no greys either.
            ASSERT_GT(*values.rbegin(), 0) << "no ink at all";
            bool greys =
                std::any_of(values.begin(), values.end(), [](uint8_t v) { return v != 0 && v != 255; });
            // The comparison works both ways: smooth edges must yield at least one value between 0
            // and 255, crisp edges none.
            EXPECT_EQ(greys, q.antialiased);
        }
}

TEST(fontRenderingTest, cyrillicHasGlyphsOfItsOwn) {
    for (const quality& q : qualities) {
        SCOPED_TRACE(testing::Message() << "weight " << q.weight << " antialiased " << q.antialiased);
        auto f = createFont(tahoma(14, q.weight, q.antialiased));
        // U+10FFFD is a private-use code point that faces normally leave empty, so its image
        // serves as the sample of a missing character.
        glyphCopy missing = copyOf(f->glyph(U'\U0010FFFD'));
        for (char32_t c : characters(U"ВыполняетсярасчетзвукаМЕНЮЁёЙй")) {
            SCOPED_TRACE(uint32_t(c));
            glyphCopy g = copyOf(f->glyph(c));
            EXPECT_GT(g.advance, 0);
            // A blank image could still have an advance and differ from the sample, so ink is
            // checked separately.
            EXPECT_GT(inkCount(f->glyph(c)), 0);
            EXPECT_NE(g, missing); // not the face's .notdef box
        }
    }
}

TEST(fontRenderingTest, missingCharactersShowTheNotdefGlyph) {
    auto f = createFont(tahoma(16));
    glyphCopy first = copyOf(f->glyph(U'\U0010FFFD'));
    glyphCopy second = copyOf(f->glyph(U'\U0002FFFD'));
    // Two unrelated characters that the face lacks must give identical images and metrics. The
    // comparison with A further down rules out a font that shows this one glyph for everything.
    EXPECT_EQ(first, second);
    EXPECT_GT(first.advance, 0);
    EXPECT_NE(copyOf(f->glyph(U'A')), first);
}

TEST(fontRenderingTest, aGlyphStaysWholeWhenTheFontsCacheStartsAgain) {
    auto f = createFont(tahoma(19));
    // The glyphImage is held by value, and it must keep its pixels alive once the cache has
    // dropped them. The deep copy in before, made in advance, is what it is measured against.
    const glyphImage held = f->glyph(U'Ж');
    const glyphCopy before = copyOf(held);
    ASSERT_GT(inkCount(held), 0);
    // More characters than the cache keeps: it is emptied on the way, and its images rendered again.
    for (char32_t c = 0x4E00; c < 0x4E00 + 5000; ++c)
        f->glyph(c);
    // The held image is checked first, then a fresh request for the same character, which must
    // come out identical after being rendered again.
    EXPECT_EQ(copyOf(held), before);
    EXPECT_EQ(copyOf(f->glyph(U'Ж')), before);
}

TEST(fontRenderingTest, lineWidthDecodesUtf8) {
    auto f = createFont(tahoma(14));
    // The expected width is the plain sum of the single advances, so lineWidth must add no kerning
    // between characters.
    auto advance = [&](char32_t c) { return f->glyph(c).advance; };
    struct widthCase {
        std::string text;
        std::u32string decoded;
    };
    // Widths go by decoded characters, not bytes: МЕНЮ is 8 bytes but 4 advances. In "\xFF\xD0"
    // the first byte can start no sequence and the second lacks its continuation, so each counts
    // as one U+FFFD.
    const widthCase cases[] = {
        {"", U""},
        {"Velmo", U"Velmo"},
        {menuTitle, U"МЕНЮ"},
        {"1 €", U"1 €"},
        {"\xF0\x9D\x84\x9E", U"\U0001D11E"}, // four bytes, a character Tahoma lacks
        {"\xFF\xD0", U"\uFFFD\uFFFD"},       // stray bytes, and a sequence cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},       // an overlong form
        {"a\nb\r", U"ab"},                   // line breaks take no room
    };
    for (const widthCase& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t expected = 0;
        for (char32_t ch : c.decoded)
            expected += advance(ch);
        EXPECT_EQ(f->lineWidth(c.text), expected);
    }
    EXPECT_EQ(advance(U'\n'), 0);
}

TEST(fontSharingTest, equalSpecsShareOneFont) {
    fontRequest wanted = tahoma(14, 700, true);
    auto first = createFont(wanted);
    // first is still held here, so equal pointers prove that the second request returned the
    // living object and not a new one.
    EXPECT_EQ(createFont(wanted), first);
    // The font reports the face that was asked for, even on a machine where another family's file
    // stands in for Tahoma.
    EXPECT_EQ(first->request().face, "Tahoma");
    EXPECT_EQ(first->request().pixelHeight, 14);
    EXPECT_EQ(first->request().weight, 700);
    EXPECT_EQ(first->request().edges, fontEdges::smooth);

    // Each entry differs from wanted in exactly one field: face, height, weight or edges. A
    // sharing key that left one of them out would return first for that entry. The face counts
    // even when both names lead to the same file.
    fontRequest others[] = {{"DejaVu Sans", 14, 700, fontEdges::smooth},
                            tahoma(15, 700, true),
                            tahoma(14, 400, true),
                            tahoma(14, 700, false)};
    for (const fontRequest& other : others) {
        SCOPED_TRACE(testing::Message() << other.face << " " << other.pixelHeight << " " << other.weight);
        EXPECT_NE(createFont(other), first);
    }
}

TEST(fontSharingTest, usableFromAnotherThread) {
    int32_t widthThere = 0;
    std::thread worker([&] { widthThere = createFont(tahoma(19, 400, false))->lineWidth(sentence); });
    // join must come before widthThere is read: it ends the worker's write and makes the value
    // visible to this thread.
    worker.join();
    EXPECT_GT(widthThere, 0);
    EXPECT_EQ(createFont(tahoma(19, 400, false))->lineWidth(sentence), widthThere);
}

TEST(boxFontTest, drawsHollowBoxesOfTheCellsSize) {
    for (int32_t height : heights) {
        SCOPED_TRACE(height);
        // The box font is created directly, because createFont would find a real face on a machine
        // with fonts installed.
        auto f = createBoxFont(tahoma(height, 400, false));
        EXPECT_EQ(f->cellHeight(), height);
        const glyphImage& box = f->glyph(U'Ж');
        // Only from 3 by 3 pixels on does a box have an inner pixel, without which the hollow part
        // below would go unchecked.
        ASSERT_GE(box.width, 3);
        ASSERT_GE(box.height, 3);
        EXPECT_EQ(box.top, box.height);
        EXPECT_LE(box.top, f->ascent());
        // The advance exceeds the width, so neighbouring boxes keep a gap and do not merge.
        EXPECT_GT(box.advance, box.width);
        for (int32_t y = 0; y < box.height; ++y)
            for (int32_t x = 0; x < box.width; ++x) {
                bool border = x == 0 || y == 0 || x == box.width - 1 || y == box.height - 1;
                // In a box 5 pixels wide, x 2 and y 1 lead to index 7, which lies inside and must
                // be 0, while index 5 is on the left edge and must be 255.
                EXPECT_EQ(box.coverage()[y * box.width + x], border ? 255 : 0) << x << "," << y;
            }
        // The number is kept apart from the box reference because more calls of glyph follow.
        int32_t advance = box.advance;
        EXPECT_EQ(f->glyph(U' ').width * f->glyph(U' ').height, 0);
        EXPECT_EQ(f->glyph(U'\n').advance, 0);
        // A, b, the space and Я take one advance each and the line break none, which makes 4. The
        // space has no pixels but takes a full advance, and Я counts once despite its two bytes.
        EXPECT_EQ(f->lineWidth("Ab Я\n"), 4 * advance);
    }
}

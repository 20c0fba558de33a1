// The browsers' lines on the screen: where the name, the second row and the play square are drawn
// on both screen sizes and in a drawn and a picture skin, and which part of a line a tap reaches.

#include "browserTestSupport.h"
#include "browsers/screenProjectOpen.h"
#include "ui/skin.h"

using namespace browserTesting;
using uiTesting::countOf;
using uiTesting::displaySize;
using uiTesting::largeDisplay;
using uiTesting::smallDisplay;

namespace {

struct layoutCase {
    displaySize size;
    uint32_t skinSetting;
    int32_t playLeft; // from the usable width's right end minus the row height
    int32_t playTop;
    int32_t playSide;
};
const layoutCase layouts[] = {
    {smallDisplay, 0, 1, 1, 34},
    {largeDisplay, 0, 3, 2, 68},
    {smallDisplay, 1, 1, 1, 34},
    {largeDisplay, 1, 3, 2, 68},
};

bool dark(colour c) {
    return (c & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80;
}

// Text in the second row's colour, RGB(96,96,128), or blended from it: bluer than it is red.
// Thin strokes of the small font seldom cover a pixel whole, so the exact colour is rare there.
bool infoTinted(colour c) {
    return blueOf(c) >= redOf(c) + 8 && redOf(c) == greenOf(c);
}

int32_t countWhere(const bitmap& b, const rect& area, bool (*test)(colour)) {
    int32_t n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += test(b.pixel(x, y));
    return n;
}
int32_t countDark(const bitmap& b, const rect& area) {
    return countWhere(b, area, dark);
}
int32_t countTinted(const bitmap& b, const rect& area) {
    return countWhere(b, area, infoTinted);
}

// How many pixels of the square at (x, y) show the play picture from its (1, 1), and how many
// that should do not.
struct pictureMatch {
    int32_t matching = 0;
    int32_t differing = 0;
};
pictureMatch comparePlayPicture(const bitmap& shown, const bitmap& play, int32_t x, int32_t y, int32_t side) {
    pictureMatch m;
    for (int32_t dy = 0; dy < side; ++dy)
        for (int32_t dx = 0; dx < side; ++dx) {
            colour expected = play.pixel(1 + dx, 1 + dy);
            if (expected == skinKeyColour)
                continue;
            (shown.pixel(x + dx, y + dy) == expected ? m.matching : m.differing)++;
        }
    return m;
}

class fileLineTest : public browserTest {
protected:
    std::unique_ptr<screenProjectOpen> browserOf(size_t count) {
        for (size_t i = 0; i < count; ++i)
            writeProject("Проект " + std::to_string(i) + ".vlm", 2, 3);
        auto browser = std::make_unique<screenProjectOpen>(ui, ui, folder.string());
        // The project lines alone, without "Другая папка..." above them.
        EXPECT_EQ(browser->lines.at(0)->text, "Другая папка...");
        browser->lines.erase(browser->lines.begin());
        return browser;
    }
};

TEST_F(fileLineTest, theNameTheSecondRowAndThePlaySquareLieWhereTheLineSays) {
    for (const layoutCase& c : layouts) {
        SCOPED_TRACE(std::to_string(c.size.width) + " skin " + std::to_string(c.skinSetting));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        useDisplay(c.size, c.skinSetting);
        auto browser = browserOf(2);
        const int32_t r = 2 * ui.metrics.lineHeight, u = c.size.width;
        ASSERT_EQ(browser->rowHeight, r);
        paint(*browser);
        ASSERT_EQ(browser->scrollBarWidth, 0);
        const bitmap& play = *browser->activeSkin->playBitmap;

        for (int32_t top : {0, r}) {
            SCOPED_TRACE(top);
            const rect nameRow{10, top + 1, u - r, top + r / 2};
            // Without the bar's bottom edge.
            const rect infoRow{10, top + r / 2, u - r, top + r - 2};
            EXPECT_GT(countDark(picture, nameRow), 20);
            EXPECT_EQ(countTinted(picture, nameRow), 0);
            EXPECT_GT(countTinted(picture, infoRow), 20);
            EXPECT_EQ(countDark(picture, infoRow), 0);
            if (c.size.width == largeDisplay.width) {
                EXPECT_GT(countOf(picture, infoRow, fileInfoColour), 20);
            }
            // Nothing of the texts left of their column or in the play square's column.
            EXPECT_EQ(countTinted(picture, {0, top, 10, top + r}), 0);
            EXPECT_EQ(countDark(picture, {2, top, 10, top + r - 2}), 0);
            EXPECT_EQ(countTinted(picture, {u - r, top, u, top + r}), 0);

            pictureMatch square =
                comparePlayPicture(picture, play, u - r + c.playLeft, top + c.playTop, c.playSide);
            EXPECT_EQ(square.differing, 0);
            EXPECT_GT(square.matching, c.playSide * c.playSide / 4);
            // One pixel further the picture no longer fits: the square sits exactly there.
            EXPECT_GT(comparePlayPicture(picture, play, u - r + c.playLeft - 1, top + c.playTop, c.playSide)
                          .differing,
                      0);
        }
    }
}

TEST_F(fileLineTest, aScrollBarMovesThePlaySquareWithTheUsableWidth) {
    for (const layoutCase& c : {layouts[0], layouts[1]}) {
        SCOPED_TRACE(c.size.width);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        useDisplay(c.size, c.skinSetting);
        auto browser = browserOf(12);
        paint(*browser);
        ASSERT_EQ(browser->scrollBarWidth, ui.metrics.lineHeight);
        const int32_t r = browser->rowHeight, u = browser->usableWidth();
        ASSERT_EQ(u, c.size.width - ui.metrics.lineHeight + 1);
        pictureMatch square = comparePlayPicture(picture, *browser->activeSkin->playBitmap,
                                                 u - r + c.playLeft, c.playTop, c.playSide);
        EXPECT_EQ(square.differing, 0);
        EXPECT_GT(square.matching, 0);

        browser->tap(static_cast<uint16_t>(u - r + 1), static_cast<uint16_t>(r / 2));
        EXPECT_EQ(ui.playedProjects.size(), 1u);
        EXPECT_EQ(ui.opened.size(), 0u);
        ui.playedProjects.clear();
    }
}

TEST_F(fileLineTest, thePlaySquareBeginsRightOfTheUsableWidthLessTheRowHeight) {
    struct tapCase {
        displaySize size;
        int32_t x;
        bool plays;
    };
    const tapCase cases[] = {
        {smallDisplay, 240 - 36, false}, {smallDisplay, 240 - 36 + 1, true},
        {smallDisplay, 239, true},       {smallDisplay, 0, false},
        {largeDisplay, 480 - 72, false}, {largeDisplay, 480 - 72 + 1, true},
    };
    writeProject("tune.vlm", 1, 1);
    for (const tapCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + " at " + std::to_string(c.x));
        useDisplay(c.size);
        auto browser = std::make_unique<screenProjectOpen>(ui, ui, folder.string());
        ui.opened.clear();
        ui.playedProjects.clear();
        tapLine(*browser, 1, c.x); // below "Другая папка..."
        EXPECT_EQ(ui.playedProjects.size(), c.plays ? 1u : 0u);
        EXPECT_EQ(ui.opened.size(), c.plays ? 0u : 1u);
    }
}

TEST_F(fileLineTest, aTapBelowTheLastLineReachesNoLine) {
    writeProject("tune.vlm", 1, 1);
    auto browser = std::make_unique<screenProjectOpen>(ui, ui, folder.string());
    tapLine(*browser, 3, textX());
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(ui.playedProjects.empty());
}

} // namespace

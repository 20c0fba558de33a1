// The pop-up menu and the progress window: which pop-up a screen has open, where they sit and move
// to, which taps choose an item, what they draw.

#include "platform/window.h"
#include "ui/activeWindow.h"
#include "uiTestSupport.h"

#include <optional>

using namespace uiTesting;

namespace {

// Seven entries make the menu 7 x 18 = 126 high on the small display and 7 x 36 = 252 on the large
// one, the heights behind the expected positions below. The first text is the widest in the menu's
// font.
const menu sevenItems = menuOf({"Синусоида", "Меандр", "Пила /", "Пила \\", "Пила /\\", "Степень", "Линия"});

// Keeps the commands in the order they come, so comparing the whole vector also catches a command
// sent twice or sent when none was due. Menus hold a plain pointer to the owner, so each test
// declares it before the menu and it is destroyed after it.
struct recordingOwner : menuOwner {
    void menuCommandChosen(int command) override { chosen.push_back(command); }
    std::vector<int> chosen; // commands
};

class popupTest : public uiTest {
protected:
    // A list screen of count lines painted at the size, so pop-ups know the screen.
    void showList(const displaySize& size, uint32_t skinSetting, size_t count) {
        // The display is chosen before the list is made, and the list is painted last, once its
        // lines are in. Tests that loop over sizes call this again for each pass, so their pop-ups
        // live inside the loop body and none outlasts the list it was built on.
        useDisplay(size.screenWidth, skinSetting);
        auto& screen = makeList();
        for (size_t i = 0; i < count; ++i)
            screen.add("Строка " + std::to_string(i));
        paintList(size);
    }

    // Paints the pop-up alone over an untouched picture of the screen's size.
    bitmap paintAlone(activeWindow& popup, colour textColour = black) {
        // Starting from one known colour lets a test find stray drawing by counting the pixels
        // that are no longer untouched.
        bitmap b(list->width, list->height, untouched);
        deviceContext dc(b);
        prepareLikeWindow(dc);
        // Black is also the colour of the plain frame, so tests that count text pixels pass
        // penColour to tell the text from the border.
        dc.setTextColour(textColour);
        // Painting does more than draw: a menu measures its width here and moves itself onto the
        // screen. Tests therefore paint before they read its final place or tap it.
        popup.paint(dc);
        return b;
    }
};

// Covers who owns a pop-up: building one leaves the screen unaware of it, while opening hands it
// to the screen, which deletes it on closing or replacement. The counters given to openWatched
// show when each deletion happens.
TEST_F(popupTest, aPopUpIsOpenFromItsOpeningUntilItIsClosedOrReplaced) {
    showList(smallDisplay, 0, 3);
    testListScreen& screen = *list;
    recordingOwner owner;
    EXPECT_EQ(screen.currentPopup(), nullptr);
    {
        menuWindow menu(screen, menuOf({"Один", "Два"}), 10, 10, &owner);
        EXPECT_EQ(&menu.on, &screen);
        EXPECT_EQ(screen.currentPopup(), nullptr) << "built, not yet opened";
    }
    int menuDeleted = 0, progressDeleted = 0;
    auto& menu = openWatched<menuWindow>(screen, menuDeleted, menuOf({"Один", "Два"}), 10, 10, &owner);
    EXPECT_EQ(screen.currentPopup(), &menu);
    // This deletes the menu, so the reference taken above dangles from here on and just the
    // counter is checked.
    screen.closePopup();
    EXPECT_EQ(screen.currentPopup(), nullptr);
    EXPECT_EQ(menuDeleted, 1);
    auto& progress = openWatched<progressWindow>(screen, progressDeleted);
    EXPECT_EQ(&progress.on, &screen);
    EXPECT_EQ(screen.currentPopup(), &progress);
    screen.closePopup();
    EXPECT_EQ(screen.currentPopup(), nullptr);
    EXPECT_EQ(progressDeleted, 1);
    // With none open, closing and tapping do nothing.
    screen.closePopup();
    // Reached with no pop-up open, so tapPopup has to cope with a null current pop-up.
    screen.tapPopup(10, 10);
    EXPECT_EQ(screen.currentPopup(), nullptr);

    // A second pop-up replaces the first, which goes at once; closing removes the second.
    int firstDeleted = 0, secondDeleted = 0;
    // The returned reference is dropped on purpose, as the next opening deletes this menu.
    openWatched<menuWindow>(screen, firstDeleted, menuOf({"Один"}), 0, 0, &owner);
    auto& second = openWatched<menuWindow>(screen, secondDeleted, menuOf({"Два"}), 0, 0, &owner);
    EXPECT_EQ(screen.currentPopup(), &second);
    EXPECT_EQ(firstDeleted, 1);
    EXPECT_EQ(secondDeleted, 0);
    screen.closePopup();
    EXPECT_EQ(screen.currentPopup(), nullptr);
    EXPECT_EQ(secondDeleted, 1);
    // Still 1 after the second menu has gone too, so the first was not deleted twice.
    EXPECT_EQ(firstDeleted, 1);
}

// Empty texts and separators count as full rows. The height follows from the count alone and is
// known at construction, while the width has to wait for a device context to measure with.
TEST_F(popupTest, menuHasOneItemPerEntryEachALineHigh) {
    struct itemsCase {
        menu items;
        int32_t count;
    };
    const itemsCase cases[] = {
        {menuOf({"Один"}), 1},
        {menuOf({""}), 1},
        {menuOf({"Один", "Два"}), 2},
        {menuOf({"Один", ""}), 2},
        {menuOf({"Один", "", "Два"}), 3},
        {sevenItems, 7},
        {menu{{menuItem::entry("Один", 1), menuItem::separator(), menuItem::entry("Два", 2)}}, 3},
    };
    recordingOwner owner;
    for (const auto& size : {smallDisplay, largeDisplay}) {
        useDisplay(size.screenWidth, 0);
        auto& screen = makeList();
        for (const auto& c : cases) {
            menuWindow menu(screen, c.items, 3, 4, &owner);
            EXPECT_EQ(menu.itemCount, c.count) << c.items.items.front().text;
            EXPECT_EQ(menu.height, c.count * ui.metrics.lineHeight) << c.items.items.front().text;
            EXPECT_EQ(menu.width, 0) << "measured when painted";
            EXPECT_EQ(menu.x, 3);
            EXPECT_EQ(menu.y, 4);
        }
    }
    // A literal number backs up the loop, which takes its expectation from the same metrics as the
    // menu: 7 items x 18 = 126.
    useDisplay(240, 0);
    EXPECT_EQ(menuWindow(makeList(), sevenItems, 0, 0, &owner).height, 126);
}

TEST_F(popupTest, menuIsAsWideAsItsWidestItemPlusSevenInItsBoldFont) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        showList(size, 0, 3);
        recordingOwner owner;
        menuWindow menu(*list, sevenItems, 0, 0, &owner);
        ASSERT_NE(menu.menuFont, nullptr);
        EXPECT_EQ(menu.menuFont->request().face, "Tahoma");
        EXPECT_EQ(menu.menuFont->request().pixelHeight, ui.metrics.scaled(14, 28));
        EXPECT_EQ(menu.menuFont->request().weight, 700);
        EXPECT_EQ(menu.menuFont->request().edges, fontEdges::smooth);

        // The expected width is measured separately with a font built from the same request.
        // Nothing is drawn, so a tiny bitmap is enough to carry the context.
        bitmap scratch(10, 10);
        deviceContext measure(scratch);
        measure.selectFont(createFont({"Tahoma", ui.metrics.scaled(14, 28), 700, fontEdges::smooth}));
        int32_t widest = 0;
        for (const char* item : {"Синусоида", "Меандр", "Пила /", "Пила \\", "Пила /\\", "Степень", "Линия"})
            widest = std::max(widest, measure.textExtent(item).width);
        // If text measured as zero, the sum below could agree without proving anything.
        ASSERT_GT(widest, 0);
        // The width is 0 until this paint.
        paintAlone(menu);
        EXPECT_EQ(menu.width, widest + 7) << size.screenWidth;
        // Names the widest item outright. It is the first of the seven, so a menu sized by its
        // last item would fail here.
        EXPECT_EQ(menu.width, measure.textExtent("Синусоида").width + 7);
    }
}

// Each axis is corrected separately. Too low a menu gets y = screen height - menu height, as in
// 268 - 126 = 142 or 536 - 252 = 284; too far right, its right edge lands on the usable width. A
// menu that fits keeps the place it was given.
TEST_F(popupTest, menuMovesUpAndLeftToStayOnTheScreen) {
    struct placeCase {
        displaySize size;
        size_t lines; // 30 lines bring a scroll bar, which narrows the usable width
        int32_t x, y;
        bool movesLeft;
        int32_t expectedY;
    };
    const placeCase cases[] = {
        {smallDisplay, 3, 20, 228, false, 142},  // 40 above the bottom: bottom meets 268
        {smallDisplay, 3, 20, 142, false, 142},  // just fits
        {smallDisplay, 3, 20, 10, false, 10},    // fits
        {smallDisplay, 3, 230, 10, true, 10},    // meets the width 240
        {smallDisplay, 30, 230, 10, true, 10},   // meets the usable width 223
        {smallDisplay, 30, 210, 250, true, 142}, // both
        {largeDisplay, 3, 40, 500, false, 284},  // 7 x 36 high
        {largeDisplay, 30, 470, 20, true, 20},   // usable 445
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " lines " << c.lines
                                        << " at " << c.x << "," << c.y);
        showList(c.size, 0, c.lines);
        recordingOwner owner;
        menuWindow menu(*list, sevenItems, c.x, c.y, &owner);
        // The horizontal move can't happen before this, because the width it depends on is
        // measured during painting.
        bitmap b = paintAlone(menu);
        const int32_t usable = list->usableWidth();
        // The scroll bar takes one line height less a pixel: 240 - 18 + 1 = 223 and 480 - 36 + 1 =
        // 445. The test on 20 just tells the 30-line cases from the 3-line ones.
        EXPECT_EQ(usable, c.lines > 20 ? c.size.width - ui.metrics.lineHeight + 1 : c.size.width);
        if (c.movesLeft) {
            EXPECT_EQ(menu.x + menu.width, usable);
        } else {
            EXPECT_EQ(menu.x, c.x);
        }
        EXPECT_EQ(menu.y, c.expectedY);
        EXPECT_LE(menu.y + menu.height, c.size.height);
        // The box is drawn where the menu moved to, and nothing outside it.
        EXPECT_EQ(b.pixel(menu.x, menu.y), black);
        // Rectangles are left, top, right, bottom with the right and bottom excluded, so these two
        // strips cover everything above the menu and everything from its right edge on.
        EXPECT_EQ(countNot(b, {0, 0, b.width(), menu.y}, untouched), 0);
        EXPECT_EQ(countNot(b, {menu.x + menu.width, 0, b.width(), b.height()}, untouched), 0);

        // The moved place is what taps are tested against.
        EXPECT_TRUE(menu.tap(menu.x, menu.y + menu.height - 1));
        // The tap hit the menu's bottom pixel row. On the small display that is offset 125, and
        // 125 / 18 gives row 6, the last item.
        EXPECT_EQ(owner.chosen, std::vector<int>{itemCommand(6)});
    }
}

// The row is the offset from the menu's top divided by the line height: with 18-pixel lines,
// offset 17 is item 0 and offset 18 is item 1.
TEST_F(popupTest, tapsChooseInsideTheBoxAndItsRightBorderColumn) {
    showList(smallDisplay, 0, 3);
    recordingOwner owner;
    menuWindow menu(*list, sevenItems, 30, 40, &owner);
    paintAlone(menu);
    const int32_t x = menu.x, y = menu.y, w = menu.width, l = ui.metrics.lineHeight;
    // A width above 7 shows that the text was measured, so the taps at x + 5 and x + w / 2 really
    // fall inside the box.
    ASSERT_GT(w, 7);
    struct tapCase {
        int32_t x, y;
        // No value means that tap must return false and also send no command.
        std::optional<uint32_t> chosen;
    };
    const tapCase cases[] = {
        {x, y, 0},
        {x + w / 2, y + l - 1, 0},
        {x + w / 2, y + l, 1},
        {x + w, y + 2 * l, 2}, // the right border column counts as inside
        {x + w + 1, y + 2 * l, std::nullopt},
        {x - 1, y, std::nullopt},
        {x + 5, y - 1, std::nullopt},
        {x + 5, y + 7 * l - 1, 6},
        {x + 5, y + 7 * l, std::nullopt}, // below the last item
        {x + 5, y + 20 * l, std::nullopt},
    };
    for (const auto& c : cases) {
        // The owner is shared by all the cases, so an earlier choice must not be left in it.
        owner.chosen.clear();
        EXPECT_EQ(menu.tap(c.x, c.y), c.chosen.has_value()) << c.x << "," << c.y;
        // The braces make a vector holding one command; parentheses would make one with that many
        // zeros.
        const std::vector<int> expected =
            c.chosen ? std::vector<int>{itemCommand(*c.chosen)} : std::vector<int>{};
        EXPECT_EQ(owner.chosen, expected) << c.x << "," << c.y;
    }
}

TEST_F(popupTest, theItemUnderThePointerIsLitAndOnlyIt) {
    showList(largeDisplay, 0, 3);
    recordingOwner owner;
    menuWindow menu(*list, sevenItems, 30, 40, &owner);
    // Gives the menu its width before the pointer positions are worked out from it.
    paintAlone(menu);
    const int32_t l = ui.metrics.lineHeight, inside = menu.x + menu.width / 2;
    // Repaints on each call, so it reports the state left by the latest hover. One pixel per row
    // is sampled, halfway down and three in from the left.
    auto litRows = [&] {
        const bitmap b = paintAlone(menu);
        std::vector<int32_t> rows;
        for (int32_t item = 0; item < menu.itemCount; ++item)
            if (b.pixel(menu.x + 3, menu.y + item * l + l / 2) == menuHoverColour)
                rows.push_back(item);
        return rows;
    };
    EXPECT_TRUE(litRows().empty()) << "nothing lit before the pointer comes";
    // The result of hover says whether the lit item changed and so whether a repaint is due. With
    // 36-pixel lines the offsets 75 and 81 both fall in row 2, so the second call reports no
    // change; leaving the menu puts the light out and is a change again.
    EXPECT_TRUE(menu.hover(inside, menu.y + 2 * l + 3));
    EXPECT_EQ(litRows(), std::vector<int32_t>{2});
    EXPECT_FALSE(menu.hover(inside + 5, menu.y + 2 * l + 9)) << "the same item: nothing to repaint";
    EXPECT_TRUE(menu.hover(inside, menu.y - 5));
    EXPECT_TRUE(litRows().empty()) << "outside the menu";
    EXPECT_TRUE(owner.chosen.empty()) << "hovering chooses nothing";
}

TEST_F(popupTest, anItemWithAnEmptyTextCanBeChosen) {
    showList(smallDisplay, 0, 3);
    recordingOwner owner;
    menuWindow menu(*list, menuOf({"Один", "", "Три"}), 30, 40, &owner);
    bitmap b = paintAlone(menu, penColour);
    ASSERT_EQ(menu.itemCount, 3);
    const int32_t l = ui.metrics.lineHeight;
    // The inside of row i, clear of the frame: three pixels in at each side and starting one below
    // the row's top, so border pixels don't disturb the counts.
    auto band = [&](int32_t i) {
        return rect{menu.x + 3, menu.y + 1 + i * l, menu.x + menu.width - 3, menu.y + (i + 1) * l};
    };
    EXPECT_GT(countOf(b, band(0), penColour), 0);
    EXPECT_EQ(countNot(b, band(1), white), 0) << "nothing drawn for the empty item";
    EXPECT_GT(countOf(b, band(2), penColour), 0);
    // The empty row still has its own command, and the item after it keeps its index.
    EXPECT_TRUE(menu.tap(menu.x + 10, menu.y + l + 3));
    EXPECT_EQ(owner.chosen, std::vector<int>{itemCommand(1)});
}

// A true result means the tap belongs to the menu, even when no command follows. The commands 7
// and 9 differ from the row numbers, so getting 9 from the third row proves the command comes from
// the entry and that the separator fills a whole row.
TEST_F(popupTest, aSeparatorTakesTheTapAndSendsNothing) {
    showList(smallDisplay, 0, 3);
    recordingOwner owner;
    // Not called menu, because that name would hide the type menu used in its own initializer.
    menuWindow popup(*list,
                     menu{{menuItem::entry("Один", 7), menuItem::separator(), menuItem::entry("Три", 9)}}, 30,
                     40, &owner);
    paintAlone(popup);
    const int32_t l = ui.metrics.lineHeight;
    EXPECT_TRUE(popup.tap(popup.x + 10, popup.y + l + 3));
    EXPECT_TRUE(owner.chosen.empty());
    EXPECT_TRUE(popup.tap(popup.x + 10, popup.y + 2 * l + 3));
    EXPECT_EQ(owner.chosen, std::vector<int>{9});
}

TEST_F(popupTest, itemsWithAKeyShowItAtTheRightOfAWiderMenu) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        SCOPED_TRACE(size.screenWidth);
        showList(size, 0, 3);
        recordingOwner owner;
        const menu plain = menuOf({"Один", "Два"});
        // The two menus differ just in this one key, so the difference in their widths is the
        // space taken by the key column.
        menu keyed = plain;
        keyed.items[1].shortcut = keyDelete;
        menuWindow without(*list, plain, 30, 40, &owner), with(*list, keyed, 30, 40, &owner);
        paintAlone(without, penColour);
        const bitmap b = paintAlone(with, penColour);

        bitmap scratch(10, 10);
        deviceContext measure(scratch);
        measure.selectFont(with.menuFont);
        const int32_t keyWidth = measure.textExtent(shortcutText(keyDelete)).width;
        ASSERT_GT(keyWidth, 0);
        // The key column is a gap of 16 or 32 pixels plus the key's text, added to the width the
        // menu has without keys.
        EXPECT_EQ(with.width, without.width + ui.metrics.scaled(16, 32) + keyWidth);

        // The key's text ends at the right of the item's band; the item without one stays at the left.
        const int32_t l = ui.metrics.lineHeight, right = with.x + with.width - 3;
        auto band = [&](int32_t i) {
            return rect{with.x + 3, with.y + 1 + i * l, right, with.y + (i + 1) * l};
        };
        // Scans column by column from the right edge. A row without ink gives -1, which lies left
        // of the band and fails the right-alignment check below.
        auto rightmostInk = [&](const rect& r) {
            for (int32_t x = r.right - 1; x >= r.left; --x)
                if (countOf(b, {x, r.top, x + 1, r.bottom}, penColour) > 0)
                    return x;
            return -1;
        };
        // A few pixels of tolerance, since a glyph's ink may end short of its measured width.
        EXPECT_GE(rightmostInk(band(1)), right - ui.metrics.scaled(3, 6)) << "right-aligned";
        EXPECT_LT(rightmostInk(band(0)), right - keyWidth - ui.metrics.scaled(16, 32))
            << "no key, nothing there";
        // With W the width without keys and K the key's width, the small display's strip runs from
        // with.x + W + 3 to with.x + W + 13. It starts past the item's text and stops where the
        // key's text begins.
        EXPECT_EQ(countOf(b, {with.x + 3 + without.width, band(1).top, right - keyWidth, band(1).bottom},
                          penColour),
                  0)
            << "the gap between the text and the key";
    }
}

TEST_F(popupTest, menuBackgroundDependsOnTheSkinSetting) {
    // Only setting 0 draws the white box; any other (a corrupt one too) draws the skin's frame.
    for (uint32_t setting : {0u, 1u, 7u}) {
        SCOPED_TRACE(testing::Message() << "setting " << setting);
        showList(smallDisplay, setting, 3);
        // The tile is given to the list just made, and after it was painted, so it shows in the
        // pop-up. Setting 7 gets no tile and is expected to fall back to a black-cornered light
        // grey box.
        if (setting == 1)
            list->activeSkin->tileBitmap = makeTile(18, 18, black);
        recordingOwner owner;
        menuWindow menu(*list, menuOf({"Один", "Два"}), 30, 40, &owner);
        bitmap b = paintAlone(menu, penColour);
        const rect box = rect::at(menu.x, menu.y, menu.width, menu.height);
        // A pixel right of the text near the bottom-right corner, and the top-left one.
        const colour inside = setting == 0 ? white : setting == 1 ? tileColour(15, 15) : lightGrey;
        const colour corner = setting == 1 ? tileColour(0, 0) : black;
        EXPECT_EQ(b.pixel(box.right - 3, box.bottom - 3), inside);
        EXPECT_EQ(b.pixel(box.left, box.top), corner);
        // If the whole picture and the box hold the same number of changed pixels, none changed
        // outside. The next check adds that the box is filled without holes.
        EXPECT_EQ(countNot(b, b.bounds(), untouched), countNot(b, box, untouched)) << "outside the box";
        EXPECT_EQ(countOf(b, box, untouched), 0);
        // Items in the context's text colour, one line height apart, inside the text rectangle.
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t l = ui.metrics.lineHeight;
            const rect band{box.left + 3, box.top + 1 + i * l, box.right - 3, box.top + (i + 1) * l};
            EXPECT_GT(countOf(b, band, penColour), 0) << "item " << i;
        }
        // The three columns at the left belong to the frame, and text must not run into them.
        EXPECT_EQ(countOf(b, {box.left, box.top, box.left + 3, box.bottom}, penColour), 0);
    }
}

// Half the space left over, rounded down: (240 - 195) / 2 = 22 across, (268 - 69) / 2 = 99 down,
// and 14 across when the scroll bar leaves 223. Unlike a menu, the window has its place and size
// from construction, so nothing is painted here.
TEST_F(popupTest, progressWindowIsCentredOnTheUsableWidthAndTheHeight) {
    struct progressCase {
        displaySize size;
        size_t lines;
        int32_t x, y, width, height;
    };
    const progressCase cases[] = {
        {smallDisplay, 3, 22, 99, 195, 69},
        {smallDisplay, 30, 14, 99, 195, 69}, // usable width 223
        {largeDisplay, 3, 45, 199, 390, 137},
        {largeDisplay, 30, 27, 199, 390, 137}, // usable width 445
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " lines " << c.lines);
        showList(c.size, 0, c.lines);
        progressWindow progress(*list);
        EXPECT_EQ(progress.x, c.x);
        EXPECT_EQ(progress.y, c.y);
        EXPECT_EQ(progress.width, c.width);
        EXPECT_EQ(progress.height, c.height);
        ASSERT_NE(progress.progressFont, nullptr);
        EXPECT_EQ(progress.progressFont->request().pixelHeight, ui.metrics.scaled(10, 20));
        EXPECT_EQ(progress.progressFont->request().weight, 400);
    }
}

// Points outside the window, off the screen and below zero all count as taken, where a menu would
// refuse them.
TEST_F(popupTest, progressWindowTakesEveryTap) {
    showList(smallDisplay, 0, 3);
    progressWindow progress(*list);
    const point taps[] = {{0, 0}, {22, 99}, {100, 130}, {239, 267}, {5000, 5000}, {-3, -3}};
    for (auto p : taps)
        EXPECT_TRUE(progress.tap(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(popupTest, progressTextIsStoredAndDrawnInsideTheInsetFrame) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        SCOPED_TRACE(testing::Message() << "width " << size.width);
        showList(size, 0, 3);
        progressWindow progress(*list);
        // No text at all is a separate state from an empty one, and painting has to handle it.
        EXPECT_FALSE(progress.text.has_value());
        const rect box = rect::at(progress.x, progress.y, progress.width, progress.height);
        // The frame takes two pixels on each side; inside it the background is plain light grey,
        // so any other colour there is text.
        const rect inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};

        // Without a text only the frame.
        bitmap empty = paintAlone(progress);
        EXPECT_EQ(empty.pixel(box.left, box.top), black);
        EXPECT_EQ(countNot(empty, inner, lightGrey), 0);

        progress.setText("Первый");
        EXPECT_EQ(progress.text, "Первый");
        progress.setText("Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор");
        EXPECT_EQ(progress.text, "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор");

        bitmap b = paintAlone(progress);
        const int32_t top = box.top + ui.metrics.scaled(12, 24), left = box.left + ui.metrics.scaled(10, 20);
        EXPECT_EQ(countNot(b, {inner.left, inner.top, inner.right, top}, lightGrey), 0) << "above the text";
        EXPECT_EQ(countNot(b, {inner.left, inner.top, left, inner.bottom}, lightGrey), 0) << "left of it";
        EXPECT_GT(countNot(b, {left, top, inner.right, inner.bottom}, lightGrey), 0);
        // Three lines: the third starts two cells below the first.
        const int32_t cell = progress.progressFont->cellHeight();
        // Ink in the third cell shows that the line breaks in the text were followed.
        EXPECT_GT(countNot(b, {left, top + 2 * cell, inner.right, top + 3 * cell}, lightGrey), 0);
        EXPECT_EQ(countNot(b, {0, 0, b.width(), box.top}, untouched), 0);
    }
}

// Passes the window's paints and taps to the screen shown, as the main window does.
struct forwardingEvents : windowEvents {
    // The window is created before there is a screen to show, so a paint may arrive while shown is
    // null.
    void paint(deviceContext& dc, int32_t width, int32_t height) override {
        if (shown)
            shown->paint(dc, width, height);
    }
    void stylusDown(int32_t x, int32_t y) override {
        if (shown)
            shown->tap(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
    // Not owned. It points into the fixture's list and is cleared in TearDown.
    screen* shown = nullptr;
};

// The list on a headless window of the small screen, which the context repaints.
class popupOnWindowTest : public popupTest {
protected:
    void SetUp() override {
        popupTest::SetUp();
        // The window gets the events object now, while its screen is filled in further down, after
        // the list exists.
        win = window::createHeadless({240, 320, 1, "Velmo Sound Tool"}, events);
        // Casting to a reference throws if the window is of another type, instead of leaving a
        // null pointer for later. The window stays owned by win.
        headless = &dynamic_cast<headlessWindow&>(*win);
        ASSERT_EQ(win->clientWidth(), smallDisplay.width);
        ASSERT_EQ(win->clientHeight(), smallDisplay.height);
        ui.shownOn = win.get();
        showList(smallDisplay, 0, 3);
        events.shown = list.get();
        // Puts the list on the window before the test body starts, so later pictures and paint
        // counts have a settled state to compare with.
        ui.repaint();
        ui.pumpMessages();
    }
    // Cuts the links to the window and the list before the fixture's members are destroyed.
    void TearDown() override {
        ui.shownOn = nullptr;
        events.shown = nullptr;
    }

    // Declared before win, so it is destroyed after the window that reports to it.
    forwardingEvents events;
    std::unique_ptr<window> win;
    headlessWindow* headless = nullptr;
};

TEST_F(popupOnWindowTest, setTextShowsTheTextAtOnceAndATapMeanwhileClosesTheWindow) {
    // Rendering holds only a plain pointer; the screen deletes the window on the next tap.
    int deleted = 0;
    progressWindow* progress = &openWatched<progressWindow>(*list, deleted);
    const int before = headless->paintCount();
    // There is no pumpMessages call here, so the paint has to come from setText itself.
    progress->setText("Выполняется расчет звука...");
    EXPECT_GT(headless->paintCount(), before) << "painted before setText returned";
    const bitmap& shown = headless->screenPicture();
    // The picture covers the whole window, so client positions are shifted down by the client
    // area's top.
    const int32_t top = win->clientTop();
    EXPECT_EQ(shown.pixel(22, top + 99), black); // the frame's corner at (22, 99)
    // The text area in client terms: left 22 + 10 = 32, top 99 + 12 = 111, right 217 - 10 = 207,
    // and the bottom two pixels above the window's end at 168.
    EXPECT_GT(countNot(shown, {32, top + 111, 207, top + 99 + 67}, lightGrey), 0) << "the text";
    EXPECT_EQ(list->currentPopup(), progress);

    // This just queues the tap; it is handled when messages are next dispatched.
    headless->injectStylusDown(100, 130);
    // The window is deleted while its own setText is still running. After this line progress
    // dangles, so the checks read the list and the counter instead.
    progress->setText("Эффект: Генератор"); // dispatches the tap, which closes the window
    EXPECT_EQ(list->currentPopup(), nullptr);
    EXPECT_EQ(deleted, 1);
    // The pop-up used up the tap, and the list below must not have received it as well.
    EXPECT_TRUE(tapsIn(list->log).empty());
}

TEST_F(popupOnWindowTest, aTapThatClosesAMenuRepaintsTheWindowWithoutIt) {
    // A copy and not a reference, because the window's picture changes with later paints.
    const bitmap listAlone = headless->screenPicture();
    recordingOwner owner;
    int deleted = 0;
    openWatched<menuWindow>(*list, deleted, menuOf({"Один", "Два"}), 40, 30, &owner);
    ui.repaint();
    ui.pumpMessages();
    // Without this the final comparison would also hold for a menu that was never drawn.
    ASSERT_NE(headless->screenPicture(), listAlone) << "the menu is shown";

    const int before = headless->paintCount();
    // The menu starts at y = 30 and is 2 x 18 = 36 high, so it ends at 66, well above this tap.
    headless->injectStylusDown(200, 200); // outside the menu
    // Messages are pumped without asking for a repaint, so closing the menu has to request one
    // itself.
    ui.pumpMessages();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(owner.chosen.empty());
    EXPECT_GT(headless->paintCount(), before);
    EXPECT_EQ(headless->screenPicture(), listAlone);
    EXPECT_TRUE(tapsIn(list->log).empty());
}

} // namespace

// The line list screen: which lines show and where, the scroll bar and its taps, collapsed groups,
// taps reaching lines, pop-ups and edits, painting during a rendering; and PNG snapshots of the
// screen in every skin and size for a person to look at.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ui/activeWindow.h"
#include "uiTestSupport.h"

#include <functional>
#include <iostream>
#include <optional>

using namespace uiTesting;

namespace {

// Pixels of area that are not the background brush's stripes (laid from the picture's origin).
int32_t countNotBackground(const bitmap& b, const rect& area) {
    auto stripes = loadResourceBitmap(137);
    int32_t n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += b.pixel(x, y) != stripes->pixel(x % stripes->width(), y % stripes->height());
    return n;
}

std::vector<drawnLine> drawnFrom(const std::vector<size_t>& indexes, int32_t rowHeight) {
    std::vector<drawnLine> out;
    for (size_t i = 0; i < indexes.size(); ++i)
        out.push_back({indexes[i], int32_t(i) * rowHeight});
    return out;
}

// 40 lines: 0 plain, 1 a collapsed head hiding 2 to 9, 10 an expanded head, 11 to 39 plain.
const std::string groupedMarks = " +        -" + std::string(29, ' ');

class listScreenTest : public uiTest {
protected:
    testListScreen& build(const displaySize& size, const std::string& marks, uint32_t skinSetting = 0) {
        useDisplay(size.screenWidth, skinSetting);
        auto& screen = makeList();
        screen.addMarked(marks);
        return screen;
    }
    testListScreen& build(const displaySize& size, size_t count) {
        return build(size, std::string(count, ' '));
    }

    // A tap as the window passes it, after a paint at the size (taps use what the paint stored).
    void paintAndTap(const displaySize& size, int32_t x, int32_t y) {
        paintList(size);
        list->log.clear();
        list->tap(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
};

TEST_F(listScreenTest, scrollBarShowsOnlyWhenMoreThanTheWholeLinesThatFitAreVisible) {
    struct fitCase {
        displaySize size;
        std::string marks;
        bool scrollBar;
    };
    const fitCase cases[] = {
        {smallDisplay, std::string(14, ' '), false}, // 268 / 18 = 14 whole lines
        {smallDisplay, std::string(15, ' '), true},
        {{240, 240, 270}, std::string(15, ' '), false}, // exactly 15 lines high
        {{240, 240, 270}, std::string(16, ' '), true},  // the 16th lies wholly below the edge
        {largeDisplay, std::string(14, ' '), false},
        {largeDisplay, std::string(15, ' '), true},
        {{480, 480, 540}, std::string(16, ' '), true},
        {smallDisplay, " +" + std::string(20, ' '), false}, // 22 lines, only 2 visible
        {smallDisplay, std::string(13, ' ') + "+" + std::string(5, ' ') + "-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width << "x" << c.size.height << " marks '" << c.marks << "'");
        auto& screen = build(c.size, c.marks);
        // Without a scroll bar the scroll position goes back to the first line.
        screen.topLine = c.scrollBar ? 0 : 5;
        picture = bitmap();
        paintList(c.size);
        const int32_t l = ui.metrics.lineHeight, k = c.size.height / l;
        EXPECT_EQ(screen.scrollBarWidth, c.scrollBar ? l : 0);
        EXPECT_EQ(screen.usableWidth(), c.scrollBar ? c.size.width - l + 1 : c.size.width);
        EXPECT_EQ(screen.width, c.size.width);
        EXPECT_EQ(screen.height, c.size.height);
        if (!c.scrollBar) {
            EXPECT_EQ(screen.topLine, 0);
        }
        // At most k + 1 lines, one row height apart from the top, the last one cut by the edge.
        std::vector<size_t> expected;
        for (size_t i = 0; i < screen.visibleLines.size() && expected.size() < size_t(k) + 1; ++i)
            expected.push_back(screen.visibleLines[i]);
        EXPECT_EQ(drawnLines(screen.log), drawnFrom(expected, l));
        // The stripes fill what the lines leave, left of the scroll bar.
        const int32_t below = int32_t(expected.size()) * l;
        if (below < c.size.height) {
            EXPECT_EQ(countNotBackground(picture, {0, below, int32_t(screen.usableWidth()), c.size.height}),
                      0);
        }
        // Every pixel is painted, the scroll bar's column included (its buttons and track alone
        // would leave the last row untouched).
        const int32_t h = c.size.height, w = c.size.width;
        EXPECT_EQ(countNot(picture, {0, 0, w, h}, untouched), w * h);
    }
}

TEST_F(listScreenTest, scrolledToTheLastLineTheStripesFillUpToTheScrollBar) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        auto& screen = build(size, 30);
        screen.topLine = 29;
        picture = bitmap();
        paintList(size);
        const int32_t l = ui.metrics.lineHeight, usable = size.width - l + 1;
        EXPECT_EQ(drawnLines(screen.log), (std::vector<drawnLine>{{29, 0}}));
        EXPECT_EQ(countNotBackground(picture, {0, l, usable, size.height}), 0) << size.width;
        EXPECT_NE(picture.pixel(usable, size.height / 2), untouched) << "the track";
    }
}

TEST_F(listScreenTest, emptyListPaintsOnlyTheBackgroundAndIgnoresTaps) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        build(size, 0);
        paintList(size);
        EXPECT_EQ(list->scrollBarWidth, 0);
        EXPECT_EQ(countNotBackground(picture, picture.bounds()), 0);
        const point taps[] = {
            {0, 0}, {10, 10}, {size.width - 1, 5}, {size.width - 1, size.height - 1}, {5, 200}};
        for (auto p : taps) {
            list->tap(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
            EXPECT_EQ(list->topLine, 0);
        }
        EXPECT_TRUE(list->log.empty());
        paintList(size);
        EXPECT_EQ(countNotBackground(picture, picture.bounds()), 0);
    }
}

TEST_F(listScreenTest, collapsedGroupsHideTheirLinesUpToTheNextHead) {
    struct groupCase {
        std::string marks;
        uint16_t topLine;
        std::vector<uint32_t> visible;
        uint32_t start;
    };
    const groupCase cases[] = {
        {"   ", 1, {0, 1, 2}, 1},
        {"  +  ", 0, {0, 1, 2}, 0}, // lines before the first head always show
        {"-  ", 2, {0, 1, 2}, 2},
        {" +  - ", 0, {0, 1, 4, 5}, 0},
        {" +  - ", 1, {0, 1, 4, 5}, 1},
        {" +  - ", 2, {0, 1, 4, 5}, 1}, // hidden: drawing starts at its head
        {" +  - ", 3, {0, 1, 4, 5}, 1},
        {" +  - ", 4, {0, 1, 4, 5}, 2},
        {" +  - ", 5, {0, 1, 4, 5}, 3},
        {" +  - ", 6, {0, 1, 4, 5}, 0}, // past the end
        {"+  +  ", 4, {0, 3}, 1},       // two collapsed groups in a row
        {"+-+", 2, {0, 1, 2}, 2},       // heads always show
        {"-  +  -", 5, {0, 1, 2, 3, 6}, 3},
        {"", 0, {}, 0},
    };
    for (const auto& c : cases) {
        auto& screen = build(smallDisplay, c.marks);
        screen.topLine = c.topLine;
        EXPECT_EQ(screen.layoutVisibleLines(), c.start) << "'" << c.marks << "' top " << c.topLine;
        EXPECT_EQ(screen.visibleLines, c.visible) << "'" << c.marks << "'";
    }
}

TEST_F(listScreenTest, topLineOnAHiddenLineDrawsFromItsGroupHead) {
    for (const auto& size : {smallDisplay, largeDisplay}) {
        auto& screen = build(size, groupedMarks);
        screen.topLine = 7;
        paintList(size);
        const int32_t l = ui.metrics.lineHeight;
        ASSERT_EQ(screen.scrollBarWidth, l);
        EXPECT_EQ(screen.topLine, 7) << "the scroll position itself stays";
        auto drawn = drawnLines(screen.log);
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_EQ(drawn[0], (drawnLine{1, 0}));
        EXPECT_EQ(drawn[1], (drawnLine{10, l}));
        EXPECT_EQ(drawn[2], (drawnLine{11, 2 * l}));
        EXPECT_EQ(drawn.size(), size_t(size.height / l) + 1);
    }
}

TEST_F(listScreenTest, scrollBarTapsMoveByLinesAndPages) {
    // 30 lines on 240 x 268: 14 lines fit whole; the thumb top is 18 + top * 232 / 30 - 1.
    struct scrollCase {
        uint16_t top;
        int32_t x, y;
        uint16_t expected;
    };
    const scrollCase cases[] = {
        {0, 230, 5, 0},                        // up button at the top: nothing
        {5, 230, 5, 4},                        // up button
        {20, 230, 17, 19},                     // last row of the up button
        {20, 230, 18, 6},                      // first row of the track above the thumb: a page up
        {15, 230, 100, 1},                     // page up by 14
        {14, 230, 100, 0},                     // page up at most 14 from the start goes to the first line
        {10, 230, 50, 0},   {0, 230, 251, 1},  // first row of the down button
        {28, 230, 263, 29},                    // down button
        {29, 230, 263, 29},                    // down button with the last line at the top: nothing
        {0, 230, 250, 14},                     // the track's last row: a page down
        {0, 222, 100, 14},                     // the scroll bar starts at width - lineHeight
        {14, 230, 200, 28},                    // more than 14 lines after the first shown: a page down
        {15, 230, 200, 15},                    // exactly 14 left: no partial page
        {16, 230, 200, 16}, {10, 230, 94, 10}, // the thumb (94 to 110) itself
        {10, 230, 110, 10}, {10, 230, 93, 0},  {10, 230, 111, 24},
    };
    for (const auto& c : cases) {
        auto& screen = build(smallDisplay, 30);
        screen.topLine = c.top;
        paintAndTap(smallDisplay, c.x, c.y);
        EXPECT_EQ(screen.topLine, c.expected) << "from " << c.top << " tap at " << c.x << "," << c.y;
        EXPECT_TRUE(tapsIn(screen.log).empty());
    }
}

TEST_F(listScreenTest, keysScrollAsTheScrollBarsButtonsAndTrackDo) {
    // 30 lines on 240 x 268, 14 of them whole.
    struct keyCase {
        const char* name;
        int key;
        uint16_t top, expected;
    };
    const keyCase cases[] = {
        {"up", keyUp, 5, 4},
        {"up at the top", keyUp, 0, 0},
        {"down", keyDown, 28, 29},
        {"down with the last line at the top", keyDown, 29, 29},
        {"page up", keyPageUp, 15, 1},
        {"page up near the start", keyPageUp, 14, 0},
        {"page down", keyPageDown, 0, 14},
        {"page down with exactly a page left", keyPageDown, 15, 15},
        {"page down", keyPageDown, 14, 28},
        {"home", keyHome, 20, 0},
        {"end: the last full page", keyEnd, 0, 16},
        {"another key", keyLeft, 7, 7},
    };
    for (const auto& c : cases) {
        auto& screen = build(smallDisplay, 30);
        screen.topLine = c.top;
        paintList(smallDisplay);
        screen.key(c.key);
        EXPECT_EQ(screen.topLine, c.expected) << c.name << " from " << c.top;
    }
}

TEST_F(listScreenTest, theWheelScrollsThreeLinesANotchAndStopsAtTheLastFullPage) {
    struct wheelCase {
        const char* marks;
        size_t count;
        int32_t notches;
        uint16_t top, expected;
    };
    const wheelCase cases[] = {
        {nullptr, 30, 1, 10, 7},
        {nullptr, 30, 1, 2, 0},
        {nullptr, 30, -1, 0, 3},
        {nullptr, 30, -2, 0, 6},
        {nullptr, 30, -1, 14, 16},
        {nullptr, 30, -1, 16, 16},
        {nullptr, 10, -1, 0, 0},              // all lines fit: nothing to scroll
        {groupedMarks.c_str(), 0, -1, 0, 11}, // hidden lines are stepped over
    };
    for (const auto& c : cases) {
        auto& screen = c.marks ? build(smallDisplay, std::string(c.marks)) : build(smallDisplay, c.count);
        screen.topLine = c.top;
        paintList(smallDisplay);
        screen.wheel(c.notches);
        EXPECT_EQ(screen.topLine, c.expected) << c.notches << " notches from " << c.top;
    }
}

TEST_F(listScreenTest, theWheelOverAnOpenMenuDoesNothing) {
    auto& screen = build(smallDisplay, 30);
    paintList(smallDisplay);
    screen.openPopup(std::make_unique<menuWindow>(screen, menuOf({"a", "b"}), 10, 10, &screen));
    screen.wheel(-1);
    EXPECT_EQ(screen.topLine, 0);
}

TEST_F(listScreenTest, aListOfMoreThan65535LinesScrollsToItsLastLine) {
    // 70,000 names on 240 x 268: 14 whole lines, so the last full page starts at 69,986.
    constexpr uint32_t count = 70000, lastPage = count - 14;
    auto& screen = build(smallDisplay, count);
    struct longCase {
        const char* name;
        uint32_t top;
        std::function<void()> act;
        uint32_t expected;
    };
    auto key = [&](int k) { return [&screen, k] { screen.key(k); }; };
    auto barTap = [&](int32_t y) { return [&screen, y] { screen.tap(230, static_cast<uint16_t>(y)); }; };
    const longCase cases[] = {
        {"End", 0, key(keyEnd), lastPage},
        {"Home from the end", lastPage, key(keyHome), 0},
        {"Down past 65535", 65535, key(keyDown), 65536},
        {"Page Down past 65535", 65530, key(keyPageDown), 65544},
        {"Page Up from the end", lastPage, key(keyPageUp), lastPage - 14},
        {"the down button past 65535", 65535, barTap(267), 65536},
        {"the down button to the last page", lastPage - 1, barTap(267), lastPage},
        {"the up button from the end", lastPage, barTap(5), lastPage - 1},
        {"the track above the thumb", lastPage, barTap(100), lastPage - 14},
        {"the track below the thumb", 60000, barTap(240), 60014},
        {"the wheel past 65535", 65534, [&screen] { screen.wheel(-1); }, 65537},
    };
    for (const auto& c : cases) {
        screen.topLine = c.top;
        paintList(smallDisplay);
        c.act();
        EXPECT_EQ(screen.topLine, c.expected) << c.name << " from " << c.top;
    }

    // At the end the last name is drawn in the last whole row, its thumb low in the track, and a
    // tap on that row reaches it.
    screen.topLine = 0;
    paintList(smallDisplay);
    screen.key(keyEnd);
    paintList(smallDisplay);
    const auto drawn = drawnLines(screen.log);
    ASSERT_EQ(drawn.size(), 14u);
    EXPECT_EQ(drawn.front(), (drawnLine{lastPage, 0}));
    EXPECT_EQ(drawn.back(), (drawnLine{count - 1, 13 * 18}));
    EXPECT_EQ(screen.thumbRect.top, 18 + int32_t(uint64_t(lastPage) * 232 / count) - 1);
    screen.log.clear();
    screen.tap(10, 13 * 18 + 5);
    EXPECT_EQ(tapsIn(screen.log), std::vector<std::string>{"tap 69999 at 10"});
}

TEST_F(listScreenTest, scrollBarTapsStepOverHiddenLines) {
    // groupedMarks: visible are 0, 1, 10 to 39 (32 of 40).
    struct scrollCase {
        uint16_t top;
        int32_t y;
        uint16_t expected;
    };
    const scrollCase cases[] = {
        {0, 263, 1}, {1, 263, 10}, {7, 263, 10}, {10, 5, 1},
        {7, 5, 0},   {0, 100, 22}, {1, 100, 23}, {30, 100, 16},
    };
    for (const auto& c : cases) {
        auto& screen = build(smallDisplay, groupedMarks);
        screen.topLine = c.top;
        paintAndTap(smallDisplay, 230, c.y);
        EXPECT_EQ(screen.topLine, c.expected) << "from " << c.top << " tap at y " << c.y;
    }
}

TEST_F(listScreenTest, thumbAndTrackGeometry) {
    struct thumbCase {
        displaySize size;
        std::string marks;
        uint16_t top;
        rect thumb;
    };
    const thumbCase cases[] = {
        {smallDisplay, std::string(30, ' '), 0, {224, 17, 239, 33}},
        {smallDisplay, std::string(30, ' '), 10, {224, 94, 239, 110}},
        {smallDisplay, std::string(30, ' '), 29, {224, 241, 239, 257}},
        {smallDisplay, groupedMarks, 10, {224, 75, 239, 91}}, // hidden lines count in N
        {largeDisplay, std::string(40, ' '), 0, {446, 35, 479, 69}},
        {largeDisplay, std::string(40, ' '), 20, {446, 267, 479, 301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " top " << c.top);
        auto& screen = build(c.size, c.marks);
        screen.topLine = c.top;
        paintList(c.size);
        EXPECT_EQ(screen.thumbRect, c.thumb);
        EXPECT_EQ(screen.usableWidth(), c.size.width - ui.metrics.lineHeight + 1);
    }
}

TEST_F(listScreenTest, smallScreenScrollBarColumns) {
    // 240 wide: lines 223 wide, the track from 223 to 239, the thumb's edge 224 to 238.
    auto& screen = build(smallDisplay, 30);
    screen.topLine = 10;
    paintList(smallDisplay);
    ASSERT_EQ(screen.usableWidth(), 223);
    EXPECT_EQ(screen.thumbRect.left, 224);
    EXPECT_EQ(screen.thumbRect.right, 239);
    auto row = [&](int32_t y) {
        std::string out;
        for (int32_t x = 220; x < 240; ++x) {
            colour c = picture.pixel(x, y);
            out += c == black ? 'B' : c == white ? 'W' : c == lightGrey ? 'g' : '?';
        }
        return out;
    };
    // Columns 220 to 239. Through the thumb: the line bar's end, track border, thumb edge.
    EXPECT_EQ(row(102).substr(3), "BBWgggggggggggWBB");
    // Above the thumb: the track's fill between its borders.
    EXPECT_EQ(row(60).substr(3), "BgggggggggggggggB");
    // The up button occupies rows 0 to 15 (its box starts two rows above the bar).
    EXPECT_EQ(row(15).substr(3), "BBBBBBBBBBBBBBBBB");
    EXPECT_EQ(row(16).substr(3), "BBBBBBBBBBBBBBBBB"); // the track's top border
    // The lines stop at column 222.
    EXPECT_EQ(picture.pixel(222, 60), lightGrey);
}

TEST_F(listScreenTest, tapRowsReachTheVisibleLines) {
    struct tapCase {
        std::string marks;
        uint16_t rowHeight; // 0: lineHeight
        uint16_t top;
        int32_t x, y;
        std::optional<size_t> line;
    };
    const std::string thirty(30, ' ');
    const tapCase cases[] = {
        {thirty, 0, 5, 10, 0, 5},
        {thirty, 0, 5, 10, 17, 5},
        {thirty, 0, 5, 10, 18, 6},
        {thirty, 0, 5, 221, 260, 19}, // the last column of the line area, the cut line
        {thirty, 0, 0, 0, 267, 14},
        {groupedMarks, 0, 1, 10, 18, 10}, // the hidden lines are skipped
        {groupedMarks, 0, 7, 10, 0, 1},
        {groupedMarks, 0, 10, 10, 40, 12},
        {thirty, 36, 3, 10, 35, 3}, // browser rows of two line heights
        {thirty, 36, 3, 10, 36, 4},
        {std::string(5, ' '), 0, 0, 10, 89, 4},
        {std::string(5, ' '), 0, 0, 10, 90, std::nullopt}, // below the last line
        {std::string(5, ' '), 0, 0, 239, 10, 0},           // no scroll bar: all of the width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "'" << c.marks << "' top " << c.top << " tap " << c.x << "," << c.y);
        auto& screen = build(smallDisplay, c.marks);
        if (c.rowHeight)
            screen.rowHeight = c.rowHeight;
        screen.topLine = c.top;
        paintAndTap(smallDisplay, c.x, c.y);
        std::vector<std::string> expected;
        if (c.line)
            expected.push_back("tap " + std::to_string(*c.line) + " at " + std::to_string(c.x));
        EXPECT_EQ(tapsIn(screen.log), expected);
        EXPECT_EQ(screen.topLine, c.top);
    }
}

// A menu opened on the screen, counting its deletions.
watched<menuWindow>& openMenu(screen& on, menu items, int32_t x, int32_t y, menuOwner* owner, int& deleted) {
    return openWatched<menuWindow>(on, deleted, std::move(items), x, y, owner);
}

TEST_F(listScreenTest, aTapWhileAMenuIsOpenOnlyGoesToTheMenuAndClosesIt) {
    struct menuTapCase {
        const char* what;
        int32_t dx, dy; // from the menu's top-left corner
        bool fromRight; // dx counts from the menu's right edge
        std::optional<uint32_t> chosen;
    };
    const menuTapCase cases[] = {
        {"first item", 2, 2, false, 0},
        {"third item", 2, 2 * 18 + 2, false, 2},
        {"right border column", 0, 18 + 2, true, 1},
        {"one pixel right of it", 1, 18 + 2, true, std::nullopt},
        {"below the last item", 2, 3 * 18, false, std::nullopt},
        {"above the menu", 2, -3, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& screen = build(smallDisplay, 30);
        screen.topLine = 4;
        int deleted = 0;
        auto& menu = openMenu(screen, menuOf({"Один", "Два", "Три"}), 40, 60, &screen, deleted);
        paintList(smallDisplay); // places and measures the menu
        const int32_t x = (c.fromRight ? menu.x + menu.width : menu.x) + c.dx, y = menu.y + c.dy;
        screen.log.clear();
        screen.tap(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        EXPECT_EQ(screen.currentPopup(), nullptr);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(screen.chosen, c.chosen ? std::vector<int>{itemCommand(*c.chosen)} : std::vector<int>{});
        EXPECT_TRUE(tapsIn(screen.log).empty());
        EXPECT_EQ(screen.topLine, 4);
    }

    // On the scroll bar too: the list does not move.
    auto& screen = build(smallDisplay, 30);
    screen.topLine = 4;
    int deleted = 0;
    openMenu(screen, menuOf({"Один", "Два"}), 40, 60, &screen, deleted);
    paintAndTap(smallDisplay, 230, 263);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(screen.topLine, 4);
    EXPECT_TRUE(screen.chosen.empty());
}

TEST_F(listScreenTest, aTapWhileTheProgressWindowIsShownClosesIt) {
    auto& screen = build(smallDisplay, 30);
    paintList(smallDisplay);
    for (point p : {point{100, 130}, point{0, 0}, point{230, 263}}) {
        int deleted = 0;
        openWatched<progressWindow>(screen, deleted);
        screen.log.clear();
        screen.tap(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
        EXPECT_EQ(screen.currentPopup(), nullptr);
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(tapsIn(screen.log).empty());
        EXPECT_EQ(screen.topLine, 0);
    }
}

// A menu owner that acts on its screen's pop-ups from inside its choice, as the editor's lines do.
struct popupOwner : menuOwner {
    explicit popupOwner(screen& on) : on(on) {}
    void menuCommandChosen(int command) override {
        chosen.push_back(command);
        if (then)
            then();
        openDuringChoice = on.currentPopup();
    }
    screen& on;
    std::function<void()> then;
    std::vector<int> chosen;                  // commands
    activeWindow* openDuringChoice = nullptr; // the screen's pop-up once the choice was handled
};

TEST_F(listScreenTest, anOwnerThatClosesTheMenuItselfIsNotDeletedTwice) {
    auto& screen = build(smallDisplay, 5);
    popupOwner owner(screen);
    owner.then = [&] { screen.closePopup(); };
    int deleted = 0;
    auto& menu = openMenu(screen, menuOf({"Один", "Два"}), 40, 20, &owner, deleted);
    paintList(smallDisplay);
    screen.tap(static_cast<uint16_t>(menu.x + 3), static_cast<uint16_t>(menu.y + 20));
    EXPECT_EQ(owner.chosen, std::vector<int>{itemCommand(1)});
    EXPECT_EQ(owner.openDuringChoice, &menu) << "the menu stays in place during its own tap";
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(screen.currentPopup(), nullptr);
}

TEST_F(listScreenTest, aMenuOpenedByAChoiceReplacesTheChosenMenuAfterTheTap) {
    auto& screen = build(smallDisplay, 5);
    popupOwner first(screen), second(screen);
    int firstDeleted = 0, secondDeleted = 0;
    watched<menuWindow>* next = nullptr;
    first.then = [&] {
        next = &openMenu(screen, menuOf({"Три", "Четыре", "Пять"}), 100, 30, &second, secondDeleted);
        // The chosen menu is still taking its tap: it stays until the tap returns.
        EXPECT_EQ(firstDeleted, 0);
    };
    auto& menu = openMenu(screen, menuOf({"Один", "Два"}), 40, 20, &first, firstDeleted);
    paintList(smallDisplay);
    screen.tap(static_cast<uint16_t>(menu.x + 3), static_cast<uint16_t>(menu.y + 20));
    EXPECT_EQ(first.chosen, std::vector<int>{itemCommand(1)});
    EXPECT_EQ(first.openDuringChoice, &menu);
    EXPECT_EQ(firstDeleted, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(secondDeleted, 0);
    EXPECT_EQ(screen.currentPopup(), next);

    // The new menu is a working pop-up: drawn, chosen from, closed by its own tap.
    paintList(smallDisplay);
    EXPECT_FALSE(drawnLines(screen.log).empty()) << "the list under it is still drawn";
    EXPECT_GT(countNot(picture, rect::at(next->x, next->y, next->width, next->height), untouched), 0);
    screen.log.clear();
    screen.tap(static_cast<uint16_t>(next->x + 3),
               static_cast<uint16_t>(next->y + 2 * ui.metrics.lineHeight + 2));
    EXPECT_EQ(second.chosen, std::vector<int>{itemCommand(2)});
    EXPECT_EQ(second.openDuringChoice, next);
    EXPECT_EQ(secondDeleted, 1);
    EXPECT_EQ(screen.currentPopup(), nullptr);
    EXPECT_EQ(first.chosen, std::vector<int>{itemCommand(1)});
    EXPECT_TRUE(tapsIn(screen.log).empty());
}

TEST_F(listScreenTest, anOpenEditEndsBeforeTheTapGoesOn) {
    struct editCase {
        const char* what;
        bool menuOpen;
        int32_t x, y;
        std::vector<std::string> log;
        uint16_t topLine;
    };
    const editCase cases[] = {
        {"line area", false, 10, 40, {"endEdit", "tap 2 at 10"}, 0},
        {"scroll bar", false, 230, 263, {"endEdit"}, 1},
        {"menu item", true, 45, 65, {"endEdit", "chosen 100"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& screen = build(smallDisplay, 30);
        int deleted = 0;
        if (c.menuOpen)
            openMenu(screen, menuOf({"Один", "Два"}), 40, 60, &screen, deleted);
        paintList(smallDisplay);
        testEditOwner edit(screen.log, ui);
        ui.editOpened(edit);
        screen.log.clear();
        screen.tap(static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y));
        EXPECT_EQ(screen.log, c.log);
        EXPECT_EQ(ui.currentEditOwner(), nullptr);
        EXPECT_EQ(screen.currentPopup(), nullptr);
        EXPECT_EQ(deleted, c.menuOpen ? 1 : 0);
        EXPECT_EQ(screen.topLine, c.topLine);
    }
}

TEST_F(listScreenTest, duringARenderingOnlyThePopUpIsDrawnOverThePreviousPicture) {
    struct renderCase {
        const char* what;
        bool project;
        bool rendering;
        bool progress;
        bool listDrawn;
    };
    const renderCase cases[] = {
        {"rendering with its progress window", true, true, true, false},
        {"a pop-up without a project (project browser)", false, false, true, false},
        {"a pop-up while no rendering runs", true, false, true, true},
        {"a rendering without pop-up", true, true, false, true},
        {"nothing open", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& screen = build(smallDisplay, 30);
        paintList(smallDisplay); // the screen's size for the pop-up
        ui.projectIsOpen = c.project;
        ui.renderingNow = c.rendering;
        progressWindow* progress = nullptr;
        if (c.progress) {
            auto opened = std::make_unique<progressWindow>(screen);
            progress = opened.get();
            screen.openPopup(std::move(opened));
        }
        picture = bitmap(smallDisplay.width, smallDisplay.height, untouched);
        screen.topLine = 3;
        paintList(smallDisplay);
        EXPECT_EQ(!drawnLines(screen.log).empty(), c.listDrawn);
        const rect box =
            progress ? rect::at(progress->x, progress->y, progress->width, progress->height) : rect{};
        // The last row is left out: the standart down button does not reach it.
        int32_t outside = 0;
        for (int32_t y = 0; y < picture.height() - 1; ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                outside += !box.contains(x, y) && picture.pixel(x, y) == untouched;
        EXPECT_EQ(outside,
                  c.listDrawn ? 0 : picture.width() * (picture.height() - 1) - box.width() * box.height());
        if (progress) {
            EXPECT_EQ(countNot(picture, box, untouched), box.width() * box.height());
        }
        screen.closePopup();
        ui.projectIsOpen = true;
        ui.renderingNow = false;
    }
}

TEST_F(listScreenTest, showEffectLineScrollsToTheFirstLineOfThatEffect) {
    auto a = createEffect(0, 1000), b = createEffect(1, 1000), absent = createEffect(2, 1000);
    auto& screen = build(smallDisplay, 0);
    screen.add("Дорожка", '-');
    auto& notEffect = screen.add("Не эффект");
    notEffect.effect = b.get(); // isEffectLine is what makes a line count
    auto& lineA = screen.add("A");
    lineA.effect = a.get();
    lineA.isEffectLine = true;
    for (int i = 0; i < 2; ++i) {
        auto& lineB = screen.add("B");
        lineB.effect = b.get();
        lineB.isEffectLine = true;
    }
    struct showCase {
        const soundEffect* effect;
        uint16_t before, after;
    };
    const showCase cases[] = {
        {b.get(), 0, 3},
        {a.get(), 4, 2},
        {absent.get(), 1, 1},
        {nullptr, 4, 4},
    };
    for (const auto& c : cases) {
        screen.topLine = c.before;
        screen.showEffectLine(c.effect);
        EXPECT_EQ(screen.topLine, c.after) << "from " << c.before;
    }
}

TEST_F(listScreenTest, destroyingTheScreenDeletesItsLinesAndItsPopUp) {
    auto& screen = build(smallDisplay, 0);
    int alive = 0;
    for (int i = 0; i < 5; ++i) {
        screen.add("Строка").aliveCount = &alive;
        ++alive;
    }
    int deleted = 0;
    openMenu(screen, menuOf({"Один"}), 10, 10, &screen, deleted);
    list.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(deleted, 1);
}

// The snapshot list: an editor-like screen with split value lines, a collapsed track, menu icons,
// more lines than fit (so with a scroll bar).
void fillSnapshotList(testListScreen& screen) {
    struct plan {
        const char* label;
        char mark;
        const char* value; // split when set
        bool menuIcon;
    };
    const plan lines[] = {
        {"Дорожка 001", '-', nullptr, true}, {"Генератор", ' ', nullptr, true},
        {"Частота", ' ', "440 Гц", false},   {"Длительность", ' ', "1,000 c", false},
        {"Громкость", ' ', "100 %", false},  {"Дорожка 002", '+', nullptr, true},
        {"Шум", ' ', nullptr, true},         {"Длина", ' ', "500 мс", false},
        {"Усилитель", ' ', nullptr, true},   {"Дорожка 003", '-', nullptr, true},
        {"Повтор", ' ', nullptr, true},      {"Количество", ' ', "∞", false},
        {"Затухание", ' ', "50 %", false},   {"Эквалайзер", ' ', nullptr, true},
        {"Полоса", ' ', "1000 Гц", false},   {"Реверс", ' ', nullptr, true},
        {"Начало", ' ', "0 мс", false},      {"Длина", ' ', "2,000 c", false},
        {"Усилитель", ' ', nullptr, true},   {"Форма", ' ', "Синусоида", false},
    };
    for (const auto& p : lines) {
        auto& line = screen.add(p.label, p.mark, p.value != nullptr);
        if (p.value)
            line.value = p.value;
        line.menuIcon = p.menuIcon;
    }
}

TEST_F(listScreenTest, snapshotsOfEverySkinAndSize) {
    const char* const skinNames[] = {"standart", "white", "red", "blue"};
    const auto folder = snapshotFolder();
    std::cout << "snapshots in " << folder.string() << std::endl;
    RecordProperty("snapshots", folder.string());
    for (uint32_t setting = 0; setting < 4; ++setting) {
        for (const auto& size : {smallDisplay, largeDisplay}) {
            SCOPED_TRACE(testing::Message() << skinNames[setting] << " " << size.width);
            useDisplay(size.screenWidth, setting);
            auto& screen = makeList();
            fillSnapshotList(screen);
            paintList(size); // lays out the lines, so the menu can open under one of them
            ASSERT_EQ(screen.scrollBarWidth, ui.metrics.lineHeight);
            const int32_t under = screen.lines[2]->y + screen.rowHeight;
            int deleted = 0;
            openMenu(screen, menuOf({"Вставить эффект", "Удалить", "Вверх", "Вниз", "Выключить"}), 40, under,
                     &screen, deleted);
            paintList(size);
            const std::string name = std::string(skinNames[setting]) + "-" + std::to_string(size.width) +
                                     "x" + std::to_string(size.height);
            const auto menuFile = folder / ("list-menu-" + name + ".png");
            ASSERT_TRUE(savePng(picture, menuFile.string())) << menuFile;
            bitmap back;
            ASSERT_TRUE(loadPng(menuFile.string(), back));
            EXPECT_EQ(back, picture);
            screen.tap(0, 0); // closes the menu
            ASSERT_EQ(screen.currentPopup(), nullptr);
            ASSERT_EQ(deleted, 1);
            paintList(size);

            // A rendering: its progress window alone is painted over the list.
            ui.renderingNow = true;
            auto progress = std::make_unique<progressWindow>(screen);
            progress->text = "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор";
            screen.openPopup(std::move(progress));
            paintList(size);
            EXPECT_TRUE(drawnLines(screen.log).empty());
            ui.renderingNow = false;
            const auto progressFile = folder / ("progress-" + name + ".png");
            ASSERT_TRUE(savePng(picture, progressFile.string())) << progressFile;
        }
    }
}

} // namespace

#pragma once
// Shared fixture of the screen tests: a screen context with the display size and skin setting
// chosen per test, a list screen of plain lines that log where they are drawn and what taps reach
// them, and a picture to paint into as the main window's paint would. The fixture creates no
// window, so a repaint does nothing unless a test gives the context a window itself.

#include "platform/bitmap.h"
#include "platform/deviceContext.h"
#include "testSupport.h"
#include "ui/activeWindow.h"
#include "ui/screenWithLinesAndScrolling.h"
#include "ui/skin.h"
#include "ui/uiContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h> // mkdtemp

namespace uiTesting {

// What happened on the test list screen, in order: "draw 3 at 54", "tap 3 at 10", "endEdit".
using eventLog = std::vector<std::string>;

// Colours that none of the program's pictures use, to see what a drawing changed.
inline constexpr colour untouched = rgb(1, 2, 3);
inline constexpr colour penColour = rgb(250, 10, 20);

class testListScreen;

// A screen context whose answers a test sets.
class testUiContext : public uiContext {
public:
    explicit testUiContext(messages& out) : uiContext(displayMetrics::forScreenWidth(240), out) {}
    bool rendering() const override { return renderingNow; }
    bool projectOpen() const override { return projectIsOpen; }
    void endTapRepetition() override { ++repetitionsEnded; }
    uint32_t skinSetting() const override { return skin; }
    window* mainWindow() const override { return shownOn; }

    uint32_t skin = 1;
    window* shownOn = nullptr;
    bool renderingNow = false;
    bool projectIsOpen = true;
    int repetitionsEnded = 0;
};

// A line that draws its bar, its text (and on split lines a value in the value column) and
// optionally a menu icon, and logs its draws and taps by its index.
class testLine : public scrLine {
public:
    testLine(testListScreen* screen, size_t index, std::string label, char mark, bool split);
    ~testLine() override {
        if (aliveCount)
            --*aliveCount;
    }

    void draw(deviceContext& dc, int32_t top) override;
    void tap(int32_t x) override;
    const soundEffect* lineEffect() const override { return effect; }

    testListScreen* screen;
    size_t index;
    bool split;
    bool menuIcon = false;
    std::string value = "1000 Гц";
    const soundEffect* effect = nullptr;
    int* aliveCount = nullptr; // lowered by the destructor
};

// The command a test menu's item sends: its place from the top, plus 100.
constexpr int itemCommand(int place) {
    return 100 + place;
}

// A menu of the texts, each item sending itemCommand of its place.
inline menu menuOf(const std::vector<std::string>& texts) {
    menu m;
    for (size_t i = 0; i < texts.size(); ++i)
        m.items.push_back(menuItem::entry(texts[i], itemCommand(int(i))));
    return m;
}

// A list screen built from a plan of lines; it is also a menu owner logging the chosen items.
class testListScreen : public screenWithLinesAndScrolling, public menuOwner {
public:
    explicit testListScreen(uiContext& ui) : screenWithLinesAndScrolling(ui) {
        boldFont = createFont({"Tahoma", ui.metrics.scaled(14, 28), 700, fontEdges::smooth});
        normalFont = createFont({"Tahoma", ui.metrics.scaled(14, 28), 400, fontEdges::smooth});
    }

    testLine& add(std::string label, char mark = ' ', bool split = false) {
        lines.push_back(std::make_unique<testLine>(this, lines.size(), std::move(label), mark, split));
        return static_cast<testLine&>(*lines.back());
    }
    // One line per character of marks, each line's group mark being that character.
    void addMarked(const std::string& marks) {
        for (char mark : marks)
            add("Строка " + std::to_string(lines.size()), mark);
    }

    void menuCommandChosen(int command) override {
        chosen.push_back(command);
        log.push_back("chosen " + std::to_string(command));
    }

    eventLog log;
    std::vector<int> chosen; // commands
};

inline testLine::testLine(testListScreen* screen, size_t index, std::string label, char mark, bool split)
    : scrLine(screen, std::move(label)), screen(screen), index(index), split(split) {
    groupMark = mark;
}

inline void testLine::draw(deviceContext& target, int32_t top) {
    y = static_cast<int16_t>(top);
    screen->log.push_back("draw " + std::to_string(index) + " at " + std::to_string(top));
    const int32_t w = owner->usableWidth(), h = owner->rowHeight;
    deviceContext& dc = beginBuffer(target, w, h);
    owner->activeSkin->drawLineBar(dc, w, h, split ? lineBar::split : lineBar::whole);
    dc.selectFont(groupMark == ' ' ? owner->normalFont : owner->boldFont);
    std::string shown = groupMark == ' ' ? text : std::string(1, groupMark) + " " + text;
    const displayMetrics& m = owner->ui.metrics;
    const int32_t d = splitPosition(w);
    dc.drawText(shown, {m.scaled(5, 10), 0, split ? d : w, h}, textLeft | textVCentre | textSingleLine);
    if (split)
        dc.drawText(value, {d + m.scaled(5, 10), 0, w, h}, textLeft | textVCentre | textSingleLine);
    if (menuIcon)
        owner->activeSkin->drawMenuIcon(dc, w - m.lineHeight, (h - m.lineHeight) / 2 + 2);
    flushBuffer(0, top);
}

inline void testLine::tap(int32_t x) {
    screen->log.push_back("tap " + std::to_string(index) + " at " + std::to_string(x));
}

// Records the call and closes the edit as a line's endEdit does.
class testEditOwner : public editOwner {
public:
    testEditOwner(eventLog& log, uiContext& ui) : log(log), ui(ui) {}
    void endEdit() override {
        log.push_back("endEdit");
        ui.editClosed(*this);
    }
    void cancelEdit() override {
        log.push_back("cancelEdit");
        ui.editClosed(*this);
    }
    eventLog& log;
    uiContext& ui;
};

// A pop-up that counts its deletions, to see that its screen deletes it once and when.
template <class popup> class watched : public popup {
public:
    template <class... args>
    explicit watched(int& deleted, args&&... shape) : popup(std::forward<args>(shape)...), deleted(deleted) {}
    ~watched() override { ++deleted; }
    int& deleted;
};

// Builds a watched pop-up on the screen and opens it there; the screen owns it.
template <class popup, class... args> watched<popup>& openWatched(screen& on, int& deleted, args&&... shape) {
    auto opened = std::make_unique<watched<popup>>(deleted, on, std::forward<args>(shape)...);
    watched<popup>& shown = *opened;
    on.openPopup(std::move(opened));
    return shown;
}

// Sets up a context as the main window's paint prepares it.
inline void prepareLikeWindow(deviceContext& dc) {
    dc.selectBrush(lightGreyBrush());
    dc.selectPen(blackPen());
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.selectFont(createFont({}));
}

struct drawnLine {
    size_t index;
    int32_t y;
    bool operator==(const drawnLine&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const drawnLine& line) {
    return out << "line " << line.index << " at " << line.y;
}

// The lines the log says were drawn, in order.
inline std::vector<drawnLine> drawnLines(const eventLog& log) {
    std::vector<drawnLine> out;
    for (const auto& entry : log) {
        size_t index = 0;
        int y = 0;
        if (std::sscanf(entry.c_str(), "draw %zu at %d", &index, &y) == 2)
            out.push_back({index, y});
    }
    return out;
}

// How many pixels of the area are (or are not) of the colour.
inline int32_t countOf(const bitmap& b, const rect& area, colour c) {
    int32_t n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += b.pixel(x, y) == c;
    return n;
}
inline int32_t countNot(const bitmap& b, const rect& area, colour c) {
    return area.width() * area.height() - countOf(b, area, c);
}

// The taps the log says reached lines.
inline std::vector<std::string> tapsIn(const eventLog& log) {
    std::vector<std::string> out;
    for (const auto& entry : log)
        if (entry.rfind("tap ", 0) == 0)
            out.push_back(entry);
    return out;
}

// The client area and the pocket computer's screen width it belongs to.
struct displaySize {
    int32_t screenWidth;
    int32_t width;
    int32_t height;
};
inline constexpr displaySize smallDisplay{240, 240, 268};
inline constexpr displaySize largeDisplay{480, 480, 536};

// Holds the screen context, the list screen under test and the picture it paints into.
class uiTest : public ::testing::Test {
protected:
    void SetUp() override { useDisplay(smallDisplay.screenWidth, 0); }

    void useDisplay(int32_t screenWidth, uint32_t skinSetting) {
        ui.metrics = displayMetrics::forScreenWidth(screenWidth);
        ui.skin = skinSetting;
    }

    // A fresh list screen on the context.
    testListScreen& makeList() {
        list.reset();
        list = std::make_unique<testListScreen>(ui);
        return *list;
    }

    // Paints the list over the picture's previous pixels (a new picture when the size changes).
    void paintList(int32_t width, int32_t height) {
        if (picture.width() != width || picture.height() != height)
            picture = bitmap(width, height, untouched);
        deviceContext dc(picture);
        prepareLikeWindow(dc);
        list->log.clear();
        list->paint(dc, width, height);
    }
    void paintList(const displaySize& size) { paintList(size.width, size.height); }

    recordingMessages messages;
    testUiContext ui{messages};
    std::unique_ptr<testListScreen> list;
    bitmap picture;
};

// A colour of its own for every tile pixel up to 55 x 55, none of them a key colour.
inline colour tileColour(int32_t x, int32_t y) {
    return rgb(uint8_t(40 + 3 * x), uint8_t(40 + 3 * y), 90);
}

// size x size pixels of tileColour inside the top-left used x used square, other outside it.
inline std::shared_ptr<const bitmap> makeTile(int32_t size, int32_t used, colour other) {
    auto tile = std::make_shared<bitmap>(size, size, other);
    for (int32_t y = 0; y < used; ++y)
        for (int32_t x = 0; x < used; ++x)
            tile->setPixel(x, y, tileColour(x, y));
    return tile;
}

// Where snapshots go: $VELMO_SNAPSHOT_DIR when set, else a fresh folder under /tmp.
inline std::filesystem::path snapshotFolder() {
    static const std::filesystem::path folder = [] {
        if (const char* chosen = std::getenv("VELMO_SNAPSHOT_DIR"); chosen && *chosen) {
            std::filesystem::create_directories(chosen);
            return std::filesystem::path(chosen);
        }
        char pattern[] = "/tmp/velmoSnapshots.XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return folder;
}

} // namespace uiTesting

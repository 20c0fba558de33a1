#pragma once
// A vertical list of equally high lines with a scroll bar on the right that shows only when the
// lines do not fit. Lines draw themselves and take their own taps; the screen lays them out,
// scrolls, and hides the lines of collapsed groups.

#include "ui/screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class screenWithLinesAndScrolling;
class soundEffect;

// How the list scrolls: as the scroll bar's arrow buttons (a line), as its track (a page), or to
// the first line and the last full page.
enum class scrollStep { lineUp, lineDown, pageUp, pageDown, first, last };

class scrLine : public bufferedDrawing {
public:
    explicit scrLine(screenWithLinesAndScrolling* owner, std::string text = {})
        : owner(owner), text(std::move(text)) {}
    virtual ~scrLine() = default;
    scrLine(const scrLine&) = delete;
    scrLine& operator=(const scrLine&) = delete;

    // Draws the whole line, usableWidth wide and rowHeight high, with its top at y.
    virtual void draw(deviceContext& dc, int32_t y) = 0;
    // The line was tapped at client x.
    virtual void tap(int32_t x) = 0;
    // The effect an effect line stands for.
    virtual const soundEffect* lineEffect() const { return nullptr; }

    char groupMark = ' '; // '+' heads a collapsed group, '-' an expanded one
    bool isEffectLine = false;
    screenWithLinesAndScrolling* owner;
    std::string text;
    int16_t y = 0; // where the line was drawn last
};

class screenWithLinesAndScrolling : public screen {
public:
    explicit screenWithLinesAndScrolling(uiContext& ui);
    ~screenWithLinesAndScrolling() override;

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void tap(uint16_t x, uint16_t y) override;
    // Up, Down, Page Up, Page Down, Home and End scroll; other keys do nothing here.
    void key(int key) override;
    // Three lines a notch, never beyond the last full page.
    void wheel(int32_t notches) override;
    uint16_t usableWidth() const override;

    // Scrolls when the lines do not fit (as laid out by the last paint) and repaints.
    void scroll(scrollStep step);

    // Rebuilds visibleLines; returns the position in it where drawing starts.
    uint32_t layoutVisibleLines();
    void paintScrollBar(deviceContext& dc);
    // Scrolls so that the effect's line is the first shown.
    void showEffectLine(const soundEffect* effect);

    uint16_t rowHeight;
    uint16_t scrollBarWidth = 0;
    rect thumbRect;
    std::vector<std::unique_ptr<scrLine>> lines;
    uint32_t topLine = 0; // index into lines of the first line shown; lists may pass 65535 lines
    std::vector<uint32_t> visibleLines;

    // Said in the first row, in the bold font, while no line is shown (a browser of an empty
    // folder); nothing when empty.
    std::string emptyText;

    std::shared_ptr<font> boldFont;
    std::shared_ptr<font> normalFont;

private:
    void paintEmptyText(deviceContext& dc);
};

#pragma once
// The painter: draws into a bitmap with the state a screen selects into it (pen, brush, font,
// text colour, background mode), in the manner of the pocket computer's drawing interface. A
// device context never owns its target; memory contexts own a bitmap of their own.

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/geometry.h"

#include <memory>
#include <string_view>

struct pen {
    colour c = black;
    int32_t width = 1; // 1 or 2
    bool null = false;
    static pen solid(colour c, int32_t width = 1) { return {c, width, false}; }
    static pen none() { return {black, 1, true}; }
};

struct brush {
    enum class kind { solid, pattern, null };
    kind style = kind::solid;
    colour c = white;
    std::shared_ptr<const bitmap> tile; // for a pattern brush, repeated from the context's origin
    static brush solid(colour c) { return {kind::solid, c, nullptr}; }
    static brush pattern(std::shared_ptr<const bitmap> tile) {
        return {kind::pattern, black, std::move(tile)};
    }
    static brush none() { return {kind::null, black, nullptr}; }
};

// The stock objects.
inline pen blackPen() {
    return pen::solid(black);
}
inline pen whitePen() {
    return pen::solid(white);
}
inline brush lightGreyBrush() {
    return brush::solid(lightGrey);
}
inline brush whiteBrush() {
    return brush::solid(white);
}
inline brush blackBrush() {
    return brush::solid(black);
}
inline brush nullBrush() {
    return brush::none();
}

// Sides of a rectangle for drawEdge.
enum edgeSide : unsigned { edgeLeft = 1, edgeTop = 2, edgeRight = 4, edgeBottom = 8, edgeAll = 15 };

enum class backgroundMode { transparent, opaque };

// Text layout flags, combined with |.
enum textFormat : unsigned {
    textLeft = 0,
    textCentre = 1,
    textRight = 2,
    textTop = 0,
    textVCentre = 4,     // with textSingleLine
    textBottom = 8,      // with textSingleLine
    textSingleLine = 16, // line feeds are not line breaks
    textNoClip = 32,     // may draw outside the rectangle
};

// One line of text as a context drew it, for whoever watches the drawing (a test that checks
// every text fits its place).
struct drawnText {
    std::string_view line; // one line of the text, without its line break
    rect given;            // the rectangle drawText was given
    unsigned format;       // its textFormat flags
    rect inked;            // where the line went: its measured width by the font's cell
    rect area;             // where the context may draw: its clip within its bitmap
    rect surface;          // its bitmap's bounds
};

class textWatcher {
public:
    virtual ~textWatcher() = default;
    virtual void textDrawn(const drawnText& text) = 0;
};

class deviceContext {
public:
    // A context drawing into a bitmap it does not own.
    explicit deviceContext(bitmap& target);
    // A memory context with a bitmap of its own of the given size (content undefined).
    static std::unique_ptr<deviceContext> createMemory(int32_t width, int32_t height);

    deviceContext(const deviceContext&) = delete;
    deviceContext& operator=(const deviceContext&) = delete;

    bitmap& target() { return *surface; }
    const bitmap& target() const { return *surface; }
    int32_t width() const { return surface->width(); }
    int32_t height() const { return surface->height(); }

    // Drawing is also clipped to this rectangle (the whole bitmap by default).
    void setClip(const rect& clip);
    rect clip() const { return clipRect; }

    // Selection returns what was selected before, so callers can put it back.
    pen selectPen(const pen& p);
    brush selectBrush(const brush& b);
    std::shared_ptr<font> selectFont(std::shared_ptr<font> f);
    const pen& currentPen() const { return penNow; }
    const brush& currentBrush() const { return brushNow; }
    const std::shared_ptr<font>& currentFont() const { return fontNow; }
    colour setTextColour(colour c);
    colour textColour() const { return textNow; }
    colour setBackgroundColour(colour c);
    colour backgroundColour() const { return backgroundNow; }
    backgroundMode setBackgroundMode(backgroundMode mode);
    backgroundMode currentBackgroundMode() const { return modeNow; }

    void fillRect(const rect& r, const brush& b);
    // Outline with the pen (inside the rectangle), interior with the brush.
    void rectangle(const rect& r);
    void moveTo(int32_t x, int32_t y);
    // A line from the current position to (x, y), the end point excluded; (x, y) becomes current.
    void lineTo(int32_t x, int32_t y);
    // A raised mono edge (black outer line, white inner line) on the given sides.
    void drawEdge(const rect& r, unsigned sides);

    void setPixel(int32_t x, int32_t y, colour c);
    colour getPixel(int32_t x, int32_t y) const; // black outside the bitmap

    // Plain copy of w x h pixels from (sx, sy) of the source to (x, y).
    void blockCopy(int32_t x, int32_t y, int32_t w, int32_t h, const deviceContext& source, int32_t sx,
                   int32_t sy);
    // Copy of the source rectangle stretched (nearest pixel) over the destination rectangle; the
    // source may be this context itself.
    void stretchCopy(const rect& destination, const deviceContext& source, const rect& sourceRect);
    // Like stretchCopy from a bitmap, leaving out the source pixels of the key colour.
    void transparentImage(const rect& destination, const bitmap& source, const rect& sourceRect, colour key);

    // Draws text in the selected font and the text colour (over the background colour in opaque
    // mode). Without textSingleLine, line feeds start new lines. Returns the height drawn.
    int32_t drawText(std::string_view utf8, const rect& r, unsigned format);
    // Width and height of the text in the selected font (one line per line feed).
    size2d textExtent(std::string_view utf8) const;

    // Tells the watcher of every line drawText draws from now on; nullptr stops it. The context
    // does not own it.
    void watchText(textWatcher* watcher) { watching = watcher; }
    textWatcher* textWatching() const { return watching; }

private:
    deviceContext() = default;
    void plot(int32_t x, int32_t y, colour c);
    void fillClipped(rect r, colour c);

    std::unique_ptr<bitmap> owned;
    bitmap* surface = nullptr;
    rect clipRect;
    pen penNow = blackPen();
    brush brushNow = whiteBrush();
    std::shared_ptr<font> fontNow;
    colour textNow = black;
    colour backgroundNow = white;
    backgroundMode modeNow = backgroundMode::opaque;
    point position;
    textWatcher* watching = nullptr;
};

// Saves a context's pen, brush, font, colours, background mode and clip; puts them back on scope exit.
class deviceContextSaver {
public:
    explicit deviceContextSaver(deviceContext& dc);
    ~deviceContextSaver();
    deviceContextSaver(const deviceContextSaver&) = delete;
    deviceContextSaver& operator=(const deviceContextSaver&) = delete;

private:
    deviceContext& dc;
    pen savedPen;
    brush savedBrush;
    std::shared_ptr<font> savedFont;
    colour savedText, savedBackground;
    backgroundMode savedMode;
    rect savedClip;
};

/*
 * Turns drawing calls into pixel writes on one bitmap, using whatever pen, brush and clip are
 * selected at the time of the call. Solid fills, outlines and edges go through fillClipped, single
 * pixels through plot, and scaled copies through stretchPixels, while pattern fills and blockCopy
 * cut their area to the clip themselves. Rows are then written without further checks, which is
 * sound only because clipRect stays within the bitmap. Selected state lasts until it is replaced,
 * so a caller that borrows a context puts it back by hand or with a deviceContextSaver.
 */
#include "platform/deviceContext.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

// The bitmap is only borrowed and must outlive the context; owned stays empty here.
deviceContext::deviceContext(bitmap& target) : surface(&target), clipRect(target.bounds()) {}

std::unique_ptr<deviceContext> deviceContext::createMemory(int32_t width, int32_t height) {
    // The default constructor is private, so std::make_unique could not call it.
    std::unique_ptr<deviceContext> dc(new deviceContext());
    dc->owned = std::make_unique<bitmap>(width, height);
    dc->surface = dc->owned.get();
    dc->clipRect = dc->surface->bounds();
    return dc;
}

void deviceContext::setClip(const rect& clip) {
    // The new clip replaces the old one instead of narrowing it, so a nested caller can also widen
    // it. Cutting it to the bitmap is what lets the drawing methods index rows unchecked: on a 100
    // x 50 bitmap, a clip of {-10, 0, 200, 20} becomes {0, 0, 100, 20}.
    clipRect = clip.intersected(surface->bounds());
}

pen deviceContext::selectPen(const pen& p) {
    return std::exchange(penNow, p);
}
brush deviceContext::selectBrush(const brush& b) {
    return std::exchange(brushNow, b);
}
std::shared_ptr<font> deviceContext::selectFont(std::shared_ptr<font> f) {
    // The context shares ownership of the font, and the old one passes to the caller. A null font
    // is allowed: drawText and textExtent then use the system font.
    return std::exchange(fontNow, std::move(f));
}
colour deviceContext::setTextColour(colour c) {
    return std::exchange(textNow, c);
}
colour deviceContext::setBackgroundColour(colour c) {
    return std::exchange(backgroundNow, c);
}
backgroundMode deviceContext::setBackgroundMode(backgroundMode mode) {
    return std::exchange(modeNow, mode);
}

// Holds a reference to the context, which must outlive the saver. The current position and the
// text watcher are not saved, so changes to them remain after the scope.
deviceContextSaver::deviceContextSaver(deviceContext& dc)
    : dc(dc), savedPen(dc.currentPen()), savedBrush(dc.currentBrush()), savedFont(dc.currentFont()),
      savedText(dc.textColour()), savedBackground(dc.backgroundColour()),
      savedMode(dc.currentBackgroundMode()), savedClip(dc.clip()) {}

deviceContextSaver::~deviceContextSaver() {
    dc.selectPen(savedPen);
    dc.selectBrush(savedBrush);
    dc.selectFont(std::move(savedFont));
    dc.setTextColour(savedText);
    dc.setBackgroundColour(savedBackground);
    dc.setBackgroundMode(savedMode);
    // Works even if the clip was narrowed meanwhile, since setClip does not intersect with the
    // current clip.
    dc.setClip(savedClip);
}

void deviceContext::plot(int32_t x, int32_t y, colour c) {
    if (clipRect.contains(x, y))
        surface->setPixel(x, y, c);
}

void deviceContext::fillClipped(rect r, colour c) {
    r = r.intersected(clipRect);
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill(surface->row(y) + r.left, surface->row(y) + r.right, c);
}

void deviceContext::fillRect(const rect& r, const brush& b) {
    if (b.style == brush::kind::null)
        return;
    // A pattern brush without a usable tile is filled with its plain colour, black when made by
    // brush::pattern. This also keeps a zero tile size away from the remainders below.
    if (b.style == brush::kind::solid || !b.tile || b.tile->width() == 0 || b.tile->height() == 0) {
        fillClipped(r, b.c);
        return;
    }
    // The pattern is laid from the context's origin, so neighbouring fills join seamlessly.
    rect area = r.intersected(clipRect);
    const bitmap& tile = *b.tile;
    const int32_t tw = tile.width();
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const colour* source = tile.row(y % tile.height());
        colour* target = surface->row(y);
        // The area lies within the bitmap, so its coordinates are not negative and the remainder
        // is a valid tile column. With a tile 8 wide and area.left 13, the row starts at tile
        // column 5 and wraps to 0 after column 7.
        int32_t column = area.left % tw;
        for (int32_t x = area.left; x < area.right; ++x) {
            target[x] = source[column];
            if (++column == tw)
                column = 0;
        }
    }
}

void deviceContext::rectangle(const rect& r) {
    if (r.empty())
        return;
    // The brush covers the whole rectangle first, and the outline is then painted over its border.
    fillRect(r, brushNow);
    if (penNow.null)
        return;
    // The outline is never thicker than the rectangle: a pen 2 wide on a rectangle 1 high gives w
    // = 1, so the bands do not reach outside it.
    int32_t w = std::min({penNow.width, r.width(), r.height()});
    fillClipped({r.left, r.top, r.right, r.top + w}, penNow.c);
    fillClipped({r.left, r.bottom - w, r.right, r.bottom}, penNow.c);
    fillClipped({r.left, r.top, r.left + w, r.bottom}, penNow.c);
    fillClipped({r.right - w, r.top, r.right, r.bottom}, penNow.c);
}

void deviceContext::moveTo(int32_t x, int32_t y) {
    position = {x, y};
}

void deviceContext::lineTo(int32_t x, int32_t y) {
    point from = position;
    // Moves even when the pen is null, so the next line starts from here in either case.
    position = {x, y};
    if (penNow.null)
        return;
    // Bresenham, leaving out the end point so that joined lines do not draw their corners twice.
    int32_t dx = std::abs(x - from.x), sx = from.x < x ? 1 : -1;
    // dy is kept negative, so error starts as the difference of the two distances. From (0, 0) to
    // (4, 2), dx = 4, dy = -2 and error = 2, and the pixels drawn are (0, 0), (1, 1), (2, 1) and
    // (3, 2).
    int32_t dy = -std::abs(y - from.y), sy = from.y < y ? 1 : -1;
    int32_t error = dx + dy;
    int32_t px = from.x, py = from.y;
    while (px != x || py != y) {
        if (penNow.width <= 1)
            plot(px, py, penNow.c);
        else
            fillClipped(rect::at(px, py, penNow.width, penNow.width), penNow.c);
        // Taken before either step, so both tests judge the same value; when both hold, the line
        // moves diagonally.
        int32_t e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            px += sx;
        }
        if (e2 <= dx) {
            error += dx;
            py += sy;
        }
    }
}

void deviceContext::drawEdge(const rect& r, unsigned sides) {
    if (r.empty())
        return;
    // Inner white line first, the black outer line over it, so corners stay black.
    for (int pass = 0; pass < 2; ++pass) {
        // The white pass is inset by one pixel. For {0, 0, 10, 10}, the white left line is column
        // 1 from row 1 to 8, and the black one is column 0 from row 0 to 9.
        int32_t in = pass == 0 ? 1 : 0;
        colour c = pass == 0 ? white : black;
        if (sides & edgeLeft)
            fillClipped({r.left + in, r.top + in, r.left + in + 1, r.bottom - in}, c);
        if (sides & edgeTop)
            fillClipped({r.left + in, r.top + in, r.right - in, r.top + in + 1}, c);
        if (sides & edgeRight)
            fillClipped({r.right - in - 1, r.top + in, r.right - in, r.bottom - in}, c);
        if (sides & edgeBottom)
            fillClipped({r.left + in, r.bottom - in - 1, r.right - in, r.bottom - in}, c);
    }
}

void deviceContext::setPixel(int32_t x, int32_t y, colour c) {
    plot(x, y, c);
}

colour deviceContext::getPixel(int32_t x, int32_t y) const {
    // Reading is limited by the bitmap only, not by the clip.
    return surface->bounds().contains(x, y) ? surface->pixel(x, y) : black;
}

void deviceContext::blockCopy(int32_t x, int32_t y, int32_t w, int32_t h, const deviceContext& source,
                              int32_t sx, int32_t sy) {
    // Compares bitmaps, not contexts, so two contexts on one bitmap are caught as well. The row
    // copy below could read rows it had already overwritten; stretchCopy reads from a snapshot.
    if (source.surface == surface) {
        stretchCopy(rect::at(x, y, w, h), source, rect::at(sx, sy, w, h));
        return;
    }
    // Row by row: every screen line arrives through here.
    rect area = rect::at(x, y, w, h)
                    .intersected(clipRect)
                    .intersected(rect::at(x - sx, y - sy, source.surface->width(), source.surface->height()));
    for (int32_t row = area.top; row < area.bottom; ++row) {
        // Maps a destination row and column back to the source. The area was also cut to the
        // source bitmap moved by (x - sx, y - sy): with x = 20 and sx = -3, copying starts at
        // column 23 and columns 20 to 22 keep their pixels.
        const colour* from = source.surface->row(row - y + sy) + (area.left - x + sx);
        std::copy(from, from + area.width(), surface->row(row) + area.left);
    }
}

namespace {

// Copies source pixels (nearest) onto the destination, through a private copy of the source part
// when source and destination are the same picture.
template <class put>
void stretchPixels(const rect& destination, const rect& clip, const bitmap& source, const rect& sourceRect,
                   bool samePicture, put&& write) {
    if (destination.empty() || sourceRect.empty())
        return;
    rect area = destination.intersected(clip);
    if (area.empty())
        return;
    // The scale comes from the whole destination, not the clipped area, so a partial repaint picks
    // the same source pixels as a full one.
    const int32_t dw = destination.width(), dh = destination.height();
    const int32_t sw = sourceRect.width(), sh = sourceRect.height();
    // Reading from a copy of the source part keeps a copy within one picture from reading what it
    // has just written.
    const rect part = sourceRect.intersected(source.bounds());
    if (part.empty())
        return;
    bitmap snapshot;
    if (samePicture) {
        snapshot = bitmap(part.width(), part.height());
        for (int32_t y = part.top; y < part.bottom; ++y)
            std::copy(source.row(y) + part.left, source.row(y) + part.right, snapshot.row(y - part.top));
    }
    // The source column of every destination column, worked out once.
    std::vector<int32_t> columns(size_t(area.width()));
    for (int32_t x = area.left; x < area.right; ++x) {
        // For 4 source columns over 8 destination columns, offset 5 takes source column 5 * 4 / 8
        // = 2. The 64-bit product cannot overflow.
        int32_t sxx = sourceRect.left + int32_t(int64_t(x - destination.left) * sw / dw);
        // Counted from the part's left edge, to suit both the snapshot and the source row; -1
        // marks a column outside the source bitmap, whose destination pixels stay untouched.
        columns[size_t(x - area.left)] = sxx >= part.left && sxx < part.right ? sxx - part.left : -1;
    }
    for (int32_t y = area.top; y < area.bottom; ++y) {
        int32_t syy = sourceRect.top + int32_t(int64_t(y - destination.top) * sh / dh);
        if (syy < part.top || syy >= part.bottom)
            continue;
        // Both start at the part's left column.
        const colour* row = samePicture ? snapshot.row(syy - part.top) : source.row(syy) + part.left;
        for (int32_t x = area.left; x < area.right; ++x)
            if (int32_t sxx = columns[size_t(x - area.left)]; sxx >= 0)
                write(x, y, row[sxx]);
    }
}

} // namespace

void deviceContext::stretchCopy(const rect& destination, const deviceContext& source,
                                const rect& sourceRect) {
    // The pixels can be set without a clip test, as stretchPixels visits only the area within
    // clipRect.
    stretchPixels(destination, clipRect, *source.surface, sourceRect, source.surface == surface,
                  [this](int32_t x, int32_t y, colour c) { surface->setPixel(x, y, c); });
}

void deviceContext::transparentImage(const rect& destination, const bitmap& source, const rect& sourceRect,
                                     colour key) {
    stretchPixels(destination, clipRect, source, sourceRect, &source == surface,
                  [this, key](int32_t x, int32_t y, colour c) {
                      // The key is compared with source pixels exactly; near matches are drawn.
                      if (c != key)
                          surface->setPixel(x, y, c);
                  });
}

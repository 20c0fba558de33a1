#include "ui/skin.h"

#include "platform/resources.h"

#include <algorithm>

namespace {

// The triangle of an arrow button: n rows, each a horizontal line drawn with the current pen.
void drawTriangle(deviceContext& dc, const displayMetrics& metrics, int32_t x, int32_t firstRow,
                  arrow direction) {
    const int32_t n = metrics.scaled(6, 12);
    const int32_t cx = x + metrics.lineHeight / 2;
    for (int32_t i = 0; i < n; ++i) {
        int32_t a = direction == arrow::up ? -i : i - (n - 1);
        int32_t b = direction == arrow::up ? i : (n - 1) - i;
        dc.moveTo(cx + a, firstRow + i);
        dc.lineTo(cx + b, firstRow + i);
    }
}

// A picture's whole area, or an empty one when it is missing.
const bitmap emptyPicture;
const bitmap& picture(const std::shared_ptr<const bitmap>& p) {
    return p ? *p : emptyPicture;
}

} // namespace

std::unique_ptr<skin> createSkin(uint32_t setting, displayMetrics metrics) {
    const bool large = metrics.largeScreen;
    switch (setting) {
    case 1:
        return std::make_unique<skinPictute>(metrics, large ? whiteTileLarge : whiteTileSmall);
    case 2:
        return std::make_unique<skinPictute>(metrics, large ? redTileLarge : redTileSmall);
    case 3:
        return std::make_unique<skinPictute>(metrics, large ? blueTileLarge : blueTileSmall);
    default:
        return std::make_unique<skinStandart>(metrics);
    }
}

skinStandart::skinStandart(displayMetrics metrics) : skin(metrics) {
    const bool largeScreen = metrics.largeScreen;
    playBitmap = loadResourceBitmap(largeScreen ? playLarge : playSmall);
    menuIconBitmap = loadResourceBitmap(largeScreen ? menuIconLarge : menuIconSmall);
}

void skinStandart::drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) {
    dc.fillRect({0, 0, width, height}, lightGreyBrush());
    dc.drawEdge({0, 0, width, height}, edgeLeft | edgeBottom);
    if (shape == lineBar::split)
        dc.drawEdge({0, 0, splitPosition(width), height}, edgeRight | edgeBottom);
}

void skinStandart::drawArrowButton(deviceContext& dc, int32_t x, int32_t y, arrow direction) {
    const int32_t l = metrics.lineHeight;
    rect button{x, y - 2, x + l - 1, y + l - 2};
    dc.fillRect(button, lightGreyBrush());
    dc.drawEdge(button, edgeAll);
    const int32_t n = metrics.scaled(6, 12);
    drawTriangle(dc, metrics, x, direction == arrow::up ? y + n - 2 : y + n - 1, direction);
}

void skinStandart::drawMenuIcon(deviceContext& dc, int32_t x, int32_t y) {
    const bitmap& icon = picture(menuIconBitmap);
    int32_t at = metrics.largeScreen ? 1 : 0;
    dc.transparentImage(rect::at(x + at, y + at, icon.width(), icon.height()), icon, icon.bounds(),
                        menuIconKeyColour);
}

void skinStandart::drawScrollBar(deviceContext& dc, const rect& track, const rect& thumb) {
    dc.rectangle(track);
    dc.drawEdge(thumb, edgeAll);
}

void skinStandart::drawFrame(deviceContext& dc, const rect& r) {
    dc.fillRect(r, lightGreyBrush());
    dc.drawEdge(r, edgeAll);
}

skinPictute::skinPictute(displayMetrics metrics, int tileResource) : skin(metrics) {
    const bool largeScreen = metrics.largeScreen;
    tileBitmap = loadResourceBitmap(tileResource);
    playBitmap = loadResourceBitmap(largeScreen ? playPictureLarge : playPictureSmall);
    menuIconBitmap = loadResourceBitmap(largeScreen ? menuIconLarge : menuIconSmall);
}

namespace {

// The pictures of a tile are the square of side lineHeight at its top-left corner, whatever the
// bitmap's size (the large White and Red bitmaps are 55 pixels wide around a 36-pixel square).

// A strip of the square's columns [sourceX, sourceX + sourceWidth) drawn into the destination
// columns: its top and bottom cornerHeight rows copied from the square's own top and bottom, the
// rows between stretched from its middle row, so that both rims show.
void drawTileColumns(deviceContext& dc, const rect& destination, const bitmap& tile, int32_t side,
                     int32_t sourceX, int32_t sourceWidth, int32_t cornerHeight) {
    if (destination.empty() || sourceWidth <= 0)
        return;
    const int32_t c = std::min(cornerHeight, destination.height() / 2), t = side;
    const int32_t x = destination.left, w = destination.width();
    if (c > 0) {
        dc.transparentImage(rect::at(x, destination.top, w, c), tile, rect::at(sourceX, 0, sourceWidth, c),
                            skinKeyColour);
        dc.transparentImage(rect::at(x, destination.bottom - c, w, c), tile,
                            rect::at(sourceX, t - c, sourceWidth, c), skinKeyColour);
    }
    if (destination.height() > 2 * c)
        dc.transparentImage(rect::at(x, destination.top + c, w, destination.height() - 2 * c), tile,
                            rect::at(sourceX, t / 2, sourceWidth, 1), skinKeyColour);
}

// The square stretched over the destination without losing an edge: corners of cornerWidth x
// cornerHeight from the square's corners, the rest from its middle column and row.
void drawTileSlices(deviceContext& dc, const rect& destination, const bitmap& tile, int32_t side,
                    int32_t cornerWidth, int32_t cornerHeight) {
    const int32_t c = std::min(cornerWidth, destination.width() / 2), w = side;
    const int32_t l = destination.left, r = destination.right, t = destination.top, b = destination.bottom;
    drawTileColumns(dc, {l, t, l + c, b}, tile, side, 0, c, cornerHeight);
    drawTileColumns(dc, {l + c, t, r - c, b}, tile, side, w / 2, 1, cornerHeight);
    drawTileColumns(dc, {r - c, t, r, b}, tile, side, w - c, c, cornerHeight);
}

} // namespace

void skinPictute::drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) {
    // Only ever stretched wider or taller, so every edge of the square shows as it is.
    const bitmap& tile = picture(tileBitmap);
    const int32_t l = metrics.lineHeight, h = l / 2;
    const rect leftHalf = rect::at(0, 0, h, l), middle = rect::at(h, 0, 1, l),
               rightHalf = rect::at(h, 0, h, l);
    dc.transparentImage(rect::at(0, 0, h, height), tile, leftHalf, skinKeyColour);
    dc.transparentImage(rect::at(h, 0, width - l, height), tile, middle, skinKeyColour);
    dc.transparentImage(rect::at(width - h, 0, h, height), tile, rightHalf, skinKeyColour);
    if (shape == lineBar::split) {
        int32_t d = splitPosition(width);
        dc.transparentImage(rect::at(d - h, 0, h, height), tile, rightHalf, skinKeyColour);
        dc.transparentImage(rect::at(d, 0, h, height), tile, leftHalf, skinKeyColour);
    }
}

void skinPictute::drawArrowButton(deviceContext& dc, int32_t x, int32_t y, arrow direction) {
    const int32_t l = metrics.lineHeight;
    drawTileSlices(dc, rect::at(x, y - 1, l - 1, l), picture(tileBitmap), l, l / 2, l / 2);
    const int32_t n = metrics.scaled(6, 12);
    drawTriangle(dc, metrics, x, direction == arrow::up ? y + n - 1 : y + n, direction);
}

void skinPictute::drawMenuIcon(deviceContext& dc, int32_t x, int32_t y) {
    const bitmap& icon = picture(menuIconBitmap);
    int32_t at = metrics.largeScreen ? 3 : 0;
    dc.transparentImage(rect::at(x + at, y + at, icon.width(), icon.height()), icon, icon.bounds(),
                        menuIconKeyColour);
}

void skinPictute::drawScrollBar(deviceContext& dc, const rect& track, const rect& thumb) {
    const bitmap& tile = picture(tileBitmap);
    const int32_t l = metrics.lineHeight, h = l / 2;
    // The track is the square's middle row, both side rims kept.
    drawTileSlices(dc, track, tile, l, h, 0);
    drawTileSlices(dc, thumb, tile, l, h, h);
}

void skinPictute::drawFrame(deviceContext& dc, const rect& r) {
    // Corners from the square's own corners, so that its rims show on all four sides also on the
    // large screen; the sides and the middle repeat pixels just drawn, so the order of the copies
    // matters.
    const bitmap& tile = picture(tileBitmap);
    const int32_t l = r.left, t = r.top, w = r.width(), h = r.height();
    const int32_t c = metrics.lineHeight / 2, tw = metrics.lineHeight, th = metrics.lineHeight;
    dc.transparentImage(rect::at(l, t, c, c), tile, rect::at(0, 0, c, c), skinKeyColour);
    dc.stretchCopy(rect::at(l, t + c, c, h - 2 * c), dc, rect::at(l, t + c - 1, c, 1));
    dc.transparentImage(rect::at(l, r.bottom - c, c, c), tile, rect::at(0, th - c, c, c), skinKeyColour);
    dc.transparentImage(rect::at(r.right - c, r.bottom - c, c, c), tile, rect::at(tw - c, th - c, c, c),
                        skinKeyColour);
    dc.stretchCopy(rect::at(r.right - c, t + c, c, h - 2 * c), dc, rect::at(r.right - c, r.bottom - c, c, 1));
    dc.transparentImage(rect::at(r.right - c, t, c, c), tile, rect::at(tw - c, 0, c, c), skinKeyColour);
    dc.stretchCopy(rect::at(l + c, t, w - 2 * c, h), dc, rect::at(l + c - 1, t, 1, h));
}

#include "ui/skin.h"

#include "platform/resources.h"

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

void skinPictute::drawLineBar(deviceContext& dc, int32_t width, int32_t height, lineBar shape) {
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
    dc.transparentImage(rect::at(x, y - 1, l - 1, l), picture(tileBitmap), rect::at(0, 0, l, l),
                        skinKeyColour);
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
    dc.transparentImage(track, tile, rect::at(0, h, l, 1), skinKeyColour);
    dc.transparentImage(thumb, tile, rect::at(0, 0, l, l), skinKeyColour);
}

void skinPictute::drawFrame(deviceContext& dc, const rect& r) {
    // Corners from the tile; the sides and the middle repeat pixels just drawn, so the order of
    // the copies matters.
    const bitmap& tile = picture(tileBitmap);
    const int32_t l = r.left, t = r.top, w = r.width(), h = r.height();
    dc.transparentImage(rect::at(l, t, 9, 9), tile, rect::at(0, 0, 9, 9), skinKeyColour);
    dc.stretchCopy(rect::at(l, t + 9, 9, h - 18), dc, rect::at(l, t + 8, 9, 1));
    dc.transparentImage(rect::at(l, r.bottom - 9, 9, 9), tile, rect::at(0, 9, 9, 9), skinKeyColour);
    dc.transparentImage(rect::at(r.right - 9, r.bottom - 9, 9, 9), tile, rect::at(9, 9, 9, 9), skinKeyColour);
    dc.stretchCopy(rect::at(r.right - 9, t + 9, 9, h - 18), dc, rect::at(r.right - 9, r.bottom - 9, 9, 1));
    dc.transparentImage(rect::at(r.right - 9, t, 9, 9), tile, rect::at(9, 0, 9, 9), skinKeyColour);
    dc.stretchCopy(rect::at(l + 9, t, w - 18, h), dc, rect::at(l + 8, t, 1, h));
}

// The finished screen picture: the application's client picture between the title strip and the
// soft-key bar, and the platform's own parts over it in order: edit boxes, menus, message boxes.

#include "base/texts.h"
#include "platform/windowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace windowDrawing;

namespace {

// The title strip and the caption bars of message boxes both use this pair, so a change here
// recolours both.
constexpr colour titleTop = rgb(36, 84, 168);
constexpr colour titleBottom = rgb(12, 40, 104);
constexpr colour barTop = rgb(72, 72, 80);
constexpr colour barBottom = rgb(26, 26, 30);
constexpr colour barEdge = rgb(128, 128, 138);
constexpr colour barDivider = rgb(100, 100, 110);
constexpr colour shadow = rgb(72, 72, 72);
constexpr colour buttonFace = rgb(222, 228, 238); // bluish: no grey of antialiased text
constexpr colour separatorGrey = rgb(150, 150, 150);
constexpr colour errorRed = rgb(204, 32, 32);
constexpr colour warningYellow = rgb(248, 196, 0);
constexpr colour informationBlue = rgb(32, 84, 200);

colour blend(colour a, colour b, double t) {
    auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return rgb(mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)), mix(blueOf(a), blueOf(b)));
}

void gradient(deviceContext& dc, const rect& r, colour top, colour bottom) {
    // Divides by one less than the height so that the last row gets exactly the bottom colour:
    // five rows take t = 0, 0.25, 0.5, 0.75 and 1. The minimum of 1 avoids a division by zero for
    // a single row, which takes the top colour.
    int32_t h = std::max(1, r.height() - 1);
    for (int32_t y = r.top; y < r.bottom; ++y)
        fill(dc, {r.left, y, r.right, y + 1}, blend(top, bottom, double(y - r.top) / h));
}

// Pixels whose centres lie within the shape.
template <class inside> void plotShape(deviceContext& dc, const rect& box, colour c, inside test) {
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            if (test(x + 0.5, y + 0.5))
                dc.setPixel(x, y, c);
}

void fillCircle(deviceContext& dc, double cx, double cy, double radius, colour c) {
    // Rounds outwards so that no pixel of the circle is missed; the right and bottom edges are
    // exclusive. A centre of 9.5 with radius 3.5 gives 6 to 13, which is the seven pixels 6 to 12.
    rect box{int32_t(std::floor(cx - radius)), int32_t(std::floor(cy - radius)),
             int32_t(std::ceil(cx + radius)), int32_t(std::ceil(cy + radius))};
    plotShape(dc, box, c, [&](double x, double y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
}

// A right-pointing arrow of the given height with its tip just left of tipX.
void rightArrow(deviceContext& dc, int32_t tipX, int32_t centreY, int32_t height, colour c) {
    // Each row starts at base and gets shorter away from the middle. A height of 9 gives half = 4
    // and base = tipX - 5: the middle row is five pixels long and ends at tipX - 1, the outermost
    // rows are one pixel long.
    int32_t half = height / 2, base = tipX - half - 1;
    for (int32_t dy = -half; dy <= half; ++dy) {
        int32_t length = half - std::abs(dy) + 1;
        fill(dc, {base, centreY + dy, base + length, centreY + dy + 1}, c);
    }
}

// The box is taken as square: its width alone sets the size and the centre of the icon.
void drawIcon(deviceContext& dc, const rect& box, boxIcon icon) {
    double size = box.width();
    double cx = box.left + size / 2, cy = box.top + size / 2;
    // Takes its corners as fractions of the icon's size and rounds each edge to a whole pixel. In
    // a box 32 wide, 0.44 to 0.56 becomes 14 to 18, a bar of four pixels.
    auto bar = [&](double x0, double y0, double x1, double y1, colour c) {
        fill(dc,
             {int32_t(std::lround(box.left + x0 * size)), int32_t(std::lround(box.top + y0 * size)),
              int32_t(std::lround(box.left + x1 * size)), int32_t(std::lround(box.top + y1 * size))},
             c);
    };
    switch (icon) {
    case boxIcon::error: {
        fillCircle(dc, cx, cy, size / 2, errorRed);
        double reach = size * 0.22, half = size * 0.07;
        plotShape(dc, box, white, [&](double x, double y) {
            double dx = x - cx, dy = y - cy;
            bool near = std::abs(dx) <= reach && std::abs(dy) <= reach;
            // A pixel belongs to the cross when it is near either diagonal. Its distance from a
            // diagonal is |dx - dy| or |dx + dy| divided by the square root of 2, hence the factor
            // 1.414; half is thus half the thickness of a stroke, and reach cuts off the ends.
            return near && (std::abs(dx - dy) <= half * 1.414 || std::abs(dx + dy) <= half * 1.414);
        });
        break;
    }
    case boxIcon::warning: {
        double top = box.top + size * 0.04, bottom = box.top + size * 0.96, halfBase = size * 0.5;
        plotShape(dc, box, warningYellow, [&](double x, double y) {
            if (y < top || y > bottom)
                return false;
            // The triangle's half-width grows evenly from nothing at the top to halfBase at the
            // bottom; midway down it is a quarter of the icon's size.
            return std::abs(x - cx) <= (y - top) / (bottom - top) * halfBase;
        });
        bar(0.44, 0.30, 0.56, 0.70, black);
        bar(0.44, 0.76, 0.56, 0.88, black);
        break;
    }
    case boxIcon::information:
        fillCircle(dc, cx, cy, size / 2, informationBlue);
        bar(0.44, 0.18, 0.56, 0.30, white);
        bar(0.44, 0.38, 0.56, 0.80, white);
        break;
    }
}

} // namespace

// Rebuilds the whole screen picture from back to front on every call. Nothing is erased
// separately: each part simply covers what was drawn before it, so the order of the blocks decides
// what lies on top.
void windowCore::compose() {
    int32_t sw = screenWidth();
    // Client row 0 lands at screen row barHeight, just below the title strip. Both bitmaps must be
    // at least sw pixels wide.
    for (int32_t y = 0; y < clientHeight(); ++y)
        std::copy_n(clientBitmap.row(y), sw, screenBitmap.row(y + barHeight));
    deviceContext dc(screenBitmap);
    dc.watchText(textsWatched);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.selectPen(blackPen());

    // The title strip.
    rect title = rect::at(0, 0, sw, barHeight);
    gradient(dc, title, titleTop, titleBottom);
    // This font and the white text colour stay selected for the soft-key labels further down.
    dc.selectFont(barFont);
    dc.setTextColour(white);
    dc.drawText(config.title, {px(6), 0, sw - px(6), barHeight}, textLeft | textVCentre | textSingleLine);

    // The soft-key bar; a dialog in front leaves it empty.
    rect keys = softKeyRect();
    gradient(dc, keys, barTop, barBottom);
    fill(dc, {keys.left, keys.top, keys.right, keys.top + 1}, barEdge);
    if (!activeDialog()) {
        bool leftDown = (press == pressTarget::leftKey && keyPressed);
        // The right key also stays lit while its menu is open, after the press itself has ended.
        bool rightDown = (press == pressTarget::rightKey && keyPressed) || !menus.empty();
        rect left = leftKeyRect(), right = rightKeyRect();
        // Leaves the bar's top row out of both keys, so that a highlight does not cover the edge
        // line.
        left.top = right.top = keys.top + 1;
        if (leftDown && !bar.leftText.empty())
            fill(dc, left, highlight);
        if (rightDown && !bar.rightText.empty())
            fill(dc, right, highlight);
        if (!bar.leftText.empty() && !bar.rightText.empty())
            fill(dc, {right.left, keys.top + px(5), right.left + 1, keys.bottom - px(5)}, barDivider);
        dc.drawText(bar.leftText, left, textCentre | textVCentre | textSingleLine);
        dc.drawText(bar.rightText, right, textCentre | textVCentre | textSingleLine);
    }

    // Edit boxes, inside the client area.
    {
        deviceContextSaver saved(dc);
        // The clip belongs to this block alone; if it stayed in force, menus and message boxes
        // would be cut to the client area as well.
        dc.setClip(clientRect());
        for (editBoxImpl* box : editBoxes)
            if (editBoxVisible(box))
                box->draw(dc, barHeight, focused == box);
    }

    // The soft-key menus.
    dc.selectFont(menuFont);
    int32_t shadowSize = px(2);
    for (size_t level = 0; level < menus.size(); ++level) {
        openMenu& m = *menus[level];
        // The shadow is two strips that show past the box, below and to the right. With a shadow
        // of 2, a box from 10,10 to 50,40 gets 12 to 52 across at rows 40 to 42, and 50 to 52
        // across at rows 12 to 40.
        fill(dc, {m.box.left + shadowSize, m.box.bottom, m.box.right + shadowSize, m.box.bottom + shadowSize},
             shadow);
        fill(dc, {m.box.right, m.box.top + shadowSize, m.box.right + shadowSize, m.box.bottom}, shadow);
        fill(dc, m.box, white);
        frame(dc, m.box, px(1), black);
        for (size_t i = 0; i < m.items->size(); ++i) {
            const menuItem& item = (*m.items)[i];
            // itemRects runs parallel to items and needs an entry for separators too.
            rect r = m.itemRects[i];
            if (item.isSeparator()) {
                int32_t mid = (r.top + r.bottom) / 2;
                fill(dc, {r.left + px(4), mid, r.right - px(4), mid + px(1)}, separatorGrey);
                continue;
            }
            // An item is also lit while the next menu level was opened from it, so the path to the
            // innermost submenu stays visible.
            bool lit =
                m.highlight == int(i) || (level + 1 < menus.size() && menus[level + 1]->openedFrom == int(i));
            colour ink = lit ? white : black;
            if (lit)
                fill(dc, r, highlight);
            int32_t mid = (r.top + r.bottom) / 2;
            if (item.radioMark)
                fillCircle(dc, r.left + px(9) + 0.5, mid + 0.5, 3.5 * scale, ink);
            dc.setTextColour(ink);
            dc.drawText(item.text, {r.left + px(18), r.top, r.right - px(16), r.bottom},
                        textLeft | textVCentre | textSingleLine);
            if (item.shortcut != 0)
                dc.drawText(shortcutText(item.shortcut),
                            {r.left + px(18), r.top, r.right - px(menuShortcutMargin), r.bottom},
                            textRight | textVCentre | textSingleLine);
            // The | 1 makes the height odd, 8 becoming 9, so that the arrow has a middle row for
            // its tip.
            if (!item.submenu.empty())
                rightArrow(dc, r.right - px(6), mid, px(8) | 1, ink);
        }
    }

    // Message boxes, the newest in front.
    for (openBox* box : boxes) {
        rect f = box->frame;
        fill(dc, {f.left + shadowSize, f.bottom, f.right + shadowSize, f.bottom + shadowSize}, shadow);
        fill(dc, {f.right, f.top + shadowSize, f.right + shadowSize, f.bottom}, shadow);
        fill(dc, f, white);
        frame(dc, f, 1, black);
        gradient(dc, box->captionBar, titleTop, titleBottom);
        // Font and colour are set anew for each box, since the box before leaves its text font and
        // button colour selected.
        dc.selectFont(boxCaptionFont);
        dc.setTextColour(white);
        rect caption = box->captionBar;
        caption.left += px(6);
        caption.right -= px(6);
        dc.drawText(box->caption, caption, textLeft | textVCentre | textSingleLine);
        drawIcon(dc, box->iconRect, box->icon);
        dc.selectFont(boxFont);
        dc.setTextColour(black);
        // Centres the lines vertically: two lines of 16 in a height of 60 start 14 below the top.
        // Text taller than its area starts at the top instead of running up into the caption. The
        // cast of the line count keeps the subtraction signed, so that it can go negative.
        int32_t firstLine =
            box->textRect.top +
            std::max(0, (box->textRect.height() - int32_t(box->lines.size()) * box->lineHeight) / 2);
        for (size_t i = 0; i < box->lines.size(); ++i) {
            rect line = rect::at(box->textRect.left, firstLine + int32_t(i) * box->lineHeight,
                                 box->textRect.width(), box->lineHeight);
            dc.drawText(box->lines[i], line, textLeft | textTop | textSingleLine);
        }
        for (size_t i = 0; i < box->buttonRects.size(); ++i) {
            rect b = box->buttonRects[i];
            // At most one button is drawn pressed; an index outside the list leaves them all
            // raised.
            bool down = box->pressedButton == int(i);
            fill(dc, b, down ? highlight : buttonFace);
            frame(dc, b, 1, black);
            dc.setTextColour(down ? white : black);
            // buttonAnswers runs parallel to buttonRects. Cancel is the fallback, so a new answer
            // needs its own case here or it will be labelled as Cancel.
            const textId label = box->buttonAnswers[i] == boxAnswer::ok    ? textId::answerOk
                                 : box->buttonAnswers[i] == boxAnswer::yes ? textId::answerYes
                                 : box->buttonAnswers[i] == boxAnswer::no  ? textId::answerNo
                                                                           : textId::answerCancel;
            dc.drawText(textOf(label), b, textCentre | textVCentre | textSingleLine);
        }
    }
}

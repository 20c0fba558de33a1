/*
 * Edits a form curve in place through a borrowed pointer: strokes, shapes and transformations
 * write straight into it and then report the project as changed. paint lays out the buttons and
 * the curve box and stores their rectangles; tap and strokeTo test points against those, so a
 * paint has to come first. tap gives an open pop-up the first chance, then the buttons, and
 * otherwise starts a stroke, which move continues from the last point kept in the editor context.
 * The opening line is held only by a weak link, because it may go first.
 */
#include "editor/screenFormEditor.h"

#include "base/texts.h"
#include "editor/editorCommands.h"
#include "editor/formLine.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "ui/activeWindow.h"
#include "ui/skin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr colour curveGreen = rgb(32, 224, 32);

// Copies an icon unscaled from its origin; parts of the size beyond the picture stay as they were.
void drawIcon(deviceContext& dc, const std::shared_ptr<const bitmap>& icon, int32_t x, int32_t y, int32_t w,
              int32_t h) {
    if (icon)
        dc.transparentImage(rect::at(x, y, w, h), *icon, rect::at(0, 0, w, h), skinKeyColour);
}

// The right and bottom edges count as inside. An empty rectangle holds nothing, so a button not
// yet laid out cannot be hit.
bool containsWithEdges(const rect& r, int32_t x, int32_t y) {
    return !r.empty() && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Every point negated; -32768 has no negation and becomes 32767.
void negate(formCurve& c, size_t count) {
    for (size_t i = 0; i < count; ++i)
        c[i] = c[i] == -32768 ? int16_t(32767) : int16_t(-c[i]);
}

} // namespace

menu formShapeMenu() {
    const auto item = [](textId text, int command) { return menuItem::entry(textOf(text), command); };
    return {{item(textId::menuShapeSine, commandShapeSine), item(textId::menuShapeSquare, commandShapeSquare),
             item(textId::menuShapeSawUp, commandShapeSawUp),
             item(textId::menuShapeSawDown, commandShapeSawDown),
             item(textId::menuShapeTriangle, commandShapeTriangle),
             item(textId::menuShapePower, commandShapePower), item(textId::menuShapeLine, commandShapeLine)}};
}

menu formChangeMenu() {
    const auto item = [](textId text, int command) { return menuItem::entry(textOf(text), command); };
    return {{item(textId::menuMirrorHorizontally, commandMirrorHorizontally),
             item(textId::menuMirrorVertically, commandMirrorVertically),
             item(textId::menuDuplicate, commandDuplicate),
             item(textId::menuTakeLeftPart, commandTakeLeftPart),
             item(textId::menuMirrorLeftHorizontally, commandMirrorLeftHorizontally),
             item(textId::menuMirrorLeftVertically, commandMirrorLeftVertically)}};
}

char formShapeOf(int command) {
    switch (command) {
    case commandShapeSine:
        return 's';
    case commandShapeSquare:
        return 'm';
    case commandShapeSawUp:
        return 'p';
    case commandShapeSawDown:
        return 'P';
    case commandShapeTriangle:
        return 'q';
    case commandShapePower:
        return 'e';
    case commandShapeLine:
        return 'l';
    default:
        // 0 tells menuCommandChosen that the command is no shape and goes to changeFormCurve.
        return 0;
    }
}

void changeFormCurve(formCurve& c, int command) {
    switch (command) {
    case commandMirrorHorizontally: // the curve reversed in time
        std::reverse(c.begin(), c.end());
        break;
    case commandMirrorVertically:
        negate(c, 1024);
        break;
    // Filling from the top down works in place: c[1022] takes c[1021] and c[512] takes c[1]. A
    // source never lies above its target, so it has not been overwritten yet.
    case commandDuplicate: // duplicate: the odd points, in order, make the upper half; the lower half copies
                           // it
        for (size_t k = 0; k < 512; ++k)
            c[1023 - k] = c[1023 - 2 * k];
        std::copy(c.begin() + 512, c.end(), c.begin());
        break;
    case commandTakeLeftPart: // take the left part: new c[j] = old c[j / 2 + 1], points 1 to 512 each twice
        for (size_t k = 0; k < 512; ++k) {
            // Also in place from the top: c[1022] and c[1023] take old c[512], and at the end c[0]
            // and c[1] take old c[1]. The source index 512 - k stays below the points already
            // written. Old point 0 is dropped.
            c[1022 - 2 * k] = c[512 - k];
            c[1023 - 2 * k] = c[1022 - 2 * k];
        }
        break;
    case commandMirrorLeftHorizontally:
        std::reverse(c.begin(), c.begin() + 512);
        break;
    case commandMirrorLeftVertically:
        negate(c, 512);
        break;
    default:
        break;
    }
}

screenFormEditor::screenFormEditor(uiContext& ui, formEditorContext& editor, formLine* line, formCurve* curve,
                                   int32_t lowLabel, int32_t highLabel)
    : screen(ui), editor(editor), curve(curve), lowLabel(lowLabel), highLabel(highLabel) {
    // Without a line the link stays empty, and each later lock gives nothing.
    if (line)
        formLineRef = line->weakLink();
    const bool large = ui.metrics.largeScreen;
    shapeIcon = loadResourceBitmap(large ? shapeIconLarge : shapeIconSmall);
    changeIcon = loadResourceBitmap(large ? changeIconLarge : changeIconSmall);
    okIcon = loadResourceBitmap(large ? okIconLarge : okIconSmall);
}

screenFormEditor::~screenFormEditor() {
    // The project (and the curve with it) may already be gone when the screens are dropped, so
    // the line only learns that its plot is stale and recomputes it when it is next drawn.
    if (std::shared_ptr<formLine> line = formLineRef.lock())
        line->curveEdited();
    // Menus opened here were given this object as their menuOwner, so the pop-up is closed before
    // that base is destroyed.
    closePopup();
}

void screenFormEditor::paint(deviceContext& dc, int32_t w, int32_t h) {
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    dc.fillRect({0, 0, w, h}, backgroundBrush());
    const displayMetrics& m = ui.metrics;
    const int32_t l = m.lineHeight, bottom = l + 12;
    // A framed button: its icon (x, y, width, height within it), then its text from textX on.
    auto drawButton = [&](const rect& box, const std::shared_ptr<const bitmap>& icon,
                          std::array<int32_t, 4> place, const std::string& text, int32_t textX) {
        activeSkin->drawFrame(dc, box);
        drawIcon(dc, icon, box.left + place[0], box.top + place[1], place[2], place[3]);
        if (!text.empty())
            dc.drawText(text, {box.left + textX, box.top, box.right, box.bottom},
                        textLeft | textVCentre | textSingleLine);
    };

    // The scaled pair is a right edge, not a width: less the left 8 it gives 80 or 160, as wide as
    // the change button.
    rect& choose = buttons[0];
    choose = {8, 8, m.scaled(88, 168), bottom};
    drawButton(choose, shapeIcon, {m.scaled(2, 4), m.scaled(3, 6), m.scaled(20, 40), m.scaled(16, 32)},
               textOf(textId::formChooseButton), m.scaled(24, 48));

    rect& change = buttons[1];
    const int32_t changeLeft = choose.right + 8;
    change = {changeLeft, 8, changeLeft + m.scaled(80, 160), bottom};
    drawButton(change, changeIcon, {m.scaled(2, 4), m.scaled(3, 6), m.scaled(18, 36), m.scaled(18, 36)},
               textOf(textId::formChangeButton), m.scaled(20, 40));

    rect& ok = buttons[2];
    ok = {w - l - 12, 8, w - 8, bottom};
    drawButton(ok, okIcon, {m.scaled(3, 4), m.scaled(3, 5), m.scaled(16, 32), m.scaled(16, 32)}, {}, 0);

    // The box is 131 rows high; the curve uses rows 2 to 129, which leaves room for the frame.
    curveArea = {8, bottom + 6, w - 8, bottom + 137};
    drawCurveArea(dc);

    if (lowLabel != 0 || highLabel != 0) {
        const colour before = dc.setTextColour(white);
        const rect labels{curveArea.left, curveArea.bottom, curveArea.right, curveArea.bottom + 32};
        const std::array<int64_t, 3> values = labelValues();
        static constexpr unsigned alignments[] = {textLeft, textCentre, textRight};
        for (size_t k = 0; k < 3; ++k) {
            char text[24];
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(values[k]));
            dc.drawText(text, labels, alignments[k] | textTop | textSingleLine);
        }
        dc.setTextColour(before);
    }

    // Painted last so that an open menu covers the curve and the labels.
    if (activeWindow* popup = currentPopup())
        popup->paint(dc);
}

std::array<int64_t, 3> screenFormEditor::labelValues() const {
    std::array<int64_t, 3> values{};
    // 64 bits keep the span from overflowing. Labels 100 and 201 give 100 + floor(50.5) = 150 in
    // the middle, and floor also rounds down when the span is negative.
    const int64_t span = int64_t(highLabel) - int64_t(lowLabel);
    for (int64_t k = 0; k < 3; ++k)
        values[size_t(k)] = lowLabel + int64_t(std::floor(double(span * k) * 0.5));
    return values;
}

void screenFormEditor::drawCurveArea(deviceContext& dc) {
    drawCurveBox(dc, curveArea);
}

// The area is a parameter because the same drawing serves the window, at curveArea, and a buffer,
// at the origin.
void screenFormEditor::drawCurveBox(deviceContext& dc, const rect& area) {
    deviceContextSaver keep(dc);
    dc.selectPen(whitePen());
    dc.selectBrush(blackBrush());
    dc.rectangle(area);
    const int32_t span = area.width();
    if (span <= 0)
        return;
    // Arithmetic shift: -32768..32767 become -64..63, so the curve spans rows t + 2 to t + 129.
    auto rowOf = [&](size_t i) { return area.top + 65 - ((*curve)[i] >> 9); };
    dc.selectPen(pen::solid(curveGreen, 2));
    dc.moveTo(area.left, rowOf(0));
    // x stays below the right edge, so the index stays below 1024: with a span of 224 the last
    // column reads 223 * 1024 / 224 = 1019.
    for (int32_t x = area.left; x < area.right; ++x)
        dc.lineTo(x, rowOf(size_t((x - area.left) * 1024 / span)));
}

void screenFormEditor::tap(uint16_t x, uint16_t y) {
    if (activeWindow* popup = currentPopup()) {
        // Not tapPopup: a tap the pop-up did not take goes on to act on the editor.
        const bool consumed = popup->tap(x, y);
        closePopup();
        ui.repaint();
        if (consumed)
            return;
    }
    // 3 is one past the last button index and sends the switch to default, where the tap starts a
    // stroke.
    pressedButton = 3;
    for (uint32_t i = 0; i < buttons.size(); ++i) {
        if (containsWithEdges(buttons[i], x, y)) {
            pressedButton = i;
            break;
        }
    }
    switch (pressedButton) {
    case 0:
        openPopup(std::make_unique<menuWindow>(*this, formShapeMenu(), x, y, this));
        ui.repaint();
        break;
    case 1:
        openPopup(std::make_unique<menuWindow>(*this, formChangeMenu(), x, y, this));
        ui.repaint();
        break;
    case 2:
        // The curve is certainly alive now: the line may show it at once.
        if (std::shared_ptr<formLine> line = formLineRef.lock())
            line->updateThumbnail();
        editor.closeChildScreen();
        ui.repaint();
        break;
    default:
        strokeTo(x, y, true);
        break;
    }
}

void screenFormEditor::move(uint16_t x, uint16_t y) {
    strokeTo(x, y, false);
}

bool screenFormEditor::strokeTo(int32_t x, int32_t y, bool start) {
    const int32_t l = curveArea.left, t = curveArea.top, r = curveArea.right;
    if (r <= l) // not laid out yet
        return false;
    // Points slightly outside still count and are pulled onto the nearest row; farther ones are
    // refused, leaving the curve and the last stroke point alone.
    if (y < t - 4 || y > t + 144)
        return false;
    auto clampY = [t](int32_t v) { return std::clamp(v, t + 1, t + 128); };
    y = clampY(y);
    x = std::clamp(x, l, r);
    // A stroke that goes on from an earlier one starts inside the box whatever that one's box was.
    int32_t px = x, py = y;
    if (!start) {
        const strokePoint last = editor.lastStroke();
        px = std::clamp(int32_t(last.x), l, r);
        py = clampY(last.y);
    }
    // A single tap paints the width of one pixel.
    if (x == px)
        x = x == l ? px + 1 : px - 1;

    // Scaling by 1023 rather than 1024 keeps the right edge, x = r, on the last point.
    const int32_t i1 = ((x - l) * 1023) / (r - l), i0 = ((px - l) * 1023) / (r - l);
    // Row t + 1 gives 63 * 512 = 32256 and row t + 128 gives -64 * 512 = -32768, so clamped rows
    // fit int16_t.
    auto value = [t](int32_t at) { return (t + 64 - at) * 512; };
    const int32_t vEnd = value(y), vStart = value(py);
    // On a box wider than 1023 pixels two columns can share an index; then no point is written,
    // and the division by n never meets 0.
    if (i0 != i1) {
        // The end point is left for the next step, which starts there.
        const int32_t n = std::abs(i1 - i0), step = i1 > i0 ? 1 : -1;
        // From index 100 at 0 to index 104 at 2048, points 100 to 103 get 0, 512, 1024 and 1536.
        // The product stays under 67 million, within 32 bits.
        for (int32_t j = 0; j < n; ++j)
            (*curve)[size_t(i0 + j * step)] = static_cast<int16_t>(vStart + (j * (vEnd - vStart)) / n);
    }
    // The clamped position is kept, so the next move joins on where this step ended, at the point
    // left unwritten.
    editor.strokeEnded({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    redrawBoxAtOnce();
    editor.projectChanged();
    return true;
}

void screenFormEditor::redrawBoxAtOnce() {
    window* mainWindow = ui.mainWindow();
    if (!mainWindow)
        return;
    deviceContext& dc = mainWindow->beginDirectDrawing();
    // The box is composed in a buffer and copied over whole, so the black fill is not seen without
    // its curve during a stroke.
    deviceContext& box = beginBuffer(dc, curveArea.width(), curveArea.height());
    drawCurveBox(box, rect::at(0, 0, curveArea.width(), curveArea.height()));
    flushBuffer(curveArea.left, curveArea.top);
    // A menu still open over the box stays on top.
    if (activeWindow* popup = currentPopup())
        popup->paint(dc);
    mainWindow->endDirectDrawing();
}

// Nothing is redrawn here: tap asks for a repaint after each tap it hands to a pop-up.
void screenFormEditor::menuCommandChosen(int command) {
    if (char shape = formShapeOf(command))
        fillFormCurve(*curve, shape);
    else
        changeFormCurve(*curve, command);
    editor.projectChanged();
}

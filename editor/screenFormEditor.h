#pragma once
// The full-window editor of one form curve: the curve drawn freehand in a black box, replaced by a
// built-in shape ("Выбрать"), transformed ("Изменить"), and left with the check-mark button. Every
// change goes straight into the effect's curve and marks the project changed.

#include "editor/formEditorContext.h"
#include "effects/formCurve.h"
#include "platform/window.h"
#include "ui/screen.h"

#include <array>
#include <cstdint>
#include <memory>

class formLine;

// "Выбрать": the seven built-in shapes.
menu formShapeMenu();
// "Изменить": the six transformations of the curve.
menu formChangeMenu();
// The fillFormCurve shape of a shape command, or 0 for another command.
char formShapeOf(int command);

class screenFormEditor : public screen, public menuOwner, public bufferedDrawing {
public:
    // The line that opened the editor is told when the editor goes; the labels are the axis
    // numbers under the box (none when both are 0).
    screenFormEditor(uiContext& ui, formEditorContext& editor, formLine* line, formCurve* curve,
                     int32_t lowLabel, int32_t highLabel);
    ~screenFormEditor() override;

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void tap(uint16_t x, uint16_t y) override;
    void move(uint16_t x, uint16_t y) override;
    void menuCommandChosen(int command) override;

    // The curve box over curveArea.
    void drawCurveArea(deviceContext& dc);
    // One step of a stroke to (x, y), the first of a stroke when start is set; writes the curve,
    // redraws the box at once and marks the project. False when the point is too far off the box.
    bool strokeTo(int32_t x, int32_t y, bool start);

    // The three labels' numbers: low, the midpoint rounded down, high.
    std::array<int64_t, 3> labelValues() const;

    formEditorContext& editor;
    formCurve* curve;
    // Dies with the line: the project editor may be rebuilt or dropped while this editor is open.
    std::weak_ptr<formLine> formLineRef;
    std::array<rect, 3> buttons{}; // "Выбрать", "Изменить", the check mark, as last painted
    rect curveArea;                // as last painted
    uint32_t pressedButton = 3;    // of the last tap; 3 for none
    std::shared_ptr<const bitmap> shapeIcon, changeIcon, okIcon;
    int32_t lowLabel, highLabel;

private:
    void drawCurveBox(deviceContext& dc, const rect& area);
    void redrawBoxAtOnce();
};

// Applies a command of the "Изменить" menu to the curve; other commands change nothing.
void changeFormCurve(formCurve& curve, int command);

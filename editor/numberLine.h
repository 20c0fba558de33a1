#pragma once
// A line that shows and edits one integer parameter: arrow buttons that step it (faster while
// held), an in-place edit box for typing it, and on frequency lines a menu of musical notes.

#include "effects/effectTable.h"
#include "effects/musicalNotes.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class editBox;

// The value as the line shows it: "1000 Гц", "100 %", "3,000 c", "2" or "∞".
std::string formatNumber(numberKind kind, int32_t value);
// Raises the value to its kind's lower bound or lowers it to the upper bound (frequencies: half
// the sample rate).
int32_t clampValue(numberKind kind, int32_t value, uint32_t sampleRate);
// Converts typed text as a decimal number: leading blanks skipped, optional sign, stops at the
// first non-digit, no digits give 0.
int32_t parseNumber(const std::string& text);

class numberLine : public scrLine, public editOwner, public menuOwner {
public:
    numberLine(screenWithLinesAndScrolling* owner, std::string label, numberKind kind, int32_t* value);
    ~numberLine() override;

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void endEdit() override;
    void cancelEdit() override;
    void menuItemChosen(uint32_t index) override;

    // Adds step (scaled by how long the stylus is held), clamps, marks the project and redraws
    // the line straight onto the window.
    void stepValue(int32_t step);

    numberKind kind;
    int32_t* value;
    std::unique_ptr<editBox> edit;
    noteMenu notes;

private:
    void markProject();
};

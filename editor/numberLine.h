#pragma once
// A line that shows and edits one integer parameter: arrow buttons that step it (faster while
// held), an in-place edit box for typing it, and on frequency lines a menu of musical notes.

#include "editor/screenProjectEditor.h"
#include "effects/effectTable.h"
#include "effects/musicalNotes.h"
#include "platform/window.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class editBox;

// The value as the line shows it: "1000 Гц", "100 %", "3,000 c", "2" or "∞".
std::string formatNumber(numberKind kind, int32_t value);
// Raises the value to its kind's lower bound or lowers it to the upper bound (frequencies: half
// the sample rate).
int32_t clampValue(numberKind kind, int32_t value, uint32_t sampleRate);
// Reads what was typed into a line of the kind: a whole number with an optional sign, blanks
// around it, optionally followed by the unit the line shows ("Гц", "%"). On time lines a whole
// number is milliseconds, and a number with a decimal comma or point, or one followed by "c", is
// seconds, rounded to the millisecond ("1,5" is 1500). Nothing when the text is no such number.
// A number too large for any field comes back saturated, still outside every range.
std::optional<int64_t> readTypedValue(numberKind kind, const std::string& text);
// What the user is told about typed text that is no number, and about a number outside the
// kind's range that was replaced by the nearest bound, stored.
std::string notANumberText(numberKind kind);
std::string outOfRangeText(numberKind kind, uint32_t sampleRate, int32_t stored);

// The note menu's items, each sending its place among the notes after commandFirstNote.
menu noteMenuOf(const noteMenu& notes);

class numberLine : public editorLine, public editOwner, public menuOwner {
public:
    numberLine(screenProjectEditor* owner, std::string label, numberKind kind, int32_t* value);
    ~numberLine() override;

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void endEdit() override;
    void cancelEdit() override;
    void menuCommandChosen(int command) override;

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

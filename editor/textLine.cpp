/*
 * Shows an optional text beside its label and edits it through an edit box laid over the line. tap
 * opens the box and announces it to the ui; endEdit and cancelEdit drop it and announce the
 * closing, and only endEdit writes the text back. wavFileLine keeps the drawing but replaces the
 * tap.
 */
#include "editor/textLine.h"

#include "editor/editorContext.h"
#include "editor/parameterLine.h"
#include "platform/window.h"
#include "ui/skin.h"

textLine::textLine(screenProjectEditor* owner, std::string label, std::optional<std::string>* value)
    : editorLine(owner, std::move(label)), value(value) {}

textLine::~textLine() {
    // A line can be destroyed while its box is open, so the ui is told here as well.
    owner->ui.editClosed(*this);
}

void textLine::draw(deviceContext& target, int32_t lineY) {
    const int32_t w = owner->usableWidth(), r = owner->rowHeight, s = valueColumnWidth(w);
    deviceContext& dc = beginParameterLine(*this, target, lineY, w - s - 5);
    if (*value)
        dc.drawText(**value, {w - s, 0, w, r}, textSingleLine | textVCentre | textLeft);
    flushBuffer(0, lineY);
}

void textLine::tap(int32_t) {
    window* mainWindow = owner->ui.mainWindow();
    if (!mainWindow)
        return;
    // The box is filled from **value below, which needs a string to exist.
    if (!*value)
        *value = std::string();
    const int32_t w = owner->usableWidth(), r = owner->rowHeight, s = valueColumnWidth(w);
    // The box begins 5 pixels left of the value column, where the label's space ends.
    edit = mainWindow->createEditBox(rect::at(w - s - 5, y, s + 7, r - 1), owner->boldFont, **value);
    edit->focus();
    edit->selectAll();
    owner->ui.editOpened(*this);
    owner->ui.endTapRepetition();
}

void textLine::endEdit() {
    *value = edit ? edit->text() : std::string();
    // The text has been read by now; dropping the box earlier would lose it.
    edit.reset();
    owner->ui.editClosed(*this);
    owner->ui.repaint();
    // Marked even when the text stayed the same.
    editorOf(*this).projectChanged();
}

void textLine::cancelEdit() {
    edit.reset();
    owner->ui.editClosed(*this);
    owner->ui.repaint();
}

void wavFileLine::tap(int32_t) {
    // Shown even when the folder holds nothing to choose: the browser then only leads back.
    editorOf(*this).chooseWavFile(*effect);
    owner->ui.repaint();
}

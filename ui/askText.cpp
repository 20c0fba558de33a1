/*
 * Runs a modal question for one line of text. askText keeps the dialog on its stack while runModal
 * feeds it paints and input; confirm or cancel then records the outcome in finished, result and
 * answer. paint lays the page out from the top down and stores the rectangles that the stylus
 * methods test, so taps are judged by the last paint.
 */
#include "ui/askText.h"

#include "base/texts.h"
#include "base/utf8.h"

namespace {
constexpr colour selectionColour = rgb(0, 84, 166);
}

askTextDialog::askTextDialog(displayMetrics metrics, std::string title, std::optional<std::string> help,
                             const std::optional<std::string>& initial, size_t maximumLength)
    : frame(metrics), title(std::move(title)), help(std::move(help)),
      field(frame.textFont, initial.value_or(""), maximumLength) {
    field.selectAll();
}

void askTextDialog::paint(deviceContext& dc, int32_t width, int32_t height) {
    rect page = frame.drawPage(dc, width, height, title);
    const displayMetrics& m = frame.metrics;
    const int32_t margin = m.scaled(8, 16), fieldHeight = m.scaled(20, 40);
    deviceContextSaver keep(dc);
    dc.selectFont(frame.textFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(black);
    rect prompt = rect::at(margin, page.top + margin, width - 2 * margin, fieldHeight);
    dc.drawText(title, prompt, textSingleLine | textVCentre);

    rect input = rect::at(margin, prompt.bottom + m.scaled(4, 8), width - 2 * margin, fieldHeight);
    dc.selectPen(blackPen());
    dc.selectBrush(whiteBrush());
    dc.rectangle(input);
    inputBox = input;
    // Kept for the stylus methods, which pass the field an x counted from this left edge; a tap on
    // the input box's own left edge therefore gives -3.
    textArea = {input.left + 3, input.top + 2, input.right - 3, input.bottom - 2};
    field.draw(dc, textArea, true, {selectionColour, textFieldMarks::fullHeight});
    dc.setTextColour(black);

    okButton = rect::at(width - margin - m.scaled(60, 120), input.bottom + m.scaled(10, 20),
                        m.scaled(60, 120), fieldHeight);
    frame.drawButton(dc, okButton, textOf(textId::answerOk), dialogFrame::buttonKind::preselected);
    if (help) {
        // Fills the rest of the page but is at least one field high. On a small screen 320 high
        // the OK button ends at 106, so the box starts at 116, is 320 - 106 - 20 = 194 high and
        // ends 10 above the foot.
        rect box = rect::at(margin, okButton.bottom + m.scaled(10, 20), width - 2 * margin,
                            std::max<int32_t>(fieldHeight, height - okButton.bottom - m.scaled(20, 40)));
        dc.rectangle(box);
        dc.drawText(*help, {box.left + 3, box.top + 2, box.right - 3, box.bottom - 2}, textLeft | textTop);
    }
}

void askTextDialog::stylusDown(int32_t x, int32_t y) {
    if (okButton.contains(x, y) || frame.doneButton().contains(x, y)) {
        confirm();
    } else if (inputBox.contains(x, y)) {
        // Set only by a press that begins in the input box, so a drag begun elsewhere leaves the
        // field alone.
        pressingField = true;
        field.tapAt(x - textArea.left, false);
    }
}

void askTextDialog::stylusMove(int32_t x, int32_t) {
    if (pressingField)
        field.tapAt(x - textArea.left, true);
}

void askTextDialog::stylusUp(int32_t, int32_t) {
    pressingField = false;
}

void askTextDialog::keyDown(int key) {
    if (key == keyReturn)
        confirm();
    else if (key == keyEscape)
        cancel();
    else
        field.key(key);
}

void askTextDialog::textInput(const std::string& utf8) {
    type(utf8);
}

void askTextDialog::type(const std::string& utf8) {
    field.type(utf8);
}

void askTextDialog::confirm() {
    // Cut as whole characters before encoding, so no UTF-8 sequence is split. With a maximum of
    // 10, a field holding 14 characters answers with 11.
    std::u32string result = field.characters().substr(0, field.maximumLength() + 1);
    answer = encodeUtf8(result);
    finished = true;
    this->result = 1;
}

void askTextDialog::cancel() {
    answer.reset();
    finished = true;
    result = 0;
}

std::optional<std::string> askText(window& parent, displayMetrics metrics, const std::string& title,
                                   const std::optional<std::string>& help,
                                   const std::optional<std::string>& initial, size_t maximumLength) {
    askTextDialog dialog(metrics, title, help, initial, maximumLength);
    parent.runModal(dialog);
    // An empty field confirmed with OK gives an empty string, which callers can tell from the
    // nothing of a cancelled dialog.
    return dialog.finished && dialog.result == 1 ? dialog.answer : std::nullopt;
}

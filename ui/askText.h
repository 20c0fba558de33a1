#pragma once
// Asks for one line of text in a full-screen dialog: a title, the input field (its initial text
// shown selected, so the first key typed replaces it), an optional help text and OK. The field
// edits as the in-place edit box does: caret, selection, the editing keys, taps and scrolling.

#include "platform/textField.h"
#include "platform/window.h"
#include "ui/dialogFrame.h"

#include <optional>
#include <string>

class askTextDialog : public modalDialog {
private:
    dialogFrame frame; // first: the field takes its font

public:
    askTextDialog(displayMetrics metrics, std::string title, std::optional<std::string> help,
                  const std::optional<std::string>& initial, size_t maximumLength);

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void stylusMove(int32_t x, int32_t y) override;
    void stylusUp(int32_t x, int32_t y) override;
    void keyDown(int key) override;
    void textInput(const std::string& utf8) override;

    // What the user does, also for scripts.
    void type(const std::string& utf8);
    void confirm();
    void cancel();

    // Where the field's text showed in the last paint (empty before it).
    rect fieldArea() const { return textArea; }

    std::string title;
    std::optional<std::string> help;
    textField field;
    std::optional<std::string> answer;

private:
    rect okButton;
    rect inputBox, textArea;
    bool pressingField = false;
};

// The typed text, or nothing when the dialog was closed without OK. The answer holds at most
// maximumLength + 1 characters (an initial text may be longer than the field lets one type).
std::optional<std::string> askText(window& parent, displayMetrics metrics, const std::string& title,
                                   const std::optional<std::string>& help,
                                   const std::optional<std::string>& initial, size_t maximumLength);

#pragma once
// Asks for one line of text in a full-screen dialog: a title, the input field (its initial text
// shown selected, so the first key typed replaces it), an optional help text and OK.

#include "platform/window.h"
#include "ui/dialogFrame.h"

#include <optional>
#include <string>

class askTextDialog : public modalDialog {
public:
    askTextDialog(displayMetrics metrics, std::string title, std::optional<std::string> help,
                  std::optional<std::string> initial, size_t maximumLength);

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void keyDown(int key) override;
    void textInput(const std::string& utf8) override;

    // What the user does, also for scripts.
    void type(const std::string& utf8);
    void confirm();
    void cancel();

    std::string title;
    std::optional<std::string> help;
    std::u32string field;
    bool selected = true; // the whole field, as it opens
    size_t maximumLength;
    std::optional<std::string> answer;

private:
    dialogFrame frame;
    rect okButton;
};

// The typed text, or nothing when the dialog was closed without OK. The answer holds at most
// maximumLength + 1 characters (an initial text may be longer than the field lets one type).
std::optional<std::string> askText(window& parent, displayMetrics metrics, const std::string& title,
                                   const std::optional<std::string>& help,
                                   const std::optional<std::string>& initial, size_t maximumLength);

#pragma once
// How the engine talks to the user: message boxes with a fixed text, an icon and OK, Yes/No or
// Yes/No/Cancel.
// The window shows them as boxes; the command-line renderer prints them; tests record them.
// Whoever needs to talk is handed a receiver; there is no process-wide one.

#include "base/texts.h"

#include <string>

enum class messageIcon { error, warning, information };
// Yes/No/Cancel is the question before a command gives up a changed project: Cancel keeps it.
enum class messageButtons { ok, yesNo, yesNoCancel };
enum class messageAnswer { ok, yes, no, cancel };

class messages {
public:
    virtual ~messages() = default;
    virtual messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                               messageButtons buttons, bool foreground) = 0;

    // Under the program's title, without bringing the window forward.
    messageAnswer showMessage(const std::string& text, messageIcon icon,
                              messageButtons buttons = messageButtons::ok) {
        return show(text, textOf(textId::programTitle), icon, buttons, false);
    }
    messageAnswer showMessageTitled(const std::string& text, const std::string& caption, messageIcon icon,
                                    messageButtons buttons = messageButtons::ok, bool foreground = false) {
        return show(text, caption, icon, buttons, foreground);
    }
    // Shows the text followed by the system's description of the error number (errno when none is
    // given), with an error icon; returns 0.
    int showSystemError(const std::string& text, int error);
    int showSystemError(const std::string& text);
};

// Prints every text on stderr and answers every question with No: for whatever runs without a
// screen and without a say in the answers.
class stderrMessages final : public messages {
public:
    messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                       messageButtons buttons, bool foreground) override;
};

#pragma once
// How the engine talks to the user: message boxes with a fixed text, an icon and OK or Yes/No.
// The window shows them as boxes; the command-line renderer prints them; tests record them.

#include <string>

inline constexpr const char* programTitle = "Velmo Sound Tool";

enum class messageIcon { error, warning, information };
enum class messageButtons { ok, yesNo };
enum class messageAnswer { ok, yes, no };

class messages {
public:
    virtual ~messages() = default;
    virtual messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                               messageButtons buttons, bool foreground) = 0;
};

// Installs the receiver of every message; nullptr restores the default, which prints to stderr
// and answers every question with No.
void setMessages(messages* receiver);

messageAnswer showMessage(const std::string& text, messageIcon icon,
                          messageButtons buttons = messageButtons::ok);
messageAnswer showMessageTitled(const std::string& text, const std::string& caption, messageIcon icon,
                                messageButtons buttons = messageButtons::ok, bool foreground = false);

// Shows the text followed by the system's description of errno, with an error icon; returns 0.
int showSystemError(const std::string& text);

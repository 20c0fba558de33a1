#include "engine/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class stderrMessages final : public messages {
public:
    messageAnswer show(const std::string& text, const std::string&, messageIcon, messageButtons buttons,
                       bool) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return buttons == messageButtons::yesNo ? messageAnswer::no : messageAnswer::ok;
    }
};

stderrMessages defaultMessages;
messages* currentMessages = &defaultMessages;

} // namespace

void setMessages(messages* receiver) {
    currentMessages = receiver ? receiver : &defaultMessages;
}

messageAnswer showMessage(const std::string& text, messageIcon icon, messageButtons buttons) {
    return currentMessages->show(text, programTitle, icon, buttons, false);
}

messageAnswer showMessageTitled(const std::string& text, const std::string& caption, messageIcon icon,
                                messageButtons buttons, bool foreground) {
    return currentMessages->show(text, caption, icon, buttons, foreground);
}

int showSystemError(const std::string& text) {
    int error = errno;
    std::string shown = text;
    if (error != 0)
        shown += "\n\n" + std::string(std::strerror(error));
    showMessage(shown, messageIcon::error);
    return 0;
}

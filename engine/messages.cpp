/*
 * Supplies the receiver that prints to stderr, and the system-error text that goes out through
 * whichever receiver is in use.
 */
#include "engine/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

messageAnswer stderrMessages::show(const std::string& text, const std::string&, messageIcon,
                                   messageButtons buttons, bool) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return buttons == messageButtons::ok ? messageAnswer::ok : messageAnswer::no;
}

int messages::showSystemError(const std::string& text, int error) {
    std::string shown = text;
    if (error != 0)
        shown += "\n\n" + std::string(std::strerror(error));
    showMessage(shown, messageIcon::error);
    return 0;
}

// errno is read here, so call this before another library call can change it.
int messages::showSystemError(const std::string& text) {
    return showSystemError(text, errno);
}

#include "shell/guiHosts.h"

#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "ui/activeWindow.h"
#include "ui/appState.h"
#include "ui/screen.h"

#include <memory>

messageAnswer windowMessages::show(const std::string& text, const std::string& caption, messageIcon icon,
                                   messageButtons buttons, bool foreground) {
    boxIcon shownIcon = icon == messageIcon::error     ? boxIcon::error
                        : icon == messageIcon::warning ? boxIcon::warning
                                                       : boxIcon::information;
    boxAnswer answer =
        owner.messageBox(text, caption, shownIcon,
                         buttons == messageButtons::yesNo ? boxButtons::yesNo : boxButtons::ok, foreground);
    if (buttons == messageButtons::ok)
        return messageAnswer::ok;
    return answer == boxAnswer::yes ? messageAnswer::yes : messageAnswer::no;
}

void screenRenderHost::openProgress() {
    // PLAY can come while a line's menu is open: that menu closes, as a tap elsewhere would.
    std::unique_ptr<activeWindow> open(currentPopup);
    open.reset();
    new progressWindow(); // owned through currentPopup
}

bool screenRenderHost::popupOpen() const {
    return progressWindow::live != nullptr && currentPopup == progressWindow::live;
}

void screenRenderHost::setProgressText(const std::string& text) {
    if (popupOpen())
        progressWindow::live->setText(text);
}

void screenRenderHost::closeProgress() {
    if (popupOpen())
        delete progressWindow::live;
}

void screenRenderHost::repaint() {
    ::repaint();
}

void screenRenderHost::commitOpenEdit() {
    if (currentEditOwner)
        currentEditOwner->endEdit();
}

void screenRenderHost::play(const std::string& wavPath, bool loop) {
    player.play(wavPath, loop);
}

void screenRenderHost::stopSound() {
    player.stop();
}

#include "shell/guiHosts.h"

#include "base/texts.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/application.h"
#include "ui/activeWindow.h"
#include "ui/screen.h"

#include <memory>

messageAnswer windowMessages::show(const std::string& text, const std::string& caption, messageIcon icon,
                                   messageButtons buttons, bool foreground) {
    if (!owner)
        return withoutWindow.show(text, caption, icon, buttons, foreground);
    boxIcon shownIcon = icon == messageIcon::error     ? boxIcon::error
                        : icon == messageIcon::warning ? boxIcon::warning
                                                       : boxIcon::information;
    boxButtons shownButtons = buttons == messageButtons::yesNo         ? boxButtons::yesNo
                              : buttons == messageButtons::yesNoCancel ? boxButtons::yesNoCancel
                                                                       : boxButtons::ok;
    // Whatever work is going on waits for the answer: the box takes the pointer as usual.
    pointerShown arrow(*owner, pointerShape::arrow);
    boxAnswer answer = owner->messageBox(text, caption, shownIcon, shownButtons, foreground);
    if (buttons == messageButtons::ok)
        return messageAnswer::ok;
    if (answer == boxAnswer::yes)
        return messageAnswer::yes;
    // Only a box with a Cancel button is answered with it.
    return answer == boxAnswer::cancel && buttons == messageButtons::yesNoCancel ? messageAnswer::cancel
                                                                                 : messageAnswer::no;
}

progressWindow* screenRenderHost::openProgressWindow() const {
    screen* s = app.currentScreen();
    activeWindow* shown = s ? s->currentPopup() : nullptr;
    // The one made last, still open: a tap closes it unseen, and its place may be taken.
    return shown && shown == progressMade && shown->isProgress() ? progressMade : nullptr;
}

void screenRenderHost::openProgress() {
    // PLAY can come while a line's menu is open: that menu closes, as a tap elsewhere would.
    if (screen* s = app.currentScreen()) {
        s->closePopup();
        auto progress = std::make_unique<progressWindow>(*s);
        progressMade = progress.get();
        s->openPopup(std::move(progress));
    }
    // Busy, yet a tap still cancels.
    window* w = app.mainWindow();
    if (w && openProgressWindow() && !pointerBefore) {
        pointerBefore = w->currentPointerShape();
        w->setPointerShape(pointerShape::busyArrow);
    }
}

bool screenRenderHost::popupOpen() const {
    const bool open = openProgressWindow() != nullptr;
    // A tap closed it: nothing cancels any more.
    if (!open)
        restorePointer();
    return open;
}

void screenRenderHost::setProgressText(const std::string& text) {
    if (progressWindow* progress = openProgressWindow())
        progress->setText(text);
}

void screenRenderHost::closeProgress() {
    if (openProgressWindow())
        app.currentScreen()->closePopup();
    restorePointer();
}

void screenRenderHost::restorePointer() const {
    if (window* w = app.mainWindow(); pointerBefore && w)
        w->setPointerShape(*pointerBefore);
    pointerBefore.reset();
}

void screenRenderHost::repaint() {
    app.repaint();
}

void screenRenderHost::commitOpenEdit() {
    app.commitOpenEdit();
}

void screenRenderHost::play(const std::string& wavPath, bool loop) {
    soundPlayer* player = app.player();
    if (!player)
        return;
    result<soundPlaying> played = player->play(wavPath, loop);
    const std::string& problem = played ? played->unheard : played.error().message;
    if (problem.empty() || soundProblemShown)
        return;
    soundProblemShown = true;
    app.out.showMessage(formatText(textId::soundNotPlayed, {problem, wavPath}), messageIcon::warning);
}

void screenRenderHost::stopSound() {
    if (soundPlayer* player = app.player())
        player->stop();
}

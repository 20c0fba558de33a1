#pragma once
// The engine's two windows onto the user, served by the main window: message boxes, and the
// progress window and sound player of a rendering.

#include "engine/messages.h"
#include "engine/renderHost.h"

class soundPlayer;
class window;

class windowMessages final : public messages {
public:
    explicit windowMessages(window& owner) : owner(owner) {}
    messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                       messageButtons buttons, bool foreground) override;

private:
    window& owner;
};

class screenRenderHost final : public renderHost {
public:
    explicit screenRenderHost(soundPlayer& player) : player(player) {}

    void openProgress() override;
    // Only the progress window counts: a menu opened meanwhile does not resume a cancelled rendering.
    bool popupOpen() const override;
    void setProgressText(const std::string& text) override;
    void closeProgress() override;
    void repaint() override;
    void commitOpenEdit() override;
    void play(const std::string& wavPath, bool loop) override;
    void stopSound() override;

private:
    soundPlayer& player;
};

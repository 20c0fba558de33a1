#pragma once
// The engine's two windows onto the user, served by the main window: message boxes, and the
// progress window and sound player of a rendering.

#include "engine/messages.h"
#include "engine/renderHost.h"
#include "platform/window.h"

#include <optional>

class application;
class progressWindow;

// Boxes on the window once there is one; before it, and after it is gone, the text goes to stderr
// and questions are answered No.
class windowMessages final : public messages {
public:
    void attach(window* owner) { this->owner = owner; }
    messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                       messageButtons buttons, bool foreground) override;

private:
    window* owner = nullptr;
    stderrMessages withoutWindow;
};

// The progress window opens on the program's current screen; the sound goes to its player.
class screenRenderHost final : public renderHost {
public:
    explicit screenRenderHost(application& app) : app(app) {}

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
    // The progress window this host opened, while it is the pop-up shown.
    progressWindow* openProgressWindow() const;

    application& app;
    progressWindow* progressMade = nullptr; // compared only: it may be gone
    bool soundProblemShown = false;         // once a run is enough to know
    // The progress window shows the busy pointer; the one before comes back when it goes, however
    // it closes (a cancelling tap closes it unseen: popupOpen is where that shows).
    void restorePointer() const;
    mutable std::optional<pointerShape> pointerBefore;
};

#pragma once
// What rendering needs of the screen around it: the progress window (which the user closes to
// cancel), repainting, the open in-place edit, and the sound player. The window implements it
// with its pop-up and player; headlessRenderHost serves the command line and tests.

#include <string>

class renderHost {
public:
    virtual ~renderHost() = default;
    // Opens the progress window as the open pop-up; it shows no text yet.
    virtual void openProgress() = 0;
    // Whether a pop-up is still open; false once the user has closed the progress window.
    virtual bool popupOpen() const = 0;
    // Shows the text in the open pop-up, repaints and dispatches every pending window message.
    virtual void setProgressText(const std::string& text) = 0;
    // Closes the progress window if it is still open.
    virtual void closeProgress() = 0;
    virtual void repaint() = 0;
    // Commits an in-place edit that is open on the editor, if any.
    virtual void commitOpenEdit() = 0;
    virtual void play(const std::string& wavPath, bool loop) = 0;
    virtual void stopSound() = 0;
};

// A host without a screen: the progress "window" is a flag, playback requests are recorded.
class headlessRenderHost : public renderHost {
public:
    void openProgress() override { progressIsOpen = true; }
    bool popupOpen() const override { return progressIsOpen; }
    void setProgressText(const std::string& text) override { progressText = text; }
    void closeProgress() override { progressIsOpen = false; }
    void repaint() override {}
    void commitOpenEdit() override {}
    void play(const std::string& wavPath, bool loop) override {
        playedPath = wavPath;
        playedLooping = loop;
        playing = true;
    }
    void stopSound() override { playing = false; }

    bool progressIsOpen = false;
    std::string progressText;
    std::string playedPath;
    bool playedLooping = false;
    bool playing = false;
};

#pragma once
// The program's frame: the main window's event handling (the window procedure), the menu
// commands, tap repetition on the editor, and the project and settings commands.

#include "platform/window.h"

#include <memory>
#include <string>

class soundPlayer;
class windowMessages;
class screenRenderHost;
class singleInstance;

// Menu commands.
enum command : int {
    commandPlay = 40000,
    commandHelp = 40001,
    commandAbout = 40002,
    commandExit = 40003,
    commandSpectrum = 40004,
    commandCleanUp = 40019,
    commandOpen = 32779,
    commandSave = 32780,
    commandNew = 32781,
    commandSaveAs = 32785,
    commandRate11025 = 32795,
    commandRate22050 = 32796,
    commandRate44100 = 32797,
    commandSkinStandart = 32798,
    commandSkinBlue = 32801,
};

inline constexpr int tapRepeatTimer = 114;
inline constexpr int instanceTimer = 115;

// The soft-key bar of every screen but the spectrum analyser: "PLAY" and "МЕНЮ" with its menu.
softKeyBar mainSoftKeyBar();

class application : public windowEvents {
public:
    application();
    ~application() override;

    // Takes the window: installs the current project (new, or loaded from the command-line file),
    // the editor screen and the hosts the engine reports through.
    void start(window& w, const std::string& commandLine, soundPlayer& player);
    // After the event loop: stops the sound and deletes the screen.
    void finish();
    // A later start asked this one to come forward.
    void watchInstance(singleInstance* instance) { instances = instance; }

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void stylusMove(int32_t x, int32_t y) override;
    void stylusUp(int32_t x, int32_t y) override;
    void keyDown(int key) override;
    void timer(int id) override;
    void focusLost() override;
    void command(int id) override;
    void menuOpening(menu& m) override;
    bool closeRequested() override;
    void destroyed() override;

    int32_t lastTapX = 0, lastTapY = 0;
    int32_t tapRepeatInterval = 0; // 0, 300 (waiting for the first repeat) or 100
    bool skipNextMove = false;
    bool exitWhenRendered = false; // "Выход" during a rendering waits for its end

private:
    void stopTapRepetition();
    bool rendering() const;
    // Ends an open edit and replaces the screen by a new editor of the current project.
    void replaceEditor();
    void saveAs();

    window* w = nullptr;
    soundPlayer* player = nullptr;
    std::unique_ptr<windowMessages> boxes;
    std::unique_ptr<screenRenderHost> host;
    singleInstance* instances = nullptr;
};

// The whole program with a window: `velmo [--screen WxH] [--zoom N] [PROJECT.vlm]`.
int runWindowed(int argc, char** argv);

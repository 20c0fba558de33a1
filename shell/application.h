#pragma once
// The program's frame: the main window's event handling (the window procedure), the menu
// commands, tap repetition on the editor, and the project and settings commands.

#include "browsers/browserContext.h"
#include "editor/editorContext.h"
#include "effects/soundKinds.h"
#include "engine/projectContext.h"
#include "engine/projectHistory.h"
#include "engine/renderContext.h"
#include "engine/settings.h"
#include "engine/soundFiles.h"
#include "platform/window.h"
#include "shell/deferredChanges.h"
#include "shell/guiHosts.h"
#include "shell/pathBox.h"
#include "ui/uiContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class desktopOpener;
class desktopOpening;
class screen;
class screenProjectEditor;
class soundPlayer;
class singleInstance;
class spectrumWiring;

// Menu commands.
enum command : int {
    commandPlay = 40000,
    commandHelp = 40001,
    commandAbout = 40002,
    commandExit = 40003,
    commandSpectrum = 40004,
    commandCleanUp = 40019,
    commandExport = 40050,
    commandOpen = 32779,
    commandSave = 32780,
    commandNew = 32781,
    commandSaveAs = 32785,
    commandRate11025 = 32795,
    commandRate22050 = 32796,
    commandRate44100 = 32797,
    commandSkinStandart = 32798,
    commandSkinWhite = 32799,
    commandSkinRed = 32800,
    commandSkinBlue = 32801,
    // "Новый звук по образцу": one command per kind, in the kinds' order; "Изменить случайно".
    commandFirstKind = 40100,
    commandMutate = 40120,
};

inline constexpr int tapRepeatTimer = 114;
inline constexpr int instanceTimer = 115;
inline constexpr int openingTimer = 116;
inline constexpr int playheadTimer = 131;

// "PLAY" on the left, and on the right "МЕНЮ" with "Выход", a separator and the items.
softKeyBar playAndMenuBar(std::vector<menuItem> items);
// "Новый звук по образцу" with an item for each kind of sound.
menuItem newOfKindMenu();
// The soft-key bar of every screen but the spectrum analyser: "PLAY" and "МЕНЮ" with its menu.
softKeyBar mainSoftKeyBar();

// The program with its window: the one owner of the settings, the open project, the current
// screen and the contexts handed down to the engine and the screens. It answers each kind of
// screen through that screen's own context.
class application : public windowEvents,
                    public uiContext,
                    public editorContext,
                    public projectBrowserContext,
                    public wavBrowserContext {
public:
    // The settings and the display size the program runs with; the noise file the noise effects read.
    application(settingsRecord settings, displayMetrics metrics, std::string noiseFile);
    ~application() override;

    // Takes the window: installs the current project (new, or loaded from the command-line file)
    // and the editor screen. The sound plays on the player; help pages and addresses open with the
    // opener.
    void start(window& w, const std::string& commandLine, soundPlayer& player, desktopOpener& opener);
    // After the event loop: stops the sound and deletes the screen.
    void finish();
    // Registers the project file type with the desktop through registrar, saying so over the
    // window, with the system's reason, when it fails.
    void registerFileTypeWith(const std::function<result<void>()>& registrar);
    // A later start asked this one to come forward.
    void watchInstance(singleInstance* instance) { instances = instance; }

    // windowEvents
    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void stylusMove(int32_t x, int32_t y) override;
    void stylusUp(int32_t x, int32_t y) override;
    void keyDown(int key) override;
    void timer(int id) override;
    void focusLost() override;
    void wheel(int32_t x, int32_t y, int32_t notches) override;
    void pointerMove(int32_t x, int32_t y) override;
    void command(int id) override;
    void menuOpening(menu& m) override;
    bool closeRequested() override;
    void destroyed() override;

    // uiContext
    void endTapRepetition() override { stopTapRepetition(); }
    bool rendering() const override { return render.rendering(); }
    bool projectOpen() const override { return currentProject != nullptr; }
    uint32_t skinSetting() const override { return currentSettings.skin; }
    window* mainWindow() const override { return w; }
    int32_t tapRepeatCount() const override { return tapRepeats; }

    // editorContext, and what the form editor and the browsers ask
    soundProject* project() override { return currentProject.get(); }
    const projectContext& projects() const override { return places; }
    uint32_t sampleRate() const override { return currentSettings.sampleRate; }
    void projectChanged() override;
    void requestRebuild(const soundEffect* shown = nullptr) override;
    void openChildScreen(std::unique_ptr<screen> child) override;
    void closeChildScreen() override;
    bool wavFilesToChoose() override;
    void chooseWavFile(effectWavFile& target) override;
    strokePoint lastStroke() const override { return strokeEnd; }
    void strokeEnded(strokePoint at) override { strokeEnd = at; }
    void openProject(std::unique_ptr<soundProject> project, const std::string& path) override;
    void playProject(soundProject& project) override;
    void playWavFile(const std::string& path) override;
    // The rendered sound's strip (applicationSound.cpp).
    std::optional<soundStripState> soundStrip() override;
    void playSoundFrom(double seconds) override;
    bool soundStripFolded() const override { return currentSettings.soundStripFolded; }
    void foldSoundStrip(bool folded) override { currentSettings.soundStripFolded = folded; }
    std::vector<std::string> recentProjects() const override;
    void openFromOtherFolder() override;

    // Opening, saving and exporting anywhere choose their files through dialogs; without one
    // handed in, through the program's own path box.
    void useFileDialog(fileDialog& dialogs) { files = &dialogs; }
    // The desktop's own dialogs, with the path box where the desktop has none.
    void useDesktopFileDialogs();
    // Where the projects opened last are kept (read now, written at each change); none: they are
    // kept only while the program runs.
    void useRecentProjectsFile(const std::string& file);

    screen* currentScreen() const { return screenShown.get(); }
    soundPlayer* player() const { return soundOut; }
    // Replaces the current screen; the old one goes at once, so no event may be running on it.
    void showScreen(std::unique_ptr<screen> next);
    // The render context as a rendering now would use it.
    renderContext& renderingContext() { return render; }
    // What the event loop does once an event has returned: runs the changes it asked for, in the
    // order asked. Public for callers that change the project outside any event.
    void runDeferredChanges() { changes.runAll(); }
    // Ctrl+Z and Ctrl+Shift+Z: the project as it was before the last change, and again after it.
    void undo();
    void redo();
    const projectHistory& history() const { return steps; }
    // "NAME — Velmo Sound Tool", a "*" after NAME while changes are unsaved.
    std::string title() const;
    // The microphone and the spectrum analyser.
    spectrumWiring& spectrum() { return *spectrumSide; }
    // The seeds of the sounds by kind and of the random changes follow from this one; by default
    // from the system's random source.
    void seedKinds(uint64_t seed) { kindDice.emplace(seed); }

    // The one settings record; the contexts handed down follow a new one at once.
    const settingsRecord& settings() const { return currentSettings; }
    void useSettings(settingsRecord next);
    // Where the last tap or stroke step was, and the wait before the held tap repeats: 0, 300
    // (waiting for the first repeat) or 100.
    point lastTap() const { return tapAt; }
    int32_t tapRepeatInterval() const { return repeatInterval; }
    // "Выход" during a rendering or a clean-up waits for its end.
    bool exitAsked() const { return exitWhenDone; }

private:
    // Handles one event; the changes it asked for run once it has returned, unless it came while
    // another event is still on the stack (in a message box's loop), which runs them at its end.
    void asEvent(const std::function<void()>& handle);
    // Runs change after the current event, as long as the open project is still the one it was
    // asked for.
    void deferForProject(std::function<void()> change);
    // The settings changed: the contexts handed down follow.
    void settingsChanged();
    // The project loaded from path replaces the open one when the open one may be given up.
    void installProject(std::unique_ptr<soundProject> next, const std::string& path);
    // The project editor when it is the screen shown.
    screenProjectEditor* currentEditor() const;
    void showEditor(std::unique_ptr<screenProjectEditor> editor);
    // Every replacement of the open project comes here: changes asked for the old one are dropped.
    void replaceProject(std::unique_ptr<soundProject> next);
    void tapDown(int32_t x, int32_t y);
    void runCommand(int id);
    void tapRepeat();
    void stopTapRepetition();
    // The keys a desktop program has beyond the device's: true when the key was one of them.
    bool shortcut(int key);
    // After an event: a change of the project becomes an undo step, and the title follows.
    void checkpoint();
    void resetHistory();
    void walkHistory(std::optional<projectState> (projectHistory::*walk)());
    void restoreState(const projectState& state);
    // PLAY: renders the open project when its sound is stale and plays it; the strip then shows it.
    void playCurrentProject();
    // The sound PLAY has just played is the strip's: its outline is taken when it is a new one,
    // and a new editor shows the strip when it had none.
    void showSoundPlayed();
    // While the strip's sound plays on the editor the playhead moves; it goes when the sound ends.
    void startPlayhead();
    void followPlayhead();
    // Sets the window's title when it changed.
    void updateTitle();
    // Opens the files later starts handed over, as "Открыть файл..." opens one, once nothing else
    // is going on.
    void openFilesAsked();
    // Ends an open edit and replaces the screen by a new editor of the current project.
    void replaceEditor();
    void saveAs();
    // "Экспорт...": renders the project at the chosen rate and writes it where the user says.
    void exportSound();
    // A file dialog of the chain; input waits meanwhile, and an exit asked then comes after it.
    fileChoice chooseFile(fileDialogMode mode, const fileRequest& request);
    // The project file just opened or saved goes first in the recent list.
    void rememberOpened(const std::string& path);
    // Where "Сохранить файл" writes: the project's own file, or NAME.vlm in the project folder for
    // a project that has none yet.
    std::string saveTarget(const soundProject& project, const std::string& ownFile) const;
    // Whether the project may be saved at target: yes when no file is there or it is the
    // project's own (ownFile); otherwise the user is asked.
    bool mayReplace(const std::string& target, const std::string& ownFile);
    // Writes the project to target and remembers it as the project's own; reports a failure.
    bool writeProjectFile(soundProject& project, const std::string& target, std::string& ownFile);
    // "Сохранить файл": asks before replacing a file that is not the project's own.
    bool saveProjectFile(soundProject& project, std::string& ownFile);
    // Before a project is given up: asks to save it when changed (Yes saves as "Сохранить файл"
    // does, No gives the changes up, Cancel keeps them). False when the project must stay: the
    // user cancelled, or the save failed or was declined.
    bool mayGiveUp(soundProject& project, std::string& ownFile);
    // Gives up a project as mayGiveUp allows, then destroys it; false when it stays as it was.
    bool closeProject(soundProject& project, std::string& ownFile);
    bool closeCurrentProject() { return closeProject(*currentProject, ownFile); }
    // "Открыть файл...": the project browser replaces the editor, then the project is given up.
    void openProjectBrowser();
    // "Очистка памяти".
    void cleanUp();
    // Hands the file to the desktop's opener; failureText heads the message when the opener cannot
    // start or, later, ends with an error.
    void openWithDesktopWatched(const std::string& file, const std::string& failureText);
    // Reports the watched openers that ended with an error.
    void checkOpenings();
    // The project named on the command line, or a new one.
    void loadStartProject(const std::string& commandLine);
    // The commands of the sounds by kind: true when id was one of them.
    bool kindCommand(int id);
    // "Новый звук по образцу": after the save question a new project of the kind, which plays.
    void newOfKind(soundKind kind);
    // "Изменить случайно": every number of the project moved a little, as one step; it plays.
    void mutate();
    uint64_t nextKindSeed();

    settingsRecord currentSettings;
    point tapAt;
    int32_t repeatInterval = 0;
    int32_t tapRepeats = 0;
    bool skipNextMove = false;
    bool exitWhenDone = false;
    strokePoint strokeEnd;
    window* w = nullptr;
    soundPlayer* soundOut = nullptr;
    desktopOpener* opener = nullptr;
    trackNumbers numbers;
    windowMessages boxes;
    screenRenderHost host;
    renderContext render;
    projectContext places;
    std::unique_ptr<spectrumWiring> spectrumSide;
    std::unique_ptr<soundProject> currentProject;
    // Counts the replacements of the open project.
    uint64_t projectSerial = 0;
    std::unique_ptr<screen> screenShown;
    // The editor made last, while it lives; the screen shown when it is currentScreen().
    screenProjectEditor* editorShown = nullptr;
    // The screens beneath a child screen, nearest last.
    std::vector<std::unique_ptr<screen>> parentScreens;
    deferredChanges changes;
    int eventDepth = 0;
    bool cleaning = false;      // the clean-up or a file dialog pumps messages: no input may act meanwhile
    bool askingToClose = false; // the save question of a window close stands
    bool stylusHeld = false;    // a held press, a held arrow or a stroke, is one step when it ends
    projectHistory steps;
    // The open project as it was last opened, made or saved: undone back to it, it is unchanged.
    std::vector<unsigned char> savedBytes;
    std::vector<std::string> filesAsked;
    struct watchedOpening {
        std::shared_ptr<desktopOpening> opening;
        std::string failureText;
    };
    std::vector<watchedOpening> openings;
    singleInstance* instances = nullptr;
    // The file the project came from or was last saved to, resolved; empty when none.
    std::string ownFile;
    std::optional<seededRandom> kindDice;
    // The sound PLAY wrote last: its outline, for the project of that serial as it was then.
    struct renderedSound {
        soundOutline outline;
        std::vector<unsigned char> projectBytes;
        uint32_t sampleRate = 0;
        uint64_t serial = 0;
    };
    std::optional<renderedSound> lastSound;
    bool playheadRunning = false;
    pathBoxDialog pathBox;
    fileDialog* files = &pathBox;
    std::unique_ptr<fileDialog> desktopDialogs;
    std::vector<std::string> recent;
    std::string recentFile;
    // Where the last export went, and how.
    std::string exportFolder;
    exportChoice lastExport;
};

// The whole program with a window: `velmo [--screen WxH] [--zoom N] [--mic FILE.wav] [PROJECT.vlm]`.
int runWindowed(int argc, char** argv);

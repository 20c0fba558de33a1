#pragma once
// Shared fixture of the editor and application tests: the program started as the user starts it,
// on a headless 480 x 640 window (client 480 x 536, lines 36 pixels high) with a scratch project
// folder, and helpers that act as the user: taps on rows, held buttons, pop-up menu choices.

#include "editor/editorCommands.h"
#include "editor/formLine.h"
#include "editor/numberLine.h"
#include "editor/screenProjectEditor.h"
#include "editor/structureLines.h"
#include "editor/textLine.h"
#include "effects/effectGenerate.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "platform/windowHeadless.h"
#include "shell/application.h"
#include "testSupport.h"
#include "ui/activeWindow.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editorTesting {

// The track menu's command that adds an effect of the type.
inline int addCommandOf(uint8_t typeCode) {
    return findEffectKind(typeCode)->menuCommand();
}

// The texts of a menu's items, top down.
inline std::vector<std::string> textsOf(const menu& m) {
    std::vector<std::string> texts;
    for (const menuItem& item : m.items)
        texts.push_back(item.text);
    return texts;
}

// The place from the top of the item that sends the command, or -1.
inline int32_t placeOf(const menu& m, int command) {
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].command == command)
            return int32_t(i);
    return -1;
}

inline constexpr int32_t row = 36; // the line height of the 480-pixel screen
inline constexpr int32_t clientWidth = 480;
inline constexpr int32_t clientHeight = 536;

// Where a number line's parts are on the 480-pixel editor without a scroll bar: the increment
// button (x > w - R), the decrement button, the value column (the edit box) and the label.
inline constexpr int32_t plusX = 470;
inline constexpr int32_t minusX = 430;
inline constexpr int32_t valueX = 300;
inline constexpr int32_t labelX = 50;

// The middle of a row of the list as shown.
inline int32_t rowY(int32_t shownRow) {
    return shownRow * row + row / 2;
}

// A screen that is not the editor, recording what reaches it.
class recordingScreen : public screen {
public:
    using screen::screen;
    void paint(deviceContext&, int32_t w, int32_t h) override {
        width = static_cast<uint16_t>(w);
        height = static_cast<uint16_t>(h);
    }
    void tap(uint16_t x, uint16_t y) override { taps.push_back({x, y}); }
    void move(uint16_t x, uint16_t y) override { moves.push_back({x, y}); }
    void key(int k) override { keys.push_back(k); }

    std::vector<point> taps, moves;
    std::vector<int> keys;
};

// An editor context without a program or a window: it holds the project the editor shows, counts
// the changes reported and records the rebuild a structural change asks for, which runs only when
// the test says so (as the program runs it once the event that asked has returned).
class testEditorContext : public uiContext, public editorContext {
public:
    testEditorContext(displayMetrics metrics, messages& out, const projectContext& places)
        : uiContext(metrics, out), places(places) {}

    uint32_t skinSetting() const override { return skin; }

    soundProject* project() override { return held.get(); }
    const projectContext& projects() const override { return places; }
    uint32_t sampleRate() const override { return rate; }
    void projectChanged() override { ++changes; }
    void requestRebuild(const soundEffect* shown = nullptr) override {
        rebuildAsked = true;
        shownAfterRebuild = shown;
    }
    // Child screens are only recorded: a test shows or drops them itself.
    void openChildScreen(std::unique_ptr<screen> child) override { childOpened = std::move(child); }
    void closeChildScreen() override { ++childCloses; }
    bool wavFilesToChoose() override { return wavFilesOffered; }
    void chooseWavFile(effectWavFile& target) override { wavChoices.push_back(&target); }
    strokePoint lastStroke() const override { return strokeEnd; }
    void strokeEnded(strokePoint at) override { strokeEnd = at; }
    std::optional<soundStripState> soundStrip() override { return strip; }
    void playSoundFrom(double seconds) override { playedFrom.push_back(seconds); }
    bool soundStripFolded() const override { return stripFolded; }
    void foldSoundStrip(bool folded) override { stripFolded = folded; }

    // Replaces the editor by a new one of the project when a rebuild was asked, scrolled to the
    // effect asked for; false when none was asked.
    bool runRebuild() {
        const soundEffect* shown = shownAfterRebuild;
        shownAfterRebuild = nullptr;
        if (!std::exchange(rebuildAsked, false) || !held)
            return false;
        auto next = makeProjectEditor(*this, *this, *held);
        if (shown)
            next->showEffectLine(shown);
        forgetOpenEdit(); // the edit box belonged to a line of the old editor
        editor = std::move(next);
        return true;
    }

    const projectContext& places;
    uint32_t skin = 1;
    uint32_t rate = 22050;
    int changes = 0; // projectChanged calls
    bool wavFilesOffered = false;
    std::vector<effectWavFile*> wavChoices; // the effects the WAV browser was opened for
    bool rebuildAsked = false;
    const soundEffect* shownAfterRebuild = nullptr;
    strokePoint strokeEnd;
    std::optional<soundStripState> strip; // none: the project was not rendered
    std::vector<double> playedFrom;       // where the strip was asked to play from
    bool stripFolded = false;
    std::unique_ptr<soundProject> held;
    std::unique_ptr<screenProjectEditor> editor; // declared after the project: its lines point into it
    std::unique_ptr<screen> childOpened;         // after the editor: a child may point at it
    int childCloses = 0;
};

// The program on a headless 480 x 640 window, started with a new project in the scratch folder.
class appTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        app.useSettings(settings);
        player = std::make_unique<headlessSoundPlayer>();
        windowOwner = window::createHeadless(windowConfig{}, app);
        win = static_cast<headlessWindow*>(windowOwner.get());
        app.start(*win, startCommandLine, *player, opener);
        win->advanceTime(0); // the first paint lays the lines out
    }

    void TearDown() override {
        app.finish();
        windowOwner.reset();
        engineTest::TearDown();
    }

    // A tap as the user makes it, dispatched and painted after.
    void tap(int32_t x, int32_t y) {
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
        win->advanceTime(0);
    }
    void tapRow(int32_t shownRow, int32_t x) { tap(x, rowY(shownRow)); }

    screenProjectEditor* editor() const { return dynamic_cast<screenProjectEditor*>(app.currentScreen()); }
    activeWindow* popup() const {
        return app.currentScreen() ? app.currentScreen()->currentPopup() : nullptr;
    }
    menuWindow* popupMenu() const { return dynamic_cast<menuWindow*>(popup()); }

    // Taps the item of the open (painted) pop-up menu that sends the command.
    void choosePopupCommand(int command) {
        menuWindow* menu = popupMenu();
        ASSERT_NE(menu, nullptr);
        const int32_t place = placeOf(menu->items, command);
        ASSERT_GE(place, 0) << "no item of the open menu sends " << command;
        tap(menu->x + 5, menu->y + place * row + row / 2);
    }
    // The texts of the open pop-up menu's items, top down.
    std::vector<std::string> popupTexts() const {
        return popupMenu() ? textsOf(popupMenu()->items) : std::vector<std::string>{};
    }

    soundProject& project() { return *app.project(); }
    soundTrack& track(size_t i) { return *app.project()->tracks.at(i); }
    template <class effect> effect& effectAt(size_t trackIndex, size_t position) {
        return dynamic_cast<effect&>(*track(trackIndex).effects.at(position));
    }
    effectGenerate& generator() { return effectAt<effectGenerate>(0, 0); }
    // A new track numbered by the program's numbering, as its track menu numbers them.
    std::unique_ptr<soundTrack> newProgramTrack() {
        return std::make_unique<soundTrack>(app.projects().numbers);
    }

    // Changes the current project as a loaded file would have it and shows it in a new editor.
    void reshape(const std::function<void(soundProject&)>& change) {
        change(project());
        app.requestRebuild();
        app.runDeferredChanges();
        app.repaint();
        win->advanceTime(0);
    }

    // Changes the program's settings as a settings file would have them.
    void changeSettings(const std::function<void(settingsRecord&)>& change) {
        settingsRecord next = app.settings();
        change(next);
        app.useSettings(std::move(next));
    }

    // A screen that is not the editor in the editor's place; the editor comes back with a rebuild.
    recordingScreen& showRecordingScreen() {
        auto other = std::make_unique<recordingScreen>(app);
        recordingScreen& shown = *other;
        app.showScreen(std::move(other));
        return shown;
    }

    // The project as just rendered: its WAV file on disk and valid.
    std::string pretendRendered() {
        std::string wav = projectWavPath(project(), app.projects());
        writeFile(project().name + ".wav", {'R', 'I', 'F', 'F'});
        project().wavStale = false;
        project().modified = false;
        return wav;
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(file); }

    const std::vector<headlessWindow::shownBox>& boxes() const { return win->shownBoxes(); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (auto& box : boxes())
            texts.push_back(box.text);
        return texts;
    }

    std::string startCommandLine;  // set before SetUp to start with a project file
    recordingDesktopOpener opener; // what the program opened with the desktop, and how that goes
    application app{settingsRecord{}, displayMetrics::forScreenWidth(480), programFolder() + "/noise.pcm"};
    std::unique_ptr<headlessSoundPlayer> player; // what the program played
    std::unique_ptr<window> windowOwner;
    headlessWindow* win = nullptr;
};

} // namespace editorTesting

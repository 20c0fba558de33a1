#pragma once
// The program on a headless screen of any width (4/3 as high), started on a project of the scratch
// folder; and the project chain that shows an effect of every kind.

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"
#include "engine/soundProject.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "platform/windowHeadless.h"
#include "shell/application.h"
#include "testSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One effect of every kind, in the order the editor's screens were recorded with; the noise is
// switched off. The WAV file effect plays "clip".
inline void appendEveryKind(std::vector<std::unique_ptr<soundEffect>>& chain) {
    chain.push_back(std::make_unique<effectGenerate>(1000));
    chain.push_back(std::make_unique<effectWavFile>(500, "clip"));
    chain.push_back(std::make_unique<effectRecord>(500));
    chain.push_back(std::make_unique<effectNoise>(500));
    chain.push_back(std::make_unique<effectAmplify>(500));
    chain.push_back(std::make_unique<effectAcceleraton>(500));
    chain.push_back(std::make_unique<effectReverse>(500));
    chain.push_back(std::make_unique<effectRepeat>(500));
    chain.push_back(std::make_unique<effectEqualizer>(500));
    chain[chain.size() - 6]->enabled = false;
}

class headlessProgramTest : public engineTest {
protected:
    // Starts the program with the fixture's settings on a screen width pixels wide; watcher, when
    // given, is told every line of text from the first paint on.
    void startProgram(int32_t width, const std::string& projectFile, textWatcher* watcher = nullptr) {
        app.emplace(settings, displayMetrics::forScreenWidth(width), programFolder() + "/noise.pcm");
        player = soundPlayer::createHeadless();
        windowConfig config;
        config.screenWidth = width;
        config.screenHeight = width * 4 / 3;
        windowOwner = window::createHeadless(config, *app);
        win = static_cast<headlessWindow*>(windowOwner.get());
        if (watcher)
            headlessWatchTexts(*win, watcher);
        app->start(*win, projectFile, *player, opener);
        win->advanceTime(0);
    }
    void stopProgram() {
        if (app)
            app->finish();
        windowOwner.reset();
        app.reset();
    }
    void TearDown() override {
        stopProgram();
        engineTest::TearDown();
    }

    // What a tap does, dispatched and painted.
    void tap(int32_t x, int32_t y) {
        win->injectStylusDown(x, y);
        win->injectStylusUp(x, y);
        win->advanceTime(0);
    }

    recordingDesktopOpener opener;
    // Built by startProgram, once the settings point at the scratch folder.
    std::optional<application> app;
    std::unique_ptr<soundPlayer> player;
    std::unique_ptr<window> windowOwner;
    headlessWindow* win = nullptr;
};

// Speed of the project editor on the large screen: one step of a number line (change, mark,
// redraw of the line straight onto the window) and a whole repaint of the editor.

#include "editor/numberLine.h"
#include "editor/screenProjectEditor.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/settings.h"
#include "engine/soundProject.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/application.h"
#include "ui/uiContext.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// A fresh folder for the bench's projects, ending with '/'.
std::string scratchFolder() {
    char pattern[] = "/tmp/velmoBench.XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
}

settingsRecord benchSettings(const std::string& folder, uint32_t skin) {
    settingsRecord settings;
    settings.prjPath = settings.wavPath = folder;
    settings.skin = skin;
    return settings;
}

// The program with a headless window on a 480 x 640 screen, showing a new project.
struct editorOnScreen {
    explicit editorOnScreen(uint32_t skin)
        : folder(scratchFolder()), app(benchSettings(folder, skin), displayMetrics::forScreenWidth(480),
                                       programFolder() + "/noise.pcm") {
        win = window::createHeadless({}, app);
        player = soundPlayer::createHeadless();
        app.start(*win, "", *player, opener);
        win->pumpMessages();
    }
    ~editorOnScreen() {
        app.finish();
        rmdir(folder.c_str());
    }

    std::string folder; // before the program, which is made with it
    application app;
    std::unique_ptr<window> win;
    std::unique_ptr<soundPlayer> player;
    recordingDesktopOpener opener;
};

void numberLineStep(benchmark::State& state) {
    editorOnScreen editor(uint32_t(state.range(0)));
    auto* list = dynamic_cast<screenWithLinesAndScrolling*>(editor.app.currentScreen());
    numberLine* frequency = nullptr;
    for (auto& line : list->lines)
        if (auto* n = dynamic_cast<numberLine*>(line.get()); n && !frequency)
            frequency = n;
    int32_t step = 1;
    for (auto _ : state) {
        frequency->stepValue(step);
        step = -step; // stay within the bounds
    }
}
BENCHMARK(numberLineStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void editorRepaint(benchmark::State& state) {
    editorOnScreen editor(uint32_t(state.range(0)));
    // A project long enough to fill the screen and show the scroll bar.
    application& app = editor.app;
    soundProject& project = *app.project();
    for (int i = 0; i < 3; ++i)
        addTrack(app, project, std::make_unique<soundTrack>(app.projects().numbers));
    for (int i = 0; i < 4; ++i)
        addEffect(app, project, i, createEffect(typeGenerate, 0));
    // One new editor for all the changes, scrolled to the top as the paint below measures it.
    app.requestRebuild();
    app.runDeferredChanges();
    screen& shown = *app.currentScreen();
    bitmap picture(480, 536);
    deviceContext dc(picture);
    dc.selectBrush(lightGreyBrush());
    dc.setBackgroundMode(backgroundMode::transparent);
    for (auto _ : state) {
        shown.paint(dc, 480, 536);
        benchmark::DoNotOptimize(picture.row(0));
    }
}
BENCHMARK(editorRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

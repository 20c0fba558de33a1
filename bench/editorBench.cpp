// Speed of the project editor on the large screen: one step of a number line (change, mark,
// redraw of the line straight onto the window) and a whole repaint of the editor.

#include "editor/numberLine.h"
#include "editor/screenProjectEditor.h"
#include "engine/soundProject.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/appSettings.h"
#include "shell/application.h"
#include "ui/appState.h"
#include "ui/displayMetrics.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// The program with a headless window on a 480 x 640 screen, showing a new project.
struct editorOnScreen {
    explicit editorOnScreen(uint32_t skin) {
        char pattern[] = "/tmp/velmoBench.XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/";
        appSettings.prjPath = appSettings.wavPath = folder;
        appSettings.skin = skin;
        setDisplayMetrics(480);
        win = window::createHeadless({}, app);
        player = soundPlayer::createHeadless();
        app.start(*win, "", *player);
        win->pumpMessages();
    }
    ~editorOnScreen() {
        app.finish();
        delete currentProject;
        currentProject = nullptr;
        rmdir(folder.c_str());
    }

    application app;
    std::unique_ptr<window> win;
    std::unique_ptr<soundPlayer> player;
    std::string folder;
};

void numberLineStep(benchmark::State& state) {
    editorOnScreen editor(uint32_t(state.range(0)));
    auto* list = dynamic_cast<screenWithLinesAndScrolling*>(currentScreen);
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
    for (int i = 0; i < 3; ++i)
        addTrack(*currentProject, std::make_unique<soundTrack>());
    for (int i = 0; i < 4; ++i)
        addEffect(*currentProject, i, createEffect(typeGenerate, 0));
    bitmap picture(480, 536);
    deviceContext dc(picture);
    dc.selectBrush(lightGreyBrush());
    dc.setBackgroundMode(backgroundMode::transparent);
    for (auto _ : state) {
        currentScreen->paint(dc, 480, 536);
        benchmark::DoNotOptimize(picture.row(0));
    }
}
BENCHMARK(editorRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

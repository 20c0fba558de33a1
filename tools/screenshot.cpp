// Writes a picture of the program's screen as a user sees it after starting it: the editor of
// the new project (or of the project given) on the pocket computer's screen, bars included.
// usage: screenshot OUTPUT.png [--screen WxH] [--skin N] [PROJECT.vlm]

#include "engine/settings.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/application.h"
#include "shell/languageChoice.h"
#include "ui/uiContext.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (!chooseLanguage(argc, argv))
        return 2;
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: screenshot OUTPUT.png [--lang ru|en] [--screen WxH] [--skin N] [PROJECT.vlm]\n");
        return 2;
    }
    windowConfig config;
    std::string project;
    settingsRecord settings = loadSettings();
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &config.screenWidth, &config.screenHeight);
        else if (arg == "--skin" && i + 1 < argc)
            settings.skin = uint32_t(std::atoi(argv[++i]));
        else
            project = arg;
    }
    application app(settings, displayMetrics::forScreenWidth(config.screenWidth),
                    programFolder() + "/noise.pcm");
    auto win = window::createHeadless(config, app);
    auto player = soundPlayer::createHeadless();
    recordingDesktopOpener opener;
    app.start(*win, project, *player, opener);
    win->pumpMessages();
    auto& headless = static_cast<headlessWindow&>(*win);
    bool ok = savePng(headless.screenPicture(), argv[1]);
    app.finish();
    return ok ? 0 : 1;
}

// Writes a picture of the program's screen as a user sees it after starting it: the editor of
// the new project (or of the project given) on the pocket computer's screen, bars included; or,
// with --show, the main menu, the first track's menu or the spectrum analyser opened from there
// (with --tone, listening to that note and its overtones, paused, its strongest note named).
// --digest prints the digest of a rectangle of the picture as the end-to-end scripts' screenGrab
// prints the real window's, so that a script can tell the real window shows the same.
// usage: screenshot OUTPUT.png [--lang ru|en] [--screen WxH] [--skin N]
//        [--show editor|menu|kindsMenu|trackMenu|analyser] [--tone HZ] [--digest X Y WIDTH HEIGHT]
//        [PROJECT.vlm]

#include "engine/settings.h"
#include "platform/audioCapture.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/application.h"
#include "shell/languageChoice.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"
#include "ui/uiContext.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

namespace {

const char* const usage = "usage: screenshot OUTPUT.png [--lang ru|en] [--screen WxH] [--skin N]\n"
                          "       [--show editor|menu|kindsMenu|trackMenu|analyser] [--tone HZ] "
                          "[--digest X Y WIDTH HEIGHT] [PROJECT.vlm]\n";

// FNV-1a over the rectangle's red, green and blue bytes, row by row, as screenGrab reads them.
uint64_t digestOf(const bitmap& picture, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column) {
            const colour c = picture.pixel(column, row);
            for (uint8_t byte : {redOf(c), greenOf(c), blueOf(c)})
                hash = (hash ^ byte) * 1099511628211ull;
        }
    return hash;
}

// A tap as the stylus makes it, the pointer there first as a mouse brings it, in client coordinates.
void tap(headlessWindow& w, int32_t x, int32_t y) {
    w.injectPointerMove(x, y);
    w.injectStylusDown(x, y);
    w.injectStylusUp(x, y);
    w.pumpMessages();
}

} // namespace

int main(int argc, char** argv) {
    if (!chooseLanguage(argc, argv))
        return 2;
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    windowConfig config;
    std::string project, show = "editor";
    bool digest = false;
    int toneHz = 0;
    int32_t area[4] = {};
    settingsRecord settings = loadSettings();
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc) {
            std::sscanf(argv[++i], "%dx%d", &config.screenWidth, &config.screenHeight);
        } else if (arg == "--skin" && i + 1 < argc) {
            settings.skin = uint32_t(std::atoi(argv[++i]));
        } else if (arg == "--show" && i + 1 < argc) {
            show = argv[++i];
        } else if (arg == "--tone" && i + 1 < argc) {
            toneHz = std::atoi(argv[++i]);
        } else if (arg == "--digest" && i + 4 < argc) {
            digest = true;
            for (int32_t& value : area)
                value = std::atoi(argv[++i]);
        } else {
            project = arg;
        }
    }
    if (show != "editor" && show != "menu" && show != "kindsMenu" && show != "trackMenu" &&
        show != "analyser") {
        std::fprintf(stderr, "screenshot: no view %s\n%s", show.c_str(), usage);
        return 2;
    }
    application app(settings, displayMetrics::forScreenWidth(config.screenWidth),
                    programFolder() + "/noise.pcm");
    auto win = window::createHeadless(config, app);
    auto player = soundPlayer::createHeadless();
    recordingDesktopOpener opener;
    app.start(*win, project, *player, opener);
    win->pumpMessages();
    auto& headless = static_cast<headlessWindow&>(*win);
    // Where a user taps: the right soft key, the first track's header line.
    const int32_t titleHeight = config.screenWidth > 360 ? 52 : 26, row = config.screenWidth > 360 ? 36 : 18;
    const int32_t softKeyY = config.screenHeight - titleHeight - titleHeight / 2;
    if (show == "menu" || show == "kindsMenu")
        tap(headless, config.screenWidth * 3 / 4, softKeyY);
    // "Новый звук по образцу", the ninth row of the main menu from its foot.
    if (show == "kindsMenu")
        tap(headless, config.screenWidth * 11 / 12, (373 - 52) * config.screenWidth / 480);
    else if (show == "trackMenu")
        tap(headless, config.screenWidth * 5 / 12, row / 2);
    else if (show == "analyser" && toneHz <= 0)
        headless.chooseMenuCommand(commandSpectrum);
    if (show == "analyser" && toneHz > 0) {
        app.spectrum().useSource(captureSource::createSignal([toneHz](uint64_t n, uint32_t rate) {
            // The tone and its overtones, each weaker, as an instrument plays a note.
            double sample = 0;
            for (int k = 1; k <= 8; ++k)
                sample += std::sin(2 * std::numbers::pi * k * toneHz * double(n) / rate) / k;
            return int16_t(6000 * sample);
        }));
        headless.chooseMenuCommand(commandSpectrum);
        // The sound comes at its own pace: a second of it fills the first transforms.
        for (int step = 0; step < 30; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            headless.advanceTime(50);
        }
        tap(headless, 0, 0); // pauses
        headless.injectKey(keyLetterN);
        headless.advanceTime(50);
    }
    headless.pumpMessages();
    const bitmap& picture = headless.screenPicture();
    bool ok = savePng(picture, argv[1]);
    if (ok && digest) {
        if (area[0] < 0 || area[1] < 0 || area[2] <= 0 || area[3] <= 0 ||
            area[0] + area[2] > picture.width() || area[1] + area[3] > picture.height()) {
            std::fprintf(stderr, "screenshot: the rectangle lies outside the %dx%d picture\n",
                         picture.width(), picture.height());
            ok = false;
        } else {
            std::printf("%016llx\n", static_cast<unsigned long long>(
                                         digestOf(picture, area[0], area[1], area[2], area[3])));
        }
    }
    app.finish();
    return ok ? 0 : 1;
}

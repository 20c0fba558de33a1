#include "shell/spectrumWiring.h"

#include "base/texts.h"
#include "shell/application.h"
#include "spectrum/screenSpectrum.h"

#include <bit>

softKeyBar spectrumSoftKeyBar() {
    const auto item = [](textId text, int command, int key = 0) {
        return menuItem::entry(textOf(text), command, key);
    };
    // The digit keys choose the sizes as the items do.
    const auto size = [&item](textId text, int command) {
        return item(text, command, keyDigit0 + (command - commandFft1k));
    };
    return playAndMenuBar({
        item(textId::menuZoomIn, commandZoomIn, keyUp),
        item(textId::menuZoomOut, commandZoomOut, keyDown),
        item(textId::menuShowAll, commandShowAll),
        item(textId::menuRotate, commandRotate),
        menuItem::submenuOf(textOf(textId::menuFftSize),
                            {size(textId::menuFft1k, commandFft1k), size(textId::menuFft2k, commandFft2k),
                             size(textId::menuFft4k, commandFft4k), size(textId::menuFft8k, commandFft8k),
                             size(textId::menuFft16k, commandFft16k), size(textId::menuFft32k, commandFft32k),
                             size(textId::menuFft64k, commandFft64k)}),
    });
}

result<void> microphone::startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes,
                                      dataCallback callback) {
    result<void> started = capture->startCapture(rate, bitsPerSample, bytes, std::move(callback));
    if (!started)
        out.showMessage(started.error().message, messageIcon::information);
    return started;
}

bool microphone::useSource(std::unique_ptr<captureSource> source) {
    if (capture->captureOpen())
        return false;
    capture = std::make_unique<audioCapture>(std::move(source));
    return true;
}

spectrumWiring::spectrumWiring(application& app, std::unique_ptr<captureSource> source)
    : app(app), mic(std::make_unique<microphone>(std::move(source), app.out)),
      analyser(std::make_unique<spectrumAnalysis>(*mic, [&app] { app.repaint(); })) {}

spectrumWiring::~spectrumWiring() {
    analyser->stopAnalysis();
}

screenSpectrum* spectrumWiring::shown() const {
    // Only the wiring makes analysers, and one at a time: an analyser shown is the one made last.
    screen* s = app.currentScreen();
    return s && s->kind() == screenKind::analyser ? analyserMade : nullptr;
}

void spectrumWiring::open() {
    if (shown() || !app.currentScreen() || !app.mainWindow())
        return;
    app.mainWindow()->setSoftKeyBar(spectrumSoftKeyBar());
    auto analyserScreen = std::make_unique<screenSpectrum>(app, *analyser, app.settings().prjPath);
    analyserMade = analyserScreen.get();
    app.openChildScreen(std::move(analyserScreen));
}

void spectrumWiring::close() {
    app.mainWindow()->setSoftKeyBar(mainSoftKeyBar());
    app.closeChildScreen();
}

bool spectrumWiring::command(int id) {
    screenSpectrum* screen = shown();
    if (id == commandRotate) {
        displayRotated = !displayRotated;
        if (window* w = app.mainWindow())
            w->setRotated(displayRotated);
        return true;
    }
    if (id == commandExit) {
        if (!screen)
            return false;
        close();
        return true;
    }
    const bool fftSize = id >= commandFft1k && id <= commandFft64k;
    if (!fftSize && id != commandZoomIn && id != commandZoomOut && id != commandShowAll)
        return false;
    if (!screen)
        return true;
    if (id == commandZoomIn)
        screen->zoomIn();
    else if (id == commandZoomOut)
        screen->zoomOut();
    else if (id == commandShowAll)
        screen->showAll();
    else
        screen->chooseFftSize(id - commandFft1k);
    return true;
}

void spectrumWiring::menuOpening(menu& m) {
    if (!shown())
        return;
    const int position = std::countr_zero(uint32_t(analyser->fftSize())) - 10;
    checkRadioItem(m, commandFft1k, commandFft64k, commandFft1k + position);
}

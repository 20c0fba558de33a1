#include "shell/spectrumWiring.h"

#include "shell/application.h"
#include "spectrum/screenSpectrum.h"

#include <bit>

softKeyBar spectrumSoftKeyBar() {
    const auto item = menuItem::entry;
    return playAndMenuBar({
        item("Увеличить", commandZoomIn),
        item("Уменьшить", commandZoomOut),
        item("Показать все", commandShowAll),
        item("Развернуть", commandRotate),
        menuItem::submenuOf("Размер FFT",
                            {item("1к", 40007), item("2к", 40008), item("4к", 40009), item("8к", 40010),
                             item("16к", 40011), item("32к", 40012), item("64к", 40013)}),
    });
}

bool microphone::startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes, dataCallback callback) {
    failure.clear();
    if (capture->startCapture(rate, bitsPerSample, bytes, std::move(callback), failure))
        return true;
    out.showMessage(failure, messageIcon::information);
    return false;
}

bool microphone::useSource(std::unique_ptr<captureSource> source) {
    if (capture->captureOpen())
        return false;
    capture = std::make_unique<audioCapture>(std::move(source));
    return true;
}

spectrumWiring::spectrumWiring(application& app, std::unique_ptr<captureSource> source)
    : app(app), mic(std::make_unique<microphone>(std::move(source), app.out)),
      analyser(std::make_unique<spectrumAnalysis>(
          *mic, [&app] { app.repaint(); }, [this] { return mic->lastFailure(); })) {}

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
    if (id < commandFft1k || id > commandShowAll)
        return false;
    if (!screen)
        return true;
    if (id == commandZoomIn)
        screen->key(keyUp);
    else if (id == commandZoomOut)
        screen->key(keyDown);
    else if (id == commandShowAll)
        screen->showAll();
    else
        screen->key(id - 39959);
    return true;
}

void spectrumWiring::menuOpening(menu& m) {
    if (!shown())
        return;
    const int position = std::countr_zero(uint32_t(analyser->fftSize())) - 10;
    checkRadioItem(m, commandFft1k, commandFftLast, commandFft1k + position);
}

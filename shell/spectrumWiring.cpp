/*
 * Opens, closes and steers the spectrum analyser, and chooses where its sound comes from. Menu
 * commands come in through command(), which acts on the analyser only when shown() finds its
 * screen current. Both ways of opening first settle the capture source, the microphone's own or
 * the project's WAV file, and then share openScreen(). The source can change only while no capture
 * is open, so it is swapped before the screen opens and put back after it closes.
 */
#include "shell/spectrumWiring.h"

#include "base/texts.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "shell/application.h"
#include "spectrum/screenSpectrum.h"

#include <bit>

softKeyBar spectrumSoftKeyBar() {
    const auto item = [](textId text, int command, int key = 0) {
        return menuItem::entry(textOf(text), command, key);
    };
    // The digit keys choose the sizes as the items do.
    const auto size = [&item](textId text, int command) {
        // commandFft1k gets the digit 0 and commandFft64k, six further on, the digit 6.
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
        menuItem::submenuOf(textOf(textId::menuAnalyserView),
                            {item(textId::menuDecibelScale, commandDecibelScale, keyLetterD),
                             item(textId::menuLogAxis, commandLogAxis, keyLetterL),
                             item(textId::menuSpectrogram, commandSpectrogram, keyLetterW)}),
    });
}

result<void> microphone::startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes,
                                      dataCallback callback) {
    result<void> started = capture->startCapture(rate, bitsPerSample, bytes, std::move(callback));
    // The failure is shown here and also returned, so the caller still learns that nothing was
    // started.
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

bool microphone::borrowSource(std::unique_ptr<captureSource> source) {
    if (capture->captureOpen())
        return false;
    // Made before capture is touched: if this throws, capture still holds a usable object, which
    // the other methods dereference unchecked.
    auto borrowed = std::make_unique<audioCapture>(std::move(source));
    // A second borrowing in a row replaces only the borrowed capture; the own one stays in kept.
    if (!kept)
        kept = std::move(capture);
    capture = std::move(borrowed);
    return true;
}

void microphone::useOwnSource() {
    if (!kept || capture->captureOpen())
        return;
    // The move drops the borrowed capture and leaves kept empty, which marks that nothing is
    // borrowed, so calling this again does nothing.
    capture = std::move(kept);
}

// The analyser holds a reference to the microphone, so mic must stay declared before analyser: it
// is then made first and destroyed last.
spectrumWiring::spectrumWiring(application& app, std::unique_ptr<captureSource> source)
    : app(app), mic(std::make_unique<microphone>(std::move(source), app.out)),
      analyser(std::make_unique<spectrumAnalysis>(*mic, [&app] { app.repaint(); })) {}

spectrumWiring::~spectrumWiring() {
    analyser->stopAnalysis();
}

screenSpectrum* spectrumWiring::shown() const {
    // Only the wiring makes analysers, and one at a time: an analyser shown is the one made last.
    screen* s = app.currentScreen();
    // analyserMade is not cleared when the screen closes, so it may be used only after this check
    // of the current screen.
    return s && s->kind() == screenKind::analyser ? analyserMade : nullptr;
}

void spectrumWiring::open() {
    if (shown() || !app.currentScreen() || !app.mainWindow())
        return;
    // Does nothing unless a borrowed source is still in place.
    mic->useOwnSource();
    openScreen();
}

void spectrumWiring::openOnProjectSound() {
    // Unlike open(), this also refuses during a rendering, because it may have to start one
    // itself.
    if (shown() || !app.currentScreen() || !app.mainWindow() || app.rendering())
        return;
    soundProject* project = app.project();
    if (!project)
        return;
    // Comes before the project's bytes are compared and rendered, so that both work on the
    // committed edit.
    app.commitOpenEdit();
    renderContext& context = app.renderingContext();
    const std::string wavPath = projectWavPath(context.wavPath, project->name);
    // Only the file this program wrote for the project as it stands is its sound.
    if (!project->wavStale && !context.wroteSoundOf(wavPath, projectBytes(*project)))
        project->wavStale = true;
    if (project->wavStale) {
        pointerShown busy(*app.mainWindow(), pointerShape::busy);
        switch (renderProject(*project, wavPath, context)) {
        case renderOutcome::failed:
            app.out.showMessage(textOf(textId::renderFailed), messageIcon::error);
            return;
        case renderOutcome::cancelled:
        case renderOutcome::writeFailed: // said so; there is no sound to show
            return;
        case renderOutcome::written:
            break;
        }
    }
    // With a capture open the source cannot be changed; opening the screen anyway would show some
    // other sound as the project's.
    if (!mic->borrowSource(captureSource::createFromWav(wavPath)))
        return;
    openScreen();
}

void spectrumWiring::openScreen() {
    app.mainWindow()->setSoftKeyBar(spectrumSoftKeyBar());
    const settingsRecord& settings = app.settings();
    auto analyserScreen = std::make_unique<screenSpectrum>(app, *analyser, settings.prjPath);
    analyserScreen->view = {settings.analyserDecibels, settings.analyserLogAxis,
                            settings.analyserSpectrogram};
    // The choice of view outlives the screen: the next one, and the next start, show it too.
    analyserScreen->viewChosen = [this](const analyserView& view) {
        // Starts from the settings as they are now, not as they were when the screen opened, so
        // that changes made since are kept.
        settingsRecord next = app.settings();
        next.analyserDecibels = view.decibels;
        next.analyserLogAxis = view.logAxis;
        next.analyserSpectrogram = view.spectrogram;
        app.useSettings(std::move(next));
    };
    // Taken before the move below, which hands the screen over and leaves analyserScreen null.
    analyserMade = analyserScreen.get();
    app.openChildScreen(std::move(analyserScreen));
}

// Reached only from command() with the analyser shown; the window is used unchecked because
// opening required one.
void spectrumWiring::close() {
    app.mainWindow()->setSoftKeyBar(mainSoftKeyBar());
    // The screen's end stops its capture: the microphone can come back after it.
    app.closeChildScreen();
    mic->useOwnSource();
}

bool spectrumWiring::command(int id) {
    screenSpectrum* screen = shown();
    if (id == commandRotate) {
        displayRotated = !displayRotated;
        // The rotation is remembered even without a window, and rotated() reports it.
        if (window* w = app.mainWindow())
            w->setRotated(displayRotated);
        return true;
    }
    if (id == commandExit) {
        // False leaves the exit command to the caller when there is no analyser to close.
        if (!screen)
            return false;
        close();
        return true;
    }
    if (id == commandProjectSpectrum) {
        openOnProjectSound();
        return true;
    }
    if (id == commandDecibelScale || id == commandLogAxis || id == commandSpectrogram) {
        if (screen && id == commandDecibelScale)
            screen->toggleDecibels();
        else if (screen && id == commandLogAxis)
            screen->toggleLogAxis();
        else if (screen)
            screen->toggleSpectrogram();
        return true;
    }
    // Relies on the FFT commands being numbered without gaps, 40007 to 40013.
    const bool fftSize = id >= commandFft1k && id <= commandFft64k;
    if (!fftSize && id != commandZoomIn && id != commandZoomOut && id != commandShowAll)
        return false;
    // The command is still claimed as the analyser's, though there is no screen to act on.
    if (!screen)
        return true;
    // Whatever is not one of the three zoom commands must be an FFT size by now, passed on as an
    // index from 0 to 6: commandFft4k gives 40009 - 40007 = 2.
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
    // The exponent of the size, counted from 1024: 4096 is 2 to the 12th, so 12 - 10 = 2 marks
    // commandFft4k. This holds only for powers of two from 1024 to 65536.
    const int position = std::countr_zero(uint32_t(analyser->fftSize())) - 10;
    checkRadioItem(m, commandFft1k, commandFft64k, commandFft1k + position);
    const analyserView& view = analyserMade->view;
    // These marks are independent of each other, unlike the sizes, where one mark moves within the
    // range; an item this menu lacks is passed over.
    for (const auto& [command, on] :
         {std::pair{commandDecibelScale, view.decibels}, std::pair{commandLogAxis, view.logAxis},
          std::pair{commandSpectrogram, view.spectrogram}})
        if (menuItem* item = m.find(command))
            item->radioMark = on;
}

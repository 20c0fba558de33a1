#pragma once
// The microphone side of the program's frame: the one capture service, handed to the renderings
// (the recording effect) and to the spectrum analyser; the analyser's screen opened with its own
// soft-key bar over the current screen and closed back to it; menu 103's commands and radio mark;
// the display rotation.

#include "engine/captureService.h"
#include "engine/messages.h"
#include "platform/audioCapture.h"
#include "platform/window.h"
#include "spectrum/spectrumAnalysis.h"

#include <memory>
#include <string>

class application;
class screenSpectrum;

// Menu 103's commands.
enum spectrumCommand : int {
    commandRotate = 40006,
    commandFft1k = 40007, // the FFT sizes in order, each twice the one before
    commandFft2k,
    commandFft4k,
    commandFft8k,
    commandFft16k,
    commandFft32k,
    commandFft64k,
    commandZoomIn = 40016,
    commandZoomOut = 40017,
    commandShowAll = 40018,
    // The analyser's views, and the tools' item that opens it on the project's own sound.
    commandDecibelScale = 40041,
    commandLogAxis = 40042,
    commandSpectrogram = 40043,
    commandProjectSpectrum = 40044,
};

// The soft-key bar of the spectrum analyser: "PLAY" and "МЕНЮ" with menu 103.
softKeyBar spectrumSoftKeyBar();

// The capture service over the platform's capture: a failed start is shown to the user with the
// reason the platform gives.
class microphone final : public captureService {
public:
    microphone(std::unique_ptr<captureSource> source, messages& out)
        : capture(std::make_unique<audioCapture>(std::move(source))), out(out) {}

    result<void> startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes,
                              dataCallback callback) override;
    void setCaptureBufferSize(uint32_t bytes) override { capture->setCaptureBufferSize(bytes); }
    void stopCapture() override { capture->stopCapture(); }
    bool captureOpen() const override { return capture->captureOpen(); }
    bool bufferSizeRefused() const override { return capture->bufferSizeRefused(); }
    // Takes its sound from another source from the next capture on; false while one is open.
    bool useSource(std::unique_ptr<captureSource> source);
    // Takes the sound from source until useOwnSource, keeping the one it had; false while a
    // capture is open.
    bool borrowSource(std::unique_ptr<captureSource> source);
    void useOwnSource();

private:
    std::unique_ptr<audioCapture> capture;
    std::unique_ptr<audioCapture> kept; // the own source's capture while another one is borrowed
    messages& out;
};

class spectrumWiring {
public:
    spectrumWiring(application& app, std::unique_ptr<captureSource> source);
    ~spectrumWiring();

    // Takes the sound from another source (the program's --mic file, tests); false, changing
    // nothing, while a capture is open.
    bool useSource(std::unique_ptr<captureSource> source) { return mic->useSource(std::move(source)); }
    captureService& capture() { return *mic; }
    spectrumAnalysis& analysis() { return *analyser; }

    // "Анализатор спектра": bar 103 and the screen over the current one.
    void open();
    // "Спектр звука проекта": the analyser on the project's rendered sound, in a loop, rendered
    // first when the WAV file is not the project's sound as it stands; the capture goes back to
    // the microphone when the analyser closes.
    void openOnProjectSound();
    // The analyser's commands: true when the command was the analyser's (acted on or not).
    bool command(int id);
    // Sets the FFT size's radio mark while the analyser is shown.
    void menuOpening(menu& m);
    // The analyser's screen when it is the one shown.
    screenSpectrum* shown() const;
    bool rotated() const { return displayRotated; }

private:
    void close();
    void openScreen();

    application& app;
    std::unique_ptr<microphone> mic;
    std::unique_ptr<spectrumAnalysis> analyser;
    screenSpectrum* analyserMade = nullptr; // the screen shown owns it
    bool displayRotated = false;
};

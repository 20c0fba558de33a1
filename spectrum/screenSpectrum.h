#pragma once
// The live spectrum analyser's screen: the magnitudes of the analysis as a plot over 0 to 22050
// Hz with a grid and frequency labels, zoomed and scrolled with the arrow keys, paused with a tap
// or Enter, the FFT size chosen with the digits 0 to 6. On the desktop keyboard also: P a trace
// that holds each column's highest level, N the strongest peak's frequency and note, S the
// paused spectrum written as CSV into the project folder, D levels in dB, L a logarithmic
// frequency axis, W the spectrogram.

#include "spectrum/spectrumAnalysis.h"
#include "spectrum/spectrumViews.h"
#include "ui/screen.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

inline constexpr int keyLetterN = keyA + ('N' - 'A');
inline constexpr int keyLetterP = keyA + ('P' - 'A');
inline constexpr int keyLetterS = keyA + ('S' - 'A');
inline constexpr int keyLetterD = keyA + ('D' - 'A');
inline constexpr int keyLetterL = keyA + ('L' - 'A');
inline constexpr int keyLetterW = keyA + ('W' - 'A');
inline constexpr colour peakHoldColour = rgb(255, 64, 64);
inline constexpr colour peakNoteColour = rgb(255, 255, 0);

class screenSpectrum : public screen, public bufferedDrawing {
public:
    // Starts the analysis; CSV files go into csvFolder (ending with '/').
    screenSpectrum(uiContext& ui, spectrumAnalysis& analysis, std::string csvFolder);
    // Stops the analysis and asks for a repaint of what comes back.
    ~screenSpectrum() override;

    screenKind kind() const override { return screenKind::analyser; }

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void tap(uint16_t x, uint16_t y) override;
    void key(int code) override;
    // "Показать все".
    void showAll();
    // "Увеличить" and "Уменьшить", also the Up and Down keys.
    void zoomIn();
    void zoomOut();
    // 1024 << position points, position 0 to 6 as the digit keys choose; the user is told when
    // there is no memory for the size.
    void chooseFftSize(int position);
    // D, L and W, also the view's menu items: the choice is told to viewChosen.
    void chooseView(analyserView next);
    void toggleDecibels() { chooseView({!view.decibels, view.logAxis, view.spectrogram}); }
    void toggleLogAxis() { chooseView({view.decibels, !view.logAxis, view.spectrogram}); }
    void toggleSpectrogram() { chooseView({view.decibels, view.logAxis, !view.spectrogram}); }
    // The frequency axis of a plot of this width as the view shows it now.
    frequencyAxis axisFor(int32_t plotWidth) const;

    // The strongest entry's frequency and note name, as N shows it; empty without a spectrum.
    std::string peakNoteText() const;
    // Writes the spectrum into a new numbered CSV file of the folder; the path written, or empty
    // after telling the user why not.
    std::string writeCsv();

    spectrumAnalysis& analysis;
    std::string csvFolder;
    std::shared_ptr<font> labelFont;
    int32_t zoom = 1;
    int32_t startHz = 0;
    bool peakHold = false;
    bool peakNote = false;
    // The held top row of each pixel column, for the view they were held in.
    std::vector<int32_t> heldTops;
    analyserView view;
    std::function<void(const analyserView&)> viewChosen;
    // The log axis's left edge, as the fraction of the axis from 20 Hz.
    double logStart = 0;

private:
    struct paintedView {
        int32_t width = 0, height = 0, zoom = 0, startHz = 0, fftSize = 0;
        analyserView shown;
        double logStart = 0;
        bool operator==(const paintedView&) const = default;
    };
    // The views but the plain one.
    void paintView(deviceContext& target, int32_t width, int32_t height, const rect& plot, int32_t span);
    void drawNotice(deviceContext& dc, const rect& plot, bool any);
    // The peak trace and note, an open pop-up, and the picture to the window.
    void finishPaint(deviceContext& dc, const rect& plot, bool any, const std::vector<int32_t>& tops,
                     const paintedView& now);

    paintedView heldView;
    spectrogramHistory history;
    frequencyAxis historyAxis;
    uint64_t bandsMade = 0; // the analysis's count of the spectrum shown in the newest band
};

#pragma once
// The live spectrum analyser's screen: the magnitudes of the analysis as a plot over 0 to 22050
// Hz with a grid and frequency labels, zoomed and scrolled with the arrow keys, paused with a tap
// or Enter, the FFT size chosen with the digits 0 to 6. On the desktop keyboard also: P a trace
// that holds each column's highest level, N the strongest peak's frequency and note, S the
// paused spectrum written as CSV into the project folder.

#include "spectrum/spectrumAnalysis.h"
#include "ui/screen.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

inline constexpr int keyLetterN = keyA + ('N' - 'A');
inline constexpr int keyLetterP = keyA + ('P' - 'A');
inline constexpr int keyLetterS = keyA + ('S' - 'A');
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

private:
    struct view {
        int32_t width = 0, height = 0, zoom = 0, startHz = 0, fftSize = 0;
        bool operator==(const view&) const = default;
    };
    view heldView;
};

/*
 * Drives one shared spectrum analysis for as long as the screen lives and turns its latest result
 * into a picture. The capture thread makes a spectrum, asks for a repaint and waits; paint reads
 * the spectrum through readSpectrum, draws it into a buffer, and finishPaint shows the buffer and
 * clears the ready flag that ends the wait. The plain linear view is drawn in paint itself, the
 * dB, logarithmic and spectrogram views in paintView. Keys and taps change only the view's fields
 * or the analysis's settings, so the next paint must bring the scroll position back into range.
 * Messages are shown after readSpectrum has returned, when its guard is free.
 */
#include "spectrum/screenSpectrum.h"

#include "base/texts.h"
#include "effects/musicalNotes.h"
#include "engine/messages.h"
#include "engine/renderContext.h"
#include "platform/window.h"
#include "spectrum/spectrumDrawing.h"
#include "spectrum/spectrumViews.h"
#include "ui/activeWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

screenSpectrum::screenSpectrum(uiContext& ui, spectrumAnalysis& analysis, std::string csvFolder)
    : screen(ui), analysis(analysis), csvFolder(std::move(csvFolder)),
      labelFont(createFont({"Tahoma", ui.metrics.scaled(14, 28), 400, fontEdges::smooth})) {
    // The analysis outlives the screen, so an FFT size chosen on an earlier screen is still in
    // force here.
    analysis.startAnalysis();
}

screenSpectrum::~screenSpectrum() {
    analysis.stopAnalysis();
    ui.repaint();
}

void screenSpectrum::tap(uint16_t x, uint16_t y) {
    // PLAY's progress window stands over the plot while a rendering runs: a tap closes it.
    if (currentPopup()) {
        tapPopup(x, y);
        return;
    }
    analysis.togglePause();
}

void screenSpectrum::key(int code) {
    switch (code) {
    case keyReturn:
        // Return acts as a tap in the corner: an open pop-up gets it at 0, 0, and otherwise it
        // toggles the pause, for which the position does not matter.
        tap(0, 0);
        break;
    case keyRight:
    case keyEnd:
        // Half a plot along, in the axis's own measure.
        if (view.logAxis)
            logStart = std::clamp(logStart + 0.5 / zoom, 0.0, 1.0 - 1.0 / zoom);
        else
            startHz += 11025 / zoom;
        ui.repaint();
        break;
    case keyLeft:
    case keyPrint:
        if (view.logAxis)
            logStart = std::clamp(logStart - 0.5 / zoom, 0.0, 1.0 - 1.0 / zoom);
        else
            startHz -= 11025 / zoom;
        ui.repaint();
        break;
    case keyUp:
        zoomIn();
        break;
    case keyDown:
        zoomOut();
        break;
    case keyLetterP:
        peakHold = !peakHold;
        // An emptied trace no longer matches the number of columns, so finishPaint starts it
        // afresh from the next bars.
        heldTops.clear();
        ui.repaint();
        break;
    case keyLetterN:
        peakNote = !peakNote;
        ui.repaint();
        break;
    case keyLetterS:
        writeCsv();
        break;
    case keyLetterD:
        toggleDecibels();
        break;
    case keyLetterL:
        toggleLogAxis();
        break;
    case keyLetterW:
        toggleSpectrogram();
        break;
    default:
        // The digits 0 to 6 choose 1024 to 65536 points; 7 and 8 choose nothing.
        if (code >= keyDigit0 && code <= keyDigit0 + 6)
            chooseFftSize(code - keyDigit0);
        break;
    }
    // This keeps the left edge on the axis but leaves no room for the span; paint does that. At
    // zoom 4 the span is 5512 Hz, so a start of 22050 is drawn from 16538.
    startHz = std::clamp(startHz, 0, 22050);
    zoom = std::clamp(zoom, 1, 500);
}

void screenSpectrum::zoomIn() {
    // The added 1 gets the integer steps away from 1, where 1 * 3 / 2 is 1 again: the zoom goes 1,
    // 2, 4, 7, 11. The left edge stays where it is.
    zoom = std::clamp(zoom * 3 / 2 + 1, 1, 500);
    ui.repaint();
}

void screenSpectrum::zoomOut() {
    // Undoes a step of zoomIn exactly, unless that step was cut off at 500: 11, 7, 4, 2, 1. At 1
    // the division gives 0, which the clamp lifts back, so the divisions by zoom stay valid.
    zoom = std::clamp(zoom * 2 / 3, 1, 500);
    ui.repaint();
}

void screenSpectrum::chooseFftSize(int position) {
    if (position >= 0 && position <= 6 && !analysis.selectFftSize(1024 << position))
        ui.out.showMessage(outOfMemoryText(analysis.freeMemory()), messageIcon::error);
}

void screenSpectrum::showAll() {
    zoom = 1;
    startHz = 0;
    logStart = 0;
    ui.repaint();
}

void screenSpectrum::paint(deviceContext& target, int32_t width, int32_t height) {
    // The analysis could not take its array and has stopped; the picture stays as it was.
    if (analysis.takeOutOfMemory()) {
        // Taking the flag also clears it, so the message comes once and the next paint draws
        // again.
        ui.out.showMessage(outOfMemoryText(analysis.freeMemory()), messageIcon::error);
        return;
    }
    const rect plot{0, 0, width, height - labelStripHeight(*labelFont)};
    const int32_t span = 22050 / zoom;
    if (startHz + span > 22050)
        startHz = 22050 - span;
    // The plot shows 1 / zoom of the logarithmic axis, so at zoom 4 it can start no further along
    // than 0.75.
    logStart = std::clamp(logStart, 0.0, 1.0 - 1.0 / zoom);
    if (!view.plain()) {
        paintView(target, width, height, plot, span);
        return;
    }

    // The heights come from the stored spectrum under the analysis's guard, with its own size.
    std::vector<uint32_t> heights;
    int32_t fftSize = 0;
    bool outOfMemory = false;
    const bool any = analysis.readSpectrum([&](const spectrum& s) {
        fftSize = s.fftSize;
        // At 4096 points and zoom 4 this is 512 entries, and a start of 11025 Hz makes entry 1024
        // the first. Even 1024 points at zoom 500 leave one entry.
        const int32_t count = (fftSize / 2) / zoom;
        const int32_t first = int32_t((int64_t(startHz) * fftSize) / 44100);
        try {
            heights.resize(size_t(count));
        } catch (const std::bad_alloc&) {
            // The return leaves only the reader, so the flag carries the failure out to where the
            // guard is no longer held; a message shown in here would keep the capture thread from
            // storing its next spectrum.
            outOfMemory = true;
            return;
        }
        // A window lower than the label strip has no plot to draw bars in.
        const float range = float(std::max(0, plot.bottom - plot.top));
        // The peak starts at quietPeak and only rises, so the division is never by zero and no bar
        // exceeds the plot. With a range of 300 rows, a magnitude of 2500000 in quiet sound gives
        // 150.
        for (int32_t k = 0; k < count; ++k)
            heights[size_t(k)] = uint32_t(s.magnitude(first + k) / s.peak * range);
    });
    if (outOfMemory) {
        ui.out.showMessage(outOfMemoryText(analysis.freeMemory()), messageIcon::error);
        return;
    }

    // The grid covers every pixel but the plot's bottom row, which its first line draws; only a
    // window lower than the label strip has no such line.
    deviceContext& dc = beginBuffer(target, width, height,
                                    plot.bottom > plot.top ? bufferStart::asLeft : bufferStart::background);
    drawGridAndLabels(dc, plot, layoutGrid(plot.right - plot.left, startHz, span, ui.metrics.scaled(39, 78)),
                      startHz, span, labelFont);
    drawNotice(dc, plot, any);
    std::vector<int32_t> tops;
    if (any)
        drawSpectrumColumns(dc, plot, heights, peakHold ? &tops : nullptr);
    finishPaint(dc, plot, any, tops, {width, height, zoom, startHz, fftSize, view, logStart});
}

void screenSpectrum::drawNotice(deviceContext& dc, const rect& plot, bool any) {
    // Before the first spectrum the plot is empty; when none can come it says why.
    if (!any && !analysis.noSoundReason().empty())
        drawPlotNotice(dc, plot, formatText(textId::spectrumNoSound, {analysis.noSoundReason()}), labelFont);
    else if (!any && analysis.stoppedForMemory())
        drawPlotNotice(dc, plot, textOf(textId::spectrumOutOfMemory), labelFont);
}

void screenSpectrum::finishPaint(deviceContext& dc, const rect& plot, bool any,
                                 const std::vector<int32_t>& tops, const paintedView& now) {
    if (any && peakHold && !view.spectrogram) {
        // A held row means something only for the scale it was drawn in, so a change of size,
        // zoom, start, FFT size or view begins the trace again from the current bars.
        if (!(now == heldView) || heldTops.size() != tops.size()) {
            heldTops = tops;
            heldView = now;
        }
        for (size_t x = 0; x < tops.size(); ++x) {
            // Rows count downwards, so the smaller is the higher level: a held 120 becomes 90 when
            // the bar reaches 90, and stays 120 when it falls to 200.
            heldTops[x] = std::min(heldTops[x], tops[x]);
            if (heldTops[x] < plot.bottom)
                dc.setPixel(plot.left + int32_t(x), heldTops[x], peakHoldColour);
        }
    }
    // peakNoteText takes the analysis's guard itself, so this must stay outside any readSpectrum
    // reader: the mutex is not recursive.
    if (any && peakNote) {
        dc.setBackgroundMode(backgroundMode::transparent);
        dc.setTextColour(peakNoteColour);
        dc.selectFont(labelFont);
        dc.drawText(peakNoteText(), {plot.left + 2, plot.top + 2, plot.right, plot.bottom},
                    textLeft | textSingleLine);
    }
    if (activeWindow* popup = currentPopup())
        popup->paint(dc);
    flushBuffer(0, 0);
    // Lets onSpectrumBuffer stop waiting and go on to the next buffer. It follows the flush, so
    // the spectrum counts as taken only once its picture is out.
    analysis.clearReady();
}

frequencyAxis screenSpectrum::axisFor(int32_t plotWidth) const {
    frequencyAxis axis;
    axis.width = std::max(0, plotWidth);
    axis.logarithmic = view.logAxis;
    axis.startHz = startHz;
    axis.span = 22050 / zoom;
    axis.topHz = 22050;
    axis.start = logStart;
    axis.zoom = zoom;
    return axis;
}

void screenSpectrum::paintView(deviceContext& target, int32_t width, int32_t height, const rect& plot,
                               int32_t span) {
    const frequencyAxis axis = axisFor(plot.right - plot.left);
    const float range = float(std::max(0, plot.bottom - plot.top));
    // The spectrogram works on dB levels even when the dB view is off.
    const bool levels = view.decibels || view.spectrogram;
    // One value a pixel column, its strongest entry: shading by coverage as the plain view does
    // would cost a run of rows for each level of the noise that the dB scale lifts into sight.
    const auto heightOf = [&](float level) {
        // Maps lowestDecibels to 0 and full scale, 0 dB, to the whole range; half of
        // lowestDecibels gives half the height. Quieter entries, silentLevel among them, stay at
        // the bottom.
        return std::max(0.0f, (level - lowestDecibels) / -lowestDecibels * range);
    };
    std::vector<float> columns;
    int32_t fftSize = 0;
    uint64_t made = 0;
    bool outOfMemory = false;
    const bool any = analysis.readSpectrum([&](const spectrum& s) {
        fftSize = s.fftSize;
        // onSpectrumBuffer raises the count only after swapping its spectrum in, so under the
        // guard the count is never ahead of the spectrum being read.
        made = analysis.analysedCount();
        try {
            // Only the first fftSize / 2 values are magnitudes; the rest is the transform's
            // scratch and must not reach the columns.
            columnValues(levels ? s.levels.data() : s.values.data(),
                         int32_t(levels ? s.levels.size() : size_t(fftSize / 2)), fftSize, axis,
                         levels ? silentLevel : 0.0f, columns);
            if (!view.spectrogram)
                for (float& c : columns)
                    c = levels ? heightOf(c) : c / s.peak * range;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (outOfMemory) {
        ui.out.showMessage(outOfMemoryText(analysis.freeMemory()), messageIcon::error);
        return;
    }

    deviceContext& dc = beginBuffer(target, width, height,
                                    plot.bottom > plot.top ? bufferStart::asLeft : bufferStart::background);
    const bool tenthLines = !levels;
    if (view.logAxis)
        drawLogGridAndLabels(dc, plot, axis, tenthLines, labelFont);
    else
        drawGridAndLabels(dc, plot,
                          layoutGrid(plot.right - plot.left, startHz, span, ui.metrics.scaled(39, 78)),
                          startHz, span, labelFont, tenthLines);
    if (view.decibels && !view.spectrogram)
        drawDecibelLines(dc, plot, labelFont);
    std::vector<int32_t> tops;
    if (view.spectrogram) {
        // A new spectrum is a new band; a new axis or size starts the picture again.
        history.fitTo(plot.right - plot.left, plot.bottom - plot.top, ui.metrics.scaled(2, 4));
        if (!(axis == historyAxis)) {
            // The older bands were laid out by the former axis, and their columns would stand at
            // the wrong frequencies under the new one.
            history.clear();
            historyAxis = axis;
        }
        // Repaints for other reasons, such as a key press, find the same count and add no second
        // band for the same spectrum.
        if (any && made != bandsMade) {
            history.add(columns);
            bandsMade = made;
        }
        history.draw(dc, plot);
    } else if (any) {
        drawColumnBars(dc, plot, columns, peakHold ? &tops : nullptr);
    }
    drawNotice(dc, plot, any);
    finishPaint(dc, plot, any, tops, {width, height, zoom, startHz, fftSize, view, logStart});
}

void screenSpectrum::chooseView(analyserView next) {
    if (next == view)
        return;
    view = next;
    heldTops.clear();
    ui.repaint();
    // Called last, so the listener finds the new view already in place; choosing the current view
    // again returns above without calling it.
    if (viewChosen)
        viewChosen(view);
}

std::string screenSpectrum::peakNoteText() const {
    std::string text;
    analysis.readSpectrum([&](const spectrum& s) {
        // Between entries, so that a steady tone reads the same at every size.
        const double hz = peakFrequency(s);
        char number[32];
        std::snprintf(number, sizeof number, "%.0f", hz);
        text = formatText(textId::spectrumPeakNote, {number, nearestNoteName(hz)});
    });
    return text;
}

std::string screenSpectrum::writeCsv() {
    if (analysis.state() != analyserState::paused) {
        ui.out.showMessage(textOf(textId::spectrumSavedOnlyPaused), messageIcon::information);
        return {};
    }
    // Taken under the guard, written outside it.
    spectrum copy;
    if (!analysis.readSpectrum([&](const spectrum& s) {
            copy.fftSize = s.fftSize;
            copy.values.assign(s.values.begin(), s.values.begin() + s.fftSize / 2);
        })) {
        ui.out.showMessage(textOf(textId::spectrumNotYet), messageIcon::information);
        return {};
    }
    // A new file each time: an earlier spectrum is never overwritten.
    std::string path;
    std::FILE* file = nullptr;
    for (int n = 1; n < 10000 && !file; ++n) {
        path = csvFolder + "spectrum" + std::to_string(n) + ".csv";
        struct stat info;
        // lstat does not follow links, so a link that points nowhere still counts as a taken name.
        if (lstat(path.c_str(), &info) == 0)
            continue;
        // With "x" the open fails if the name has appeared since lstat looked; EEXIST then moves
        // on to the next number, while any other error ends the search.
        file = std::fopen(path.c_str(), "wx");
        if (!file && errno != EEXIST)
            break;
    }
    if (!file) {
        ui.out.showSystemError(formatText(textId::spectrumWriteFailed, {path}));
        return {};
    }
    bool ok = std::fprintf(file, "frequency_hz,magnitude\n") > 0;
    // One row an entry: at 4096 points entry 41 is written as 441.431. The first failed write ends
    // the loop.
    for (int32_t k = 0; ok && k < copy.fftSize / 2; ++k)
        ok = std::fprintf(file, "%.3f,%.1f\n", double(k) * 44100.0 / copy.fftSize,
                          double(copy.values[size_t(k)])) > 0;
    // fclose stands first so that the file is closed even after a failed write; buffered data may
    // also meet a full disk only here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        // A partly written file is removed, so a numbered file is not left behind looking like a
        // whole spectrum.
        std::remove(path.c_str());
        ui.out.showMessage(formatText(textId::spectrumWriteFailed, {path}), messageIcon::error);
        return {};
    }
    ui.out.showMessage(formatText(textId::spectrumWritten, {path}), messageIcon::information);
    return path;
}

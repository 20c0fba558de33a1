/*
 * Draws a spectrum as grey pixel columns over a labelled grid. The steps and labels chosen by
 * layoutGrid go to drawGridAndLabels, which blackens the plot, draws the frequency lines, then has
 * drawRowLinesAndClearLabels add the rows and return the bottom of the label strip, which bounds
 * the label text. Since that fill erases the plot, drawSpectrumColumns and drawPlotNotice have to
 * come after it. Nothing is kept between calls except the constant level table.
 */
#include "spectrum/spectrumDrawing.h"

#include "base/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Ascending, as layoutGrid takes the first step that fits. The grid step is the entry before the
// label step, so the search starts at the second entry.
constexpr uint32_t stepTable[11] = {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

} // namespace

const std::array<uint8_t, 256>& spectrumLevelTable() {
    // Built once, on the first call; later calls return the same array.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v)
            t[size_t(v)] = uint8_t(std::lround(255.0 * std::pow(v / 255.0, 0.25)));
        return t;
    }();
    return table;
}

gridLayout layoutGrid(int32_t plotWidth, int32_t startHz, int32_t span, int32_t minLabelWidth) {
    gridLayout grid;
    // How many labels fit side by side: 390 pixels at 39 a label give 10. Zero stands for no
    // labels at all.
    const int32_t fit = minLabelWidth > 0 ? plotWidth / minLabelWidth : 0;
    if (fit > 0) {
        for (int i = 1; i <= 10; ++i) {
            // With 10 labels fitting, a span of 22050 gives 11 at a step of 2000, too many, and 4
            // at 5000, so labels go every 5000 and lines every 2000. If no step fits, the struct's
            // defaults stay.
            if (uint32_t(span) / stepTable[i] <= uint32_t(fit)) {
                grid.labelStep = stepTable[i];
                grid.gridStep = stepTable[i - 1];
                break;
            }
        }
    }
    // Too narrow for one label: the grid alone, at the widest steps.
    if (fit <= 0 || span <= 0)
        return grid;
    const uint32_t start = uint32_t(startHz);
    // Rounds down to a multiple of the step, then climbs until the label is at least half a step
    // from the left edge: from 0 with a step of 5000 the first label is 5000.
    uint32_t first = grid.labelStep * (start / grid.labelStep);
    while (first < start + grid.labelStep / 2)
        first += grid.labelStep;
    // Keeps half a label's share of the span free at the right: 22050 - 2205 / 2 = 20948, so 20000
    // is still labelled.
    const uint32_t limit = start + uint32_t(span) - (uint32_t(span) / uint32_t(fit)) / 2;
    for (uint32_t label = first; label < limit; label += grid.labelStep)
        grid.labels.push_back(label);
    return grid;
}

std::string frequencyLabel(uint32_t hz) {
    if (hz % 1000 != 0)
        return std::to_string(hz);
    return formatText(textId::spectrumKilohertz, {std::to_string(hz / 1000)});
}

int32_t labelStripHeight(font& labelFont) {
    return labelFont.cellHeight() + 2;
}

int32_t drawRowLinesAndClearLabels(deviceContext& dc, const rect& plot, bool tenthLines, font& labelFont) {
    const float rowStep = float(plot.bottom - plot.top) * 0.1f;
    for (float v = float(plot.bottom); tenthLines && rowStep > 0 && v > float(plot.top); v -= rowStep) {
        const auto row = int32_t(v + 0.5f);
        dc.moveTo(plot.left, row);
        dc.lineTo(plot.right, row);
    }
    // The bottom line is the plot's last row, which the fill leaves: it is drawn anyway.
    if (!tenthLines && plot.bottom > plot.top) {
        dc.moveTo(plot.left, plot.bottom);
        dc.lineTo(plot.right, plot.bottom);
    }
    const int32_t stripBottom = plot.bottom + labelStripHeight(labelFont);
    // Starts one row below plot.bottom, so the line just drawn there survives.
    dc.fillRect({plot.left, plot.bottom + 1, plot.right, stripBottom}, blackBrush());
    return stripBottom;
}

void drawGridAndLabels(deviceContext& dc, const rect& plot, const gridLayout& grid, int32_t startHz,
                       int32_t span, const std::shared_ptr<font>& labelFont, bool tenthLines) {
    deviceContextSaver saved(dc);
    const int32_t width = plot.right - plot.left;
    dc.fillRect(plot, blackBrush());
    dc.selectPen(pen::solid(gridColour));
    if (span > 0 && width > 0) {
        const float step = float(width) * float(grid.gridStep) / float(span);
        for (float x = float(plot.left); x < float(plot.right); x += step) {
            const auto column = int32_t(x + 0.5f);
            dc.moveTo(column, plot.bottom);
            dc.lineTo(column, plot.top);
        }
    }
    const int32_t stripBottom = drawRowLinesAndClearLabels(dc, plot, tenthLines, *labelFont);
    if (grid.labels.empty() || span <= 0)
        return;
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(labelColour);
    dc.selectFont(labelFont);
    // Each label is centred in an equal share of the width. The early return above also keeps this
    // from dividing by zero.
    const int32_t slot = width / int32_t(grid.labels.size());
    for (uint32_t label : grid.labels) {
        // Widened to 64 bits before the subtraction, which would otherwise be unsigned, and so
        // that the product with the width cannot overflow. For 5000 Hz on 390 pixels over 22050 Hz
        // this gives 88.
        const int32_t x = plot.left + int32_t((int64_t(label) - startHz) * width / span);
        dc.drawText(frequencyLabel(label), {x - slot / 2, plot.bottom + 1, x + slot / 2, stripBottom},
                    textCentre | textSingleLine);
    }
}

void drawPlotNotice(deviceContext& dc, const rect& plot, const std::string& text,
                    const std::shared_ptr<font>& labelFont) {
    deviceContextSaver saved(dc);
    // On black, so that the grid does not run through the words.
    dc.setBackgroundMode(backgroundMode::opaque);
    dc.setBackgroundColour(black);
    dc.setTextColour(labelColour);
    dc.selectFont(labelFont);
    const int32_t margin = labelFont->cellHeight() / 2;
    const std::vector<std::string> lines = wrapToWidth(text, *labelFont, plot.right - plot.left - 2 * margin);
    const int32_t cell = labelFont->cellHeight();
    // Centres the block of lines: three lines of 10 rows in a plot 100 high start 35 rows down. A
    // block taller than the plot starts above it.
    int32_t y = plot.top + (plot.bottom - plot.top - int32_t(lines.size()) * cell) / 2;
    for (const std::string& line : lines) {
        dc.drawText(line, {plot.left, y, plot.right, y + cell}, textCentre | textSingleLine);
        y += cell;
    }
}

void drawSpectrumColumns(deviceContext& dc, const rect& plot, const std::vector<uint32_t>& heights,
                         std::vector<int32_t>* columnTops) {
    const int32_t left = plot.left, right = plot.right, top = plot.top, bottom = plot.bottom;
    if (columnTops)
        columnTops->assign(size_t(std::max(0, right - left)), bottom);
    if (left >= right || heights.empty())
        return;
    const auto& levels = spectrumLevelTable();
    const auto count = int64_t(heights.size());
    // Entries per pixel column. A column covers the entries from d to f, both of which may fall
    // inside an entry.
    const float c = float(count) / float(right - left);
    float d = 0.0f;
    for (int32_t x = left; x < right; ++x) {
        const float f = d + c;
        const int64_t first = std::max<int64_t>(0, int64_t(std::floor(d)));
        int64_t last = int64_t(std::ceil(f));
        if (last >= count)
            last = count - 1;
        int32_t y = bottom;
        // Climbs the column in runs of one grey. Each pass shades up to the lowest bar top still
        // above y, then goes on with the taller bars alone.
        while (y > top) {
            if (first >= last)
                break;
            const auto reached = uint32_t(bottom - y);
            double s = 0;
            for (int64_t i = first; i < last; ++i) {
                if (heights[size_t(i)] <= reached)
                    continue;
                double weight = 1;
                // The entries at the ends count only by the part inside the column: with c = 1.5
                // the second column runs from 1.5 to 3, so entry 1 weighs 0.5 and entry 2 weighs
                // 1.
                if (i == first)
                    weight = 1 - (d - double(first));
                if (i == last - 1)
                    weight = weight - (double(last) - f);
                s += weight;
            }
            if (s == 0)
                break;
            // The share of the column still covered, as a grey: 3 of 12 entries give 63, which the
            // table lifts to 180. The remainder keeps the index inside the table.
            auto level = uint32_t(s / c * 255.0) % 256;
            if (c > 10)
                level = levels[level];
            // Bars taller than the plot fail the second test below and leave r at the top, which
            // clips them.
            int32_t r = top;
            for (int64_t i = first; i < last; ++i) {
                const uint32_t h = heights[size_t(i)];
                if (h > reached && int64_t(h) <= int64_t(bottom) - r)
                    r = bottom - int32_t(h);
            }
            const colour grey = rgb(uint8_t(level), uint8_t(level), uint8_t(level));
            for (int32_t row = std::max(r, 0); row <= y; ++row)
                dc.setPixel(x, row, grey);
            if (columnTops)
                (*columnTops)[size_t(x - left)] = std::min((*columnTops)[size_t(x - left)], r);
            y = r - 1;
        }
        // The next column starts exactly where this one ended.
        d = f;
    }
}

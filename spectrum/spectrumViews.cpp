/*
 * Maps frequencies and levels to pixels for the logarithmic, decibel and spectrogram views. A
 * frequencyAxis converts both ways: the log grid uses xOf to place lines and labels, while
 * columnValues uses hzAt to find which entries a column covers. Its result has one value a column,
 * the form that drawColumnBars takes as pixel heights and spectrogramHistory::add takes as
 * decibels. The log grid blackens the plot, so it has to be drawn before anything else there. The
 * history needs fitTo before add, as it starts with an empty picture.
 */
#include "spectrum/spectrumViews.h"

#include "base/texts.h"
#include "spectrum/spectrumDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Ascending, so logAxisLabels can stop at the first one that reaches topHz.
constexpr uint32_t logLabels[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

// The whole log axis in natural log units, from 20 Hz to the top.
double logLength(const frequencyAxis& axis) {
    // The lower limit on topHz keeps the logarithm above zero, since xOf divides by it.
    return std::log(std::max(axis.topHz, logAxisLowHz * 1.01) / logAxisLowHz);
}

} // namespace

// On a log axis of 400 pixels up to 22050 Hz, with start 0 and zoom 1, 20 Hz falls at 0 and about
// 664 Hz, the geometric middle, at 200. The result is not limited to the plot, so callers test the
// range themselves.
double frequencyAxis::xOf(double hz) const {
    if (!logarithmic)
        return span > 0 ? (hz - startHz) * width / span : 0;
    // Zero and below have no logarithm; they go far off to the left, at a value that still fits in
    // an int32_t once rounded.
    if (hz <= 0)
        return -1e9;
    return (std::log(hz / logAxisLowHz) / logLength(*this) - start) * zoom * width;
}

// The inverse of xOf. A plot without width gives startHz on the linear axis and counts as one
// pixel wide on the log axis, so neither divides by zero.
double frequencyAxis::hzAt(double x) const {
    if (!logarithmic)
        return width > 0 ? startHz + x * span / width : startHz;
    return logAxisLowHz * std::exp((start + x / (std::max(1, width) * zoom)) * logLength(*this));
}

std::vector<axisLabel> logAxisLabels(const frequencyAxis& axis) {
    std::vector<axisLabel> labels;
    for (uint32_t hz : logLabels) {
        if (double(hz) >= axis.topHz)
            break;
        const double x = axis.xOf(hz);
        if (x >= 0 && x < axis.width)
            labels.push_back({hz, int32_t(std::lround(x))});
    }
    return labels;
}

void drawLogGridAndLabels(deviceContext& dc, const rect& plot, const frequencyAxis& axis, bool tenthLines,
                          const std::shared_ptr<font>& labelFont) {
    deviceContextSaver saved(dc);
    dc.fillRect(plot, blackBrush());
    dc.selectPen(pen::solid(gridColour));
    // Starts at 10 so that the lines at 20 to 90 Hz are included; the 10 Hz line itself is dropped
    // by the test against logAxisLowHz.
    for (double decade = 10; decade < axis.topHz; decade *= 10) {
        for (int m = 1; m <= 9; ++m) {
            const double hz = m * decade;
            if (hz < logAxisLowHz || hz >= axis.topHz)
                continue;
            const auto column = int32_t(std::lround(axis.xOf(hz)));
            if (column < 0 || column >= plot.right - plot.left)
                continue;
            dc.moveTo(plot.left + column, plot.bottom);
            dc.lineTo(plot.left + column, plot.top);
        }
    }
    const int32_t stripBottom = drawRowLinesAndClearLabels(dc, plot, tenthLines, *labelFont);
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(labelColour);
    dc.selectFont(labelFont);
    // A label at an edge is moved in so that it shows whole; one that would touch the last one
    // drawn is left out.
    int32_t lastRight = plot.left - 1;
    const int32_t gap = labelFont->cellHeight() / 4;
    for (const axisLabel& label : logAxisLabels(axis)) {
        const std::string text = frequencyLabel(label.hz);
        const int32_t textWidth = dc.textExtent(text).width + 2;
        int32_t left = plot.left + label.x - textWidth / 2;
        // The inner max keeps the upper bound from falling below the lower one when the text is
        // wider than the plot, which std::clamp does not allow.
        left = std::clamp(left, plot.left, std::max(plot.left, plot.right - textWidth));
        if (left <= lastRight + gap)
            continue;
        dc.drawText(text, {left, plot.bottom + 1, left + textWidth, stripBottom},
                    textCentre | textSingleLine);
        // Moves on only for a label that was drawn, so one left out does not push out the next.
        lastRight = left + textWidth;
    }
}

// On a plot from row 0 to 192, -48 dB falls at row 96. Levels outside the range give rows outside
// the plot.
double decibelRow(const rect& plot, double decibels) {
    return plot.top + (-decibels / -double(lowestDecibels)) * (plot.bottom - plot.top);
}

// Fills no background, so whatever is on the plot stays visible between the lines.
void drawDecibelLines(deviceContext& dc, const rect& plot, const std::shared_ptr<font>& labelFont) {
    deviceContextSaver saved(dc);
    dc.selectPen(pen::solid(gridColour));
    dc.setBackgroundMode(backgroundMode::transparent);
    dc.setTextColour(labelColour);
    dc.selectFont(labelFont);
    const int32_t cell = labelFont->cellHeight();
    for (int32_t decibels = 0; decibels >= int32_t(lowestDecibels); decibels -= decibelLineStep) {
        const auto row = int32_t(std::lround(decibelRow(plot, decibels)));
        dc.moveTo(plot.left, row);
        dc.lineTo(plot.right, row);
        // Over the line, but under the top line, where there is no room above.
        const int32_t top = decibels == 0 ? row + 1 : row - cell;
        // A label without room for its whole height is left out, but its line is already drawn.
        if (top < plot.top || top + cell > plot.bottom + 1)
            continue;
        dc.drawText(formatText(textId::spectrumDecibels, {std::to_string(decibels)}),
                    {plot.left + 2, top, plot.right, top + cell}, textLeft | textSingleLine);
    }
}

void columnValues(const float* values, int32_t count, int32_t fftSize, const frequencyAxis& axis,
                  float outside, std::vector<float>& columns) {
    columns.assign(size_t(std::max(0, axis.width)), outside);
    if (count <= 0 || fftSize <= 0)
        return;
    // With an fftSize of 4410 this is 0.1, so entry k lies at 10k Hz.
    const double entriesPerHz = double(fftSize) / 44100.0;
    const double lastEntry = double(count - 1);
    double left = axis.hzAt(0) * entriesPerHz;
    for (int32_t x = 0; x < axis.width; ++x) {
        const double right = axis.hzAt(x + 1) * entriesPerHz;
        // The column holds the entries from its left edge up to, but not including, its right
        // edge. Edges at 9.5 and 12.5 take entries 10 to 12; an entry exactly on the right edge
        // belongs to the next column, so none is taken twice.
        const auto first = int64_t(std::ceil(left));
        const auto last = int64_t(std::ceil(right)) - 1;
        if (first <= last && last >= 0 && first <= int64_t(count - 1)) {
            // The largest value rather than the mean, so that a narrow peak still shows where many
            // entries share a column.
            float top = values[size_t(std::max<int64_t>(0, first))];
            for (int64_t k = std::max<int64_t>(0, first) + 1; k <= std::min<int64_t>(last, count - 1); ++k)
                top = std::max(top, values[size_t(k)]);
            columns[size_t(x)] = top;
        } else {
            // No entry falls in the column: the line between the two around its middle.
            const double middle = (left + right) / 2;
            // Edges at 10.1 and 10.4 hold no entry; their middle, 10.25, gives three quarters of
            // entry 10 and one quarter of entry 11.
            if (middle >= 0 && middle <= lastEntry) {
                const auto below = int64_t(std::floor(middle));
                // On the last entry there is none above, so it is paired with itself instead of
                // reading past the end.
                const auto above = std::min<int64_t>(below + 1, count - 1);
                const double t = middle - double(below);
                columns[size_t(x)] = float((1 - t) * values[size_t(below)] + t * values[size_t(above)]);
            }
        }
        left = right;
    }
}

void drawColumnBars(deviceContext& dc, const rect& plot, const std::vector<float>& heights,
                    std::vector<int32_t>* columnTops) {
    const int32_t width = std::max(0, plot.right - plot.left);
    if (columnTops)
        columnTops->assign(size_t(width), plot.bottom);
    bitmap& target = dc.target();
    const int32_t range = plot.bottom - plot.top;
    for (int32_t x = 0; x < width && x < int32_t(heights.size()); ++x) {
        const float h = std::min(heights[size_t(x)], float(range));
        // Written as a negation so that a NaN height is skipped too, along with bars under one
        // pixel.
        if (!(h >= 1.0f))
            continue;
        const int32_t column = plot.left + x;
        // The fraction is cut off: a height of 30.7 over bottom row 100 gives top 70. The rows
        // below run through plot.bottom itself.
        const int32_t top = plot.bottom - int32_t(h);
        // The pixels go straight into the bitmap, so columns and rows outside it are left out
        // here. Such a column keeps plot.bottom in columnTops.
        if (column < 0 || column >= target.width())
            continue;
        for (int32_t row = std::max(top, 0); row <= plot.bottom && row < target.height(); ++row)
            target.setPixel(column, row, white);
        if (columnTops)
            (*columnTops)[size_t(x)] = top;
    }
}

const std::array<colour, 256>& levelColourTable() {
    static const std::array<colour, 256> table = [] {
        // Nine stops, evenly spaced, of a map that rises steadily in lightness from violet to yellow.
        constexpr uint8_t stops[9][3] = {{68, 1, 84},    {72, 40, 120},  {62, 73, 137},
                                         {49, 104, 142}, {38, 130, 142}, {31, 158, 137},
                                         {53, 183, 121}, {109, 205, 89}, {253, 231, 37}};
        std::array<colour, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double position = i / 255.0 * 8;
            // Entry 255 has position 8, the last stop. Held at 7, it is reached with f = 1 and the
            // read of stop + 1 stays inside the table.
            const int stop = std::min(7, int(position));
            const double f = position - stop;
            uint8_t c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = uint8_t(std::lround((1 - f) * stops[stop][k] + f * stops[stop + 1][k]));
            t[size_t(i)] = rgb(c[0], c[1], c[2]);
        }
        return t;
    }();
    return table;
}

colour levelColour(float decibels) {
    const float position = (decibels - lowestDecibels) / -lowestDecibels * 255.0f;
    // Catches NaN as well as levels at or below the lowest, before the conversion to an index.
    if (!(position > 0))
        return levelColourTable()[0];
    // Rounds to the nearest entry: -48 dB gives 127.5 and so entry 128. The limit holds levels of
    // 0 dB and above at 255.
    return levelColourTable()[size_t(std::min(255.0f, position + 0.5f))];
}

void spectrogramHistory::fitTo(int32_t width, int32_t height, int32_t bandHeight) {
    width = std::max(0, width);
    height = std::max(0, height);
    // At least one row, since add divides by the band height.
    bandHeight = std::max(1, bandHeight);
    if (picture.width() == width && picture.height() == height && band == bandHeight)
        return;
    picture = bitmap(width, height);
    band = bandHeight;
    filled = 0;
}

void spectrogramHistory::clear() {
    // The pixels stay, but draw copies only the filled bands, so the old rows no longer show.
    filled = 0;
}

void spectrogramHistory::add(const std::vector<float>& columnLevels) {
    const int32_t width = picture.width(), height = picture.height();
    if (width == 0 || height == 0)
        return;
    const int32_t rows = std::min(band, height);
    // The rows move up in one piece: the picture is one block of pixels.
    if (height > rows)
        std::memmove(picture.row(0), picture.row(rows),
                     sizeof(colour) * size_t(width) * size_t(height - rows));
    colour* bottom = picture.row(height - rows);
    // Columns without a level get the lowest colour. Only this row is worked out; the rest of the
    // band is copied from it.
    for (int32_t x = 0; x < width; ++x)
        bottom[x] = levelColour(x < int32_t(columnLevels.size()) ? columnLevels[size_t(x)] : lowestDecibels);
    for (int32_t r = 1; r < rows; ++r)
        std::memcpy(picture.row(height - rows + r), bottom, sizeof(colour) * size_t(width));
    // Capped at the bands needed to cover the height, rounded up: 4 for a height of 100 and bands
    // of 30, of which the oldest shows only in part.
    filled = std::min(filled + 1, (height + band - 1) / band);
}

void spectrogramHistory::draw(deviceContext& dc, const rect& plot) const {
    bitmap& target = dc.target();
    const int32_t width = std::min(picture.width(), plot.right - plot.left);
    // Two bands of 30 show 60 rows, which end at the row above plot.bottom. The limit cuts a
    // topmost band that is only partly in the picture.
    const int32_t shown = std::min(picture.height(), filled * band);
    for (int32_t r = 0; r < shown; ++r) {
        const int32_t row = plot.bottom - shown + r;
        const int32_t from = picture.height() - shown + r;
        // Rows are copied whole, so a picture that does not fit across the target is not drawn at
        // all, while rows above or below it are skipped one by one.
        if (row < 0 || row >= target.height() || plot.left < 0 || plot.left + width > target.width())
            continue;
        std::memcpy(target.row(row) + plot.left, picture.row(from), sizeof(colour) * size_t(width));
    }
}

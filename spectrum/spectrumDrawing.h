#pragma once
// The spectrum screen's picture, in pieces that can be checked one by one: the grid and its
// frequency labels for a view of the frequency axis, and the columns that shade each pixel column
// by how many of its spectrum entries reach each row.

#include "platform/deviceContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// T[v] = 255 x (v / 255)^(1/4), rounded: lifts weak coverage where many entries share a column.
const std::array<uint8_t, 256>& spectrumLevelTable();

inline constexpr colour gridColour = rgb(21, 89, 0);
inline constexpr colour labelColour = rgb(143, 159, 159);

// The rows under the plot: the plot's bottom line, one line of the label font and a row under it
// (16 for the small screen's font).
int32_t labelStripHeight(font& labelFont);
// The plot's lines every tenth of its height (or its bottom line alone), in the pen selected, and
// the label strip under it cleared; gives the strip's bottom.
int32_t drawRowLinesAndClearLabels(deviceContext& dc, const rect& plot, bool tenthLines, font& labelFont);

struct gridLayout {
    uint32_t labelStep = 10000;
    uint32_t gridStep = 5000;
    std::vector<uint32_t> labels; // the label frequencies, empty on plots too narrow for labels
};

// The steps and labels for a plot of plotWidth pixels showing span Hz from startHz; minLabelWidth
// is 39, or 78 on a large screen.
gridLayout layoutGrid(int32_t plotWidth, int32_t startHz, int32_t span, int32_t minLabelWidth);
// "5k" for a multiple of 1000, else the number.
std::string frequencyLabel(uint32_t hz);

// Fills the plot black and draws the grid lines (the rows at each tenth of the height unless
// tenthLines is false), then the labels in the strip under it, which ends labelStripHeight rows
// below the plot.
void drawGridAndLabels(deviceContext& dc, const rect& plot, const gridLayout& grid, int32_t startHz,
                       int32_t span, const std::shared_ptr<font>& labelFont, bool tenthLines = true);

// The text centred on the plot in the label font, in as many lines as it takes.
void drawPlotNotice(deviceContext& dc, const rect& plot, const std::string& text,
                    const std::shared_ptr<font>& labelFont);

// Draws count bar heights (pixels) over the plot, each pixel column covering count / width of them.
// columnTops, when given, receives each column's highest row reached (plot.bottom when none).
void drawSpectrumColumns(deviceContext& dc, const rect& plot, const std::vector<uint32_t>& heights,
                         std::vector<int32_t>* columnTops = nullptr);

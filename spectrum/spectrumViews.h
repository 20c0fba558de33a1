#pragma once
// The analyser's views beside the plain one: levels in dB of full scale with a line every 12 dB, a
// logarithmic frequency axis from 20 Hz, and the spectrogram, whose rows of level colours scroll
// upward, the newest at the bottom.

#include "platform/bitmap.h"
#include "platform/deviceContext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// What the user chose to see; all off is the plain view.
struct analyserView {
    bool decibels = false;
    bool logAxis = false;
    bool spectrogram = false;
    bool operator==(const analyserView&) const = default;
    bool plain() const { return !decibels && !logAxis && !spectrogram; }
};

inline constexpr float lowestDecibels = -96.0f;
inline constexpr int32_t decibelLineStep = 12;
inline constexpr double logAxisLowHz = 20.0;

// Where frequencies lie across a plot width pixels wide: linearly from startHz over span Hz, or
// logarithmically from 20 Hz to topHz, of which the plot shows the part 1 / zoom long from the
// fraction start.
struct frequencyAxis {
    bool logarithmic = false;
    int32_t width = 0;
    double startHz = 0, span = 22050;
    double topHz = 22050, start = 0, zoom = 1;

    // The pixel position of a frequency, 0 at the plot's left edge.
    double xOf(double hz) const;
    double hzAt(double x) const;
    bool operator==(const frequencyAxis&) const = default;
};

// The labels of the log axis (20, 50, 100, 200, 500, 1k, ... 20k) below topHz whose frequency lies
// on the plot, with the column each is centred on.
struct axisLabel {
    uint32_t hz;
    int32_t x;
};
std::vector<axisLabel> logAxisLabels(const frequencyAxis& axis);

// Fills the plot black, draws a line at each 1 to 9 times a power of ten and, unless lines are
// left to drawDecibelLines, at each tenth of the height; then the labels in the strip under the
// plot, leaving out one that would run into the last drawn.
void drawLogGridAndLabels(deviceContext& dc, const rect& plot, const frequencyAxis& axis, bool tenthLines,
                          const std::shared_ptr<font>& labelFont);

// The row of a level on the plot: the top at 0 dB, the bottom at -96 dB.
double decibelRow(const rect& plot, double decibels);
// The lines at 0, -12, ... -96 dB, each labelled at the plot's left edge.
void drawDecibelLines(deviceContext& dc, const rect& plot, const std::shared_ptr<font>& labelFont);

// The value of each pixel column over the axis, from count values of which entry k lies at
// k x 44100 / fftSize Hz: the largest of the entries within the column, or between two entries
// the value on the line joining them. Columns beyond the entries get outside.
void columnValues(const float* values, int32_t count, int32_t fftSize, const frequencyAxis& axis,
                  float outside, std::vector<float>& columns);

// A bar in each pixel column from the plot's bottom up to its height (pixels, clipped to the
// plot); columnTops, when given, receives each column's highest row reached (plot.bottom when none).
void drawColumnBars(deviceContext& dc, const rect& plot, const std::vector<float>& heights,
                    std::vector<int32_t>* columnTops = nullptr);

// A perceptual colour map over 256 steps, dark violet through blue and green to yellow, rising
// evenly in lightness so that equal steps of level look equal.
const std::array<colour, 256>& levelColourTable();
// The colour of a level in dB: -96 dB and below the first entry, 0 dB and above the last.
colour levelColour(float decibels);

// The spectrogram's picture: one band of rows per spectrum, the newest at the bottom, the older
// moved up by one band each time, as wide as the plot. A new geometry starts it empty.
class spectrogramHistory {
public:
    // Forgets the rows unless the picture already has this size and band height.
    void fitTo(int32_t width, int32_t height, int32_t bandHeight);
    void clear();
    // Moves the picture up one band and fills the bottom band with the colours of the levels, one
    // a column.
    void add(const std::vector<float>& columnLevels);
    // Copies the rows made so far to the bottom of the plot.
    void draw(deviceContext& dc, const rect& plot) const;

private:
    bitmap picture{0, 0};
    int32_t band = 1;
    int32_t filled = 0; // bands that hold a spectrum, counted from the bottom
};

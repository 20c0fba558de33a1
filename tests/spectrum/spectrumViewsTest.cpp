// The analyser's views beside the plain one: levels in dB, the log frequency axis with its labels,
// the spectrogram with its colour map, and the choice of view told to whoever keeps it.

#include "spectrum/spectrumViews.h"
#include "base/texts.h"
#include "handFedScreenTest.h"
#include "spectrum/screenSpectrum.h"
#include "spectrum/spectrumDrawing.h"

#include <cmath>
#include <fstream>

namespace {

// Where the log axis puts a frequency on a plot of width pixels, worked out here on its own.
double logColumn(double hz, double width, double topHz = 22050, double start = 0, double zoom = 1) {
    return (std::log(hz / 20) / std::log(topHz / 20) - start) * zoom * width;
}

TEST(logAxisTest, labelsStandAtTheirFrequenciesAndStopBelowHalfTheRate) {
    struct labelCase {
        double topHz, start, zoom;
        std::vector<uint32_t> labels;
    };
    const std::vector<labelCase> cases = {
        {22050, 0, 1, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}},
        {11025, 0, 1, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}},
        {5512, 0, 1, {20, 50, 100, 200, 500, 1000, 2000, 5000}},
        // Zoomed in twice and scrolled by a quarter of the axis: the middle of the labels.
        {22050, 0.25, 2, {200, 500, 1000, 2000}},
    };
    for (const labelCase& c : cases) {
        frequencyAxis axis;
        axis.logarithmic = true;
        axis.width = 240;
        axis.topHz = c.topHz;
        axis.start = c.start;
        axis.zoom = c.zoom;
        std::vector<uint32_t> shown;
        for (const axisLabel& label : logAxisLabels(axis)) {
            shown.push_back(label.hz);
            EXPECT_NEAR(label.x, logColumn(label.hz, 240, c.topHz, c.start, c.zoom), 0.5) << label.hz;
            EXPECT_NEAR(axis.hzAt(axis.xOf(label.hz)), label.hz, 1e-6) << label.hz;
        }
        EXPECT_EQ(shown, c.labels) << c.topHz << " Hz at the top, from " << c.start;
    }
}

TEST(columnValuesTest, aColumnTakesItsLargestEntryOrTheLineBetweenTheTwoAroundIt) {
    // 8 entries of 44100 / 16 Hz each.
    const std::vector<float> values = {0, 1, 8, 2, 0, 0, 4, 0};
    frequencyAxis wide;
    wide.width = 2;
    wide.startHz = 0;
    wide.span = 22050; // four entries a column
    std::vector<float> columns;
    columnValues(values.data(), 8, 16, wide, -1, columns);
    EXPECT_EQ(columns, (std::vector<float>{8, 4}));

    frequencyAxis narrow = wide;
    narrow.width = 4;
    narrow.startHz = 44100.0 / 16 * 2; // from entry 2, a quarter entry a column
    narrow.span = 44100.0 / 16;
    columnValues(values.data(), 8, 16, narrow, -1, columns);
    // Columns 1 to 3 lie between entries 2 and 3: the line from 8 down to 2 at their middles.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0], 8);
    EXPECT_NEAR(columns[1], 8 - 6 * 0.375, 1e-5);
    EXPECT_NEAR(columns[2], 8 - 6 * 0.625, 1e-5);
    EXPECT_NEAR(columns[3], 8 - 6 * 0.875, 1e-5);

    // Beyond the entries: the value for outside.
    frequencyAxis beyond = wide;
    beyond.startHz = 44100;
    columnValues(values.data(), 8, 16, beyond, -1, columns);
    EXPECT_EQ(columns, (std::vector<float>{-1, -1}));
}

double lightness(colour c) {
    return 0.2126 * redOf(c) + 0.7152 * greenOf(c) + 0.0722 * blueOf(c);
}

TEST(levelColourTest, theMapGrowsLighterWithTheLevelFromVioletToYellow) {
    const auto& table = levelColourTable();
    // Lighter every eight steps, and never darker by more than the rounding of a step.
    for (size_t i = 8; i < table.size(); i += 8)
        ASSERT_GT(lightness(table[i]), lightness(table[i - 8]) + 2) << i;
    for (size_t i = 1; i < table.size(); ++i)
        ASSERT_GT(lightness(table[i]), lightness(table[i - 1]) - 0.5) << i;
    EXPECT_GT(blueOf(table[0]), greenOf(table[0])) << "violet at the bottom";
    EXPECT_GT(redOf(table[255]), blueOf(table[255])) << "yellow at the top";
    EXPECT_EQ(levelColour(-96), table[0]);
    EXPECT_EQ(levelColour(silentLevel), table[0]);
    EXPECT_EQ(levelColour(0), table[255]);
    EXPECT_EQ(levelColour(6), table[255]);
    EXPECT_EQ(levelColour(-48), table[128]);
}

// The screen over a hand-fed analysis, its choices of view recorded.
class analyserViewsTest : public handFedScreenTest {
protected:
    void SetUp() override {
        handFedScreenTest::SetUp();
        screen->viewChosen = [this](const analyserView& view) { told.push_back(view); };
    }
    // Bars are grey or white; the grid is green and the labels' smoothed edges are tinted.
    static bool barPixel(colour c) {
        return redOf(c) > 0 && redOf(c) == greenOf(c) && greenOf(c) == blueOf(c);
    }
    bool background(colour c) const { return c == black || c == gridColour || c == labelColour; }
    // The highest row of the column that a bar reaches, or plotBottom + 1 when none.
    int32_t barTop(int32_t x) const {
        for (int32_t y = 0; y <= plotBottom; ++y)
            if (barPixel(picture.pixel(x, y)))
                return y;
        return plotBottom + 1;
    }
    // The column of the tallest bar, right of the dB labels.
    int32_t tallestColumn() const {
        int32_t best = 45;
        for (int32_t x = 46; x < 240; ++x)
            if (barTop(x) < barTop(best))
                best = x;
        return best;
    }

    static constexpr int32_t plotBottom = 252;
    std::vector<analyserView> told;
};

TEST_F(analyserViewsTest, theKeysChooseTheViewsAndTellTheChoice) {
    screen->key(keyLetterD);
    screen->key(keyLetterL);
    screen->key(keyLetterW);
    screen->key(keyLetterD);
    const std::vector<analyserView> expected = {
        {true, false, false}, {true, true, false}, {true, true, true}, {false, true, true}};
    ASSERT_EQ(told.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(told[i], expected[i]) << i;
    EXPECT_EQ(screen->view, expected.back());
}

TEST_F(analyserViewsTest, aToneTopsAtItsLevelOnTheDecibelLines) {
    struct levelCase {
        bool logAxis;
        int32_t fftSize;
        double hz, decibels;
    };
    const std::vector<levelCase> cases = {
        {false, 4096, 6000, -40},
        {false, 4096, 5000 + 44100.0 / 4096 / 2, -40}, // half-way between two entries
        {false, 65536, 8000, -40},
        {true, 4096, 1000, -40},
        {true, 1024, 3000, -20},
        {false, 1024, 12000, -70},
    };
    screen->key(keyLetterD);
    for (const levelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fftSize << " points, " << c.hz << " Hz, log axis " << c.logAxis);
        if (screen->view.logAxis != c.logAxis)
            screen->key(keyLetterL);
        analysis.selectFftSize(c.fftSize);
        feed(toneSamples(c.hz, 44100, size_t(c.fftSize), 32768 * std::pow(10, c.decibels / 20)));
        paint();
        // 96 dB over the plot's 252 rows.
        const double shown = -96.0 * barTop(tallestColumn()) / plotBottom;
        EXPECT_NEAR(shown, c.decibels, 1.0);
        const double expectedColumn = c.logAxis ? logColumn(c.hz, 240) : c.hz * 240 / 22050;
        EXPECT_NEAR(tallestColumn(), expectedColumn, 2.0);
    }
    // The lines every 12 dB, each with its label at the left edge, and none between them.
    for (int32_t decibels = 0; decibels >= -96; decibels -= 12) {
        const auto row = int32_t(std::lround(-decibels / 96.0 * plotBottom));
        EXPECT_EQ(picture.pixel(236, row), gridColour) << decibels << " dB";
        if (decibels == 0)
            continue;
        int lit = 0;
        for (int32_t y = row - 14; y < row; ++y)
            for (int32_t x = 0; x < 40; ++x)
                lit += picture.pixel(x, y) != black && picture.pixel(x, y) != gridColour;
        EXPECT_GT(lit, 5) << decibels << " dB";
    }
    EXPECT_EQ(picture.pixel(236, int32_t(std::lround(6 / 96.0 * plotBottom))), black);
}

// The middle of the label drawn nearest column near: its run of lit strip columns, gaps between
// glyphs of up to two columns included.
double labelMiddle(const bitmap& picture, int32_t near) {
    const auto lit = [&](int32_t x) {
        for (int32_t y = 253; y < 268; ++y)
            if (x >= 0 && x < 240 && picture.pixel(x, y) != black)
                return true;
        return false;
    };
    int32_t seed = -1;
    for (int32_t d = 0; d < 10 && seed < 0; ++d)
        seed = lit(near - d) ? near - d : lit(near + d) ? near + d : -1;
    if (seed < 0)
        return -100;
    int32_t first = seed, last = seed;
    while (lit(first - 1) || lit(first - 2) || lit(first - 3))
        first -= lit(first - 1) ? 1 : lit(first - 2) ? 2 : 3;
    while (lit(last + 1) || lit(last + 2) || lit(last + 3))
        last += lit(last + 1) ? 1 : lit(last + 2) ? 2 : 3;
    return (first + last) / 2.0;
}

TEST_F(analyserViewsTest, onTheLogAxisAThousandHertzStandsOverItsLabelZoomedAndScrolledToo) {
    screen->key(keyLetterL);
    feed(toneSamples(1000, 44100, 4096));
    paint();
    const double thousand = logColumn(1000, 240);
    EXPECT_NEAR(tallestColumn(), thousand, 1.5);
    EXPECT_NEAR(labelMiddle(picture, int32_t(thousand)), thousand, 2.0);
    // Nothing lit in the strip half-way between the labels of 500 Hz and 1k.
    const auto between = int32_t(std::lround(logColumn(std::sqrt(500.0 * 1000), 240)));
    for (int32_t y = 253; y < 268; ++y)
        EXPECT_EQ(picture.pixel(between, y), black);

    // Twice as close, a quarter of the axis along: the tone and its label move together.
    screen->key(keyUp);
    screen->key(keyRight);
    EXPECT_EQ(screen->zoom, 2);
    EXPECT_DOUBLE_EQ(screen->logStart, 0.25);
    paint();
    const double zoomed = logColumn(1000, 240, 22050, 0.25, 2);
    EXPECT_NEAR(tallestColumn(), zoomed, 1.5);
    EXPECT_NEAR(labelMiddle(picture, int32_t(zoomed)), zoomed, 2.0);
    // Scrolling stops where the axis ends, and show-all goes back to the whole axis.
    for (int i = 0; i < 5; ++i)
        screen->key(keyRight);
    EXPECT_DOUBLE_EQ(screen->logStart, 0.5);
    for (int i = 0; i < 5; ++i)
        screen->key(keyLeft);
    EXPECT_DOUBLE_EQ(screen->logStart, 0.0);
    screen->showAll();
    paint();
    EXPECT_NEAR(tallestColumn(), thousand, 1.5);
}

// The brightest column of a row of the spectrogram.
int32_t brightestColumn(const bitmap& picture, int32_t row) {
    int32_t best = 0;
    for (int32_t x = 1; x < 240; ++x)
        if (lightness(picture.pixel(x, row)) > lightness(picture.pixel(best, row)))
            best = x;
    return best;
}

TEST_F(analyserViewsTest, aRisingSweepDrawsALineTowardsTheNewestRowsAtTheBottom) {
    screen->key(keyLetterW);
    const std::vector<double> sweep = {1000, 3000, 5000, 7000, 9000, 11000};
    for (double hz : sweep) {
        feed(toneSamples(hz, 44100, 4096));
        paint();
        paint(); // a repaint of the same spectrum adds no row
    }
    // One band of two rows a spectrum, the newest at the plot's bottom.
    const int32_t bandRows = 2;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const int32_t row = plotBottom - 1 - int32_t(sweep.size() - 1 - i) * bandRows;
        EXPECT_NEAR(brightestColumn(picture, row), sweep[i] * 240 / 22050, 1.5) << sweep[i] << " Hz";
        EXPECT_EQ(picture.pixel(5, row), levelColour(silentLevel)) << "no sound at 0 Hz";
        EXPECT_EQ(picture.pixel(5, row), picture.pixel(5, row - 1)) << "both rows of the band";
    }
    // Above the sweep the plot is as the grid left it.
    EXPECT_TRUE(background(picture.pixel(100, plotBottom - 1 - int32_t(sweep.size()) * bandRows)));
    const int32_t newest = brightestColumn(picture, plotBottom - 1);
    // The log axis starts the picture again and puts the tone where its axis says.
    screen->key(keyLetterL);
    feed(toneSamples(2000, 44100, 4096));
    paint();
    EXPECT_NEAR(brightestColumn(picture, plotBottom - 1), logColumn(2000, 240), 1.5);
    EXPECT_TRUE(background(picture.pixel(100, plotBottom - 1 - bandRows)));
    EXPECT_NE(brightestColumn(picture, plotBottom - 1), newest);
}

TEST_F(analyserViewsTest, pauseHoldsTheSpectrogramAndItsSpectrumGoesToCsv) {
    screen->key(keyLetterW);
    feed(toneSamples(1000, 44100, 4096));
    paint();
    screen->key(keyReturn);
    ASSERT_EQ(analysis.state(), analyserState::paused);
    const bitmap held = picture;
    feed(toneSamples(8000, 44100, 4096)); // dropped while paused
    paint();
    EXPECT_EQ(picture, held);
    const std::string written = screen->writeCsv();
    ASSERT_FALSE(written.empty());
    std::ifstream csv(written);
    std::string header, first;
    std::getline(csv, header);
    std::getline(csv, first);
    EXPECT_EQ(header, "frequency_hz,magnitude");
    EXPECT_EQ(first.substr(0, 6), "0.000,");
}

TEST_F(analyserViewsTest, eachViewRepaintsEveryPixelOfThePlotAndItsBottomLine) {
    // The plain view's bars reach the bottom row; each other view must draw over all of it.
    const std::vector<analyserView> views = {{true, false, false},
                                             {false, true, false},
                                             {true, true, false},
                                             {false, false, true},
                                             {false, true, true}};
    for (const analyserView& view : views) {
        SCOPED_TRACE(testing::Message() << view.decibels << view.logAxis << view.spectrogram);
        screen->chooseView({});
        feed(toneSamples(15000, 44100, 4096));
        paint();
        ASSERT_NE(picture.pixel(int32_t(15000.0 * 240 / 22050), plotBottom), gridColour);
        screen->chooseView(view);
        feed(toneSamples(1000, 44100, 4096, 30));
        paint();
        // Where the old bar stood, far from the new tone: the bottom line, and no white above it.
        const auto old = int32_t(15000.0 * 240 / 22050);
        EXPECT_EQ(picture.pixel(old, plotBottom), gridColour);
        for (int32_t y = 0; y < 268; ++y)
            ASSERT_NE(picture.pixel(old, y), white) << y;
    }
}

} // namespace

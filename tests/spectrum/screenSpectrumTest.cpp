// The spectrum screen: its grid and labels sized by their font, the shaded columns, the empty plot
// and why no sound comes, the keys and refused sizes, and the desktop's peak-hold trace, peak note
// and CSV file.

#include "spectrum/screenSpectrum.h"
#include "base/texts.h"
#include "effects/musicalNotes.h"
#include "handFedScreenTest.h"
#include "spectrum/spectrumDrawing.h"

#include <fstream>

namespace {

// A label step must leave each label its minimum width, and the grid step is the finer one paired
// with it. At 240 px over 22050 Hz, 5000 Hz takes 54 px and fits 39, while 2000 Hz takes only 22
// px and serves as the grid. At 480 px 2000 Hz takes 43.5 px, so the labels move down to that
// step.
TEST(spectrumGridTest, stepsAndLabelsOfTheExamples) {
    struct gridCase {
        int32_t width, startHz, span, minLabelWidth;
        uint32_t labelStep, gridStep;
        std::vector<uint32_t> labels;
    };
    const std::vector<gridCase> cases = {
        {240, 0, 22050, 39, 5000, 2000, {5000, 10000, 15000, 20000}},
        {240, 12330, 44, 39, 10, 5, {12340, 12350, 12360, 12370}},
        {480, 0, 22050, 78, 5000, 2000, {5000, 10000, 15000, 20000}},
        {480, 0, 22050, 39, 2000, 1000, {2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000}},
        // A label within half a step of the left edge is left out.
        {240, 11025, 11025, 39, 2000, 1000, {14000, 16000, 18000, 20000}},
        // Too narrow for one label: the grid alone.
        {38, 0, 22050, 39, 10000, 5000, {}},
        {77, 0, 22050, 78, 10000, 5000, {}},
        {0, 0, 22050, 39, 10000, 5000, {}},
        // One label fits: the widest steps.
        {39, 0, 22050, 39, 10000, 5000, {10000}},
    };
    for (const auto& c : cases) {
        const gridLayout grid = layoutGrid(c.width, c.startHz, c.span, c.minLabelWidth);
        EXPECT_EQ(grid.labelStep, c.labelStep) << c.width << " px from " << c.startHz;
        EXPECT_EQ(grid.gridStep, c.gridStep) << c.width << " px from " << c.startHz;
        EXPECT_EQ(grid.labels, c.labels) << c.width << " px from " << c.startHz;
    }
    // Whole thousands are shortened to k; a label such as 12340 keeps its digits, because
    // neighbouring labels in a zoomed view differ only in the last ones.
    EXPECT_EQ(frequencyLabel(5000), "5k");
    EXPECT_EQ(frequencyLabel(12340), "12340");
}

// Draws the grid without a screen, so that line positions can be compared exactly with the
// arithmetic. 5000 and 10000 Hz are labelled while lines stand every 2000 Hz, so a label need not
// have a line above it.
TEST(spectrumGridTest, linesEvery2000HzFromTheLeftEdgeAndLabelsUnderTheirFrequency) {
    bitmap picture(240, 268, white);
    deviceContext dc(picture);
    const rect plot{0, 0, 240, 252};
    const gridLayout grid = layoutGrid(240, 0, 22050, 39);
    drawGridAndLabels(dc, plot, grid, 0, 22050, createFont({"Tahoma", 14, 400, fontEdges::smooth}));
    std::vector<int32_t> lineColumns;
    // Row 100 is clear of the horizontal lines, whose nearest neighbours fall on rows 76 and 101,
    // so a grid-coloured pixel found here belongs to a vertical line.
    for (int32_t x = 0; x < 240; ++x)
        if (picture.pixel(x, 100) == gridColour)
            lineColumns.push_back(x);
    std::vector<int32_t> expected;
    // The step is 21.77 px and stays fractional until each column is rounded, giving 0, 22, 44, 65
    // and so on. Rounding the step itself to 22 would drift further off with every line.
    for (float x = 0; x < 240; x += 240.0f * 2000 / 22050)
        expected.push_back(int32_t(x + 0.5f));
    EXPECT_EQ(lineColumns, expected);
    EXPECT_EQ(picture.pixel(1, 100), black);
    // Horizontal lines every tenth of the height, from the bottom up.
    EXPECT_EQ(picture.pixel(1, 252), gridColour);
    // The fifth line up from the bottom: 252 - 126 gives row 126.
    EXPECT_EQ(picture.pixel(1, int32_t(252 - 25.2f * 5 + 0.5f)), gridColour);
    // Each label is centred on its frequency's column in the strip below.
    for (uint32_t label : grid.labels) {
        // Integer arithmetic cuts the column down: 5000 Hz falls on 54 and 20000 Hz on 217.
        const int32_t x = int32_t(label * 240 / 22050);
        int lit = 0;
        // The search starts at row 253 because row 252 is the plot's bottom grid line, which would
        // otherwise count as label pixels.
        for (int32_t y = 253; y < 268; ++y)
            for (int32_t dx = -12; dx <= 12; ++dx)
                lit += picture.pixel(x + dx, y) != black;
        EXPECT_GT(lit, 10) << label;
    }
    // Nothing between the labels.
    for (int32_t y = 253; y < 268; ++y)
        ASSERT_EQ(picture.pixel(int32_t(7500 * 240 / 22050), y), black);
}

// Compares each label in the painted strip with the same text drawn alone on a roomy bitmap. A
// glyph cut off by the strip or the window edge loses pixels, so equal counts show that the label
// is whole.
TEST(spectrumGridTest, labelGlyphsFitInTheirStripOnBothScreenSizes) {
    struct sizeCase {
        int32_t screenWidth, width, height;
    };
    recordingMessages out;
    for (const sizeCase c : {sizeCase{240, 240, 268}, sizeCase{480, 480, 560}}) {
        handFedCapture capture;
        spectrumAnalysis analysis(capture, [] {});
        uiContext ui(displayMetrics::forScreenWidth(c.screenWidth), out);
        screenSpectrum screen(ui, analysis, "/nowhere/");
        const std::vector<int16_t> tone = toneSamples(10000, 44100, 4096);
        // The length is given in bytes, two for each 16-bit sample.
        analysis.onSpectrumBuffer(tone.data(), 2 * 4096);
        bitmap picture(c.width, c.height, rgb(9, 9, 9));
        deviceContext dc(picture);
        screen.paint(dc, c.width, c.height);
        // The plot's bottom line is the lowest grid row away from the vertical lines.
        int32_t bottom = c.height - 1;
        // Column 1 lies just right of the vertical line at column 0, so going up from the window's
        // last row the first grid-coloured pixel is the plot's bottom line.
        while (bottom > 0 && picture.pixel(1, bottom) != gridColour)
            --bottom;
        // A scan that finds no line ends at 0 and is stopped here, before the strip is measured
        // from a wrong row.
        ASSERT_GT(bottom, c.height / 2) << c.screenWidth;
        // The rows under the line must hold a full character cell: in a 268-row window with the
        // line on row 252, that is 15 rows.
        EXPECT_GE(c.height - 1 - bottom, screen.labelFont->cellHeight()) << c.screenWidth;
        // The layout is worked out again with the label width for this screen, 39 or 78 px, to
        // learn which labels to look for. Both sizes give 5000, 10000, 15000 and 20000 Hz.
        const gridLayout grid = layoutGrid(c.width, 0, 22050, ui.metrics.scaled(39, 78));
        ASSERT_FALSE(grid.labels.empty());
        // Each label is searched for within half a slot of its centre. On 240 px a slot is 60 px
        // but the labels stand 54 px apart, so neighbouring windows overlap by about 6 columns; a
        // label reaching into the overlap would be counted twice and break the equality below.
        const int32_t slot = c.width / int32_t(grid.labels.size());
        for (uint32_t label : grid.labels) {
            // The label's pixels in the strip are all of those it has drawn alone and unclipped.
            bitmap alone(4 * slot, 4 * screen.labelFont->cellHeight(), black);
            // The font, the colour and the black ground match the strip's, so that softened glyph
            // edges yield the same number of non-black pixels in both pictures.
            deviceContext aloneDc(alone);
            aloneDc.setBackgroundMode(backgroundMode::transparent);
            aloneDc.setTextColour(labelColour);
            aloneDc.selectFont(screen.labelFont);
            aloneDc.drawText(frequencyLabel(label), {0, 0, alone.width(), alone.height()},
                             textLeft | textSingleLine);
            int whole = 0, inStrip = 0;
            for (int32_t y = 0; y < alone.height(); ++y)
                for (int32_t x = 0; x < alone.width(); ++x)
                    whole += alone.pixel(x, y) != black;
            const int32_t centre = int32_t(label * uint32_t(c.width) / 22050);
            // Only rows under the bottom line are counted, and the columns are clamped to the
            // window: the slot of 20000 Hz, centred on column 217 of 240, would reach past the
            // right edge.
            for (int32_t y = bottom + 1; y < c.height; ++y)
                for (int32_t x = std::max(0, centre - slot / 2); x < std::min(c.width, centre + slot / 2);
                     ++x)
                    inStrip += picture.pixel(x, y) != black;
            EXPECT_GT(whole, 10);
            EXPECT_EQ(inStrip, whole) << c.screenWidth << " px screen, label " << label;
        }
    }
}

// The expected values fit 255 times the fourth root of i / 255, rounded: 16 gives 127.6 and so
// 128. Small coverages are lifted strongly, 1 becoming 64, while 0 and 255 stay as they are.
TEST(spectrumColumnsTest, levelTable) {
    const auto& t = spectrumLevelTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 64);
    EXPECT_EQ(t[2], 76);
    EXPECT_EQ(t[16], 128);
    EXPECT_EQ(t[255], 255);
}

// A pixel's grey is the share of its column's entries that reach its row, times 255 and cut to a
// whole number. With 2.5 entries a column, heights 10 and 4 give 2 / 2.5 = 204 where both reach
// and 1 / 2.5 = 102 where only the taller does.
TEST(spectrumColumnsTest, coverageShadesEachRunOfRows) {
    // Rows above the bars must keep the colour they had, since the columns are drawn over a grid
    // that is already there.
    const colour untouched = rgb(1, 2, 3);
    struct columnCase {
        std::vector<uint32_t> heights;
        int32_t width;
        int32_t column;
        std::vector<std::pair<int32_t, colour>> rows; // (row, colour)
    };
    const auto& t = spectrumLevelTable();
    auto grey = [](int v) { return rgb(uint8_t(v), uint8_t(v), uint8_t(v)); };
    std::vector<uint32_t> many(24, 0); // 2 columns of 12 entries
    // Three of the column's 12 entries reach up: 255 * 3 / 12 = 63.75, cut to 63, which is the
    // index looked up in the level table.
    many[0] = many[1] = many[2] = 10;
    const std::vector<columnCase> cases = {
        // Two entries a column: half of them reach up to 10 rows, both of the next column 5.
        {{10, 0, 5, 5, 0, 0, 0, 0}, 4, 0, {{100, grey(127)}, {90, grey(127)}, {89, untouched}}},
        {{10, 0, 5, 5, 0, 0, 0, 0}, 4, 1, {{100, grey(255)}, {95, grey(255)}, {94, untouched}}},
        // Taller and shorter bars in a column of 2.5 entries: the rows both reach are brighter.
        {{10, 4, 0, 0, 0},
         2,
         0,
         {{100, grey(204)}, {96, grey(204)}, {95, grey(102)}, {90, grey(102)}, {89, untouched}}},
        // More than ten entries a column: the table lifts the level.
        {many, 2, 0, {{100, grey(t[63])}, {90, grey(t[63])}, {89, untouched}}},
    };
    for (const auto& c : cases) {
        // The picture has 101 rows for a plot that ends at 100, because the base row is drawn on
        // the bottom coordinate itself. A bar of height 10 therefore covers rows 90 to 100, eleven
        // in all.
        bitmap picture(c.width, 101, untouched);
        deviceContext dc(picture);
        std::vector<int32_t> tops;
        drawSpectrumColumns(dc, {0, 0, c.width, 100}, c.heights, &tops);
        for (const auto& [row, expected] : c.rows)
            EXPECT_EQ(picture.pixel(c.column, row), expected) << "column " << c.column << ", row " << row;
    }
}

// The screen over a hand-fed analysis, painted into a 240-pixel-wide picture.
class spectrumScreenTest : public handFedScreenTest {
protected:
    // Columns of the plot with a pixel that is neither black nor grid.
    std::vector<int32_t> columnsLit() const {
        // Any colour other than black and the grid's counts, so the text of a notice is found as
        // well as the spectrum. The scan leaves a column at its first such pixel, which lists each
        // column once, from left to right.
        std::vector<int32_t> found;
        for (int32_t x = 0; x < 240; ++x)
            for (int32_t y = 0; y < 252; ++y)
                if (picture.pixel(x, y) != black && picture.pixel(x, y) != gridColour) {
                    found.push_back(x);
                    break;
                }
        return found;
    }
    // Something is drawn in the label strip.
    bool labelsLit() const {
        // Starts below row 252, whose grid line would make the strip look lit even without labels.
        for (int32_t y = 253; y < 268; ++y)
            for (int32_t x = 0; x < 240; ++x)
                if (picture.pixel(x, y) != black)
                    return true;
        return false;
    }
    // Columns with a pixel of the colour anywhere in the plot.
    std::vector<int32_t> columnsWith(colour c) const {
        // The match is exact: softened text edges blended with the background do not count, only
        // pixels of the full colour.
        std::vector<int32_t> found;
        for (int32_t x = 0; x < 240; ++x)
            for (int32_t y = 0; y < 252; ++y)
                if (picture.pixel(x, y) == c) {
                    found.push_back(x);
                    break;
                }
        return found;
    }
};

TEST_F(spectrumScreenTest, paintsTheEmptyPlotBeforeTheFirstSpectrum) {
    // Building the analysis and its screen is enough to start the capture; no key or paint is
    // needed.
    EXPECT_TRUE(capture.open);
    paint();
    // The grid and the labels over the whole window, and nothing more while the sound is on its way.
    EXPECT_EQ(picture.pixel(1, 252), gridColour);
    EXPECT_EQ(picture.pixel(1, 100), black);
    EXPECT_EQ(columnsLit(), std::vector<int32_t>{});
    EXPECT_TRUE(labelsLit());
    // The picture starts in a colour the screen does not use, so a pixel still holding it was
    // never painted.
    for (int32_t y = 0; y < 268; ++y)
        for (int32_t x = 0; x < 240; ++x)
            ASSERT_NE(picture.pixel(x, y), rgb(9, 9, 9)) << x << ", " << y;
    feed(toneSamples(1000, 44100, 4096));
    EXPECT_TRUE(analysis.spectrumReady());
    paint();
    // Painting takes the waiting spectrum, so it is no longer reported as new until another buffer
    // is analysed.
    EXPECT_FALSE(analysis.spectrumReady());
    // 1000 Hz at 22050 Hz over 240 columns: column 10 or 11 is lit to the top.
    const int32_t column = int32_t(1000.0 * 240 / 22050);
    // Row 1 is just below the top grid line and column 10 lies between the vertical lines at 0 and
    // 22, so only the spectrum can light this pixel. The strongest entry reaches the top of the
    // plot.
    EXPECT_EQ(picture.pixel(column, 1) == black, false);
}

TEST_F(spectrumScreenTest, anAnalysisWithoutMemoryStopsAndThePaintSaysSoOnce) {
    // The analysis asks this replaceable function how much memory is free, which lets a test bring
    // about a shortage without using any memory up.
    analysis.freeMemory = [] { return uint64_t(0); };
    const std::vector<int16_t> tone = toneSamples(1000, 44100, 4096);
    EXPECT_FALSE(analysis.onSpectrumBuffer(tone.data(), 2 * 4096)); // the capture stops
    EXPECT_FALSE(analysis.readSpectrum([](const spectrum&) {}));
    paint();
    ASSERT_EQ(messages.shown.size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!", 0), 0u) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    // The paint that shows the message leaves the picture alone; the plot comes with the next
    // paint.
    EXPECT_EQ(picture, bitmap(240, 268, rgb(9, 9, 9)));
    // Then the empty plot, saying that the analysis has stopped.
    paint();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(picture.pixel(1, 252), gridColour);
    // No spectrum was ever made, so the lit columns here are those of the notice text.
    EXPECT_FALSE(columnsLit().empty());
}

TEST_F(spectrumScreenTest, aSizeTheMemoryCannotTakeIsRefusedWithTheMessageAndTheOldOneGoesOn) {
    feed(toneSamples(1000, 44100, 4096));
    // Enough for 8192 points (80 kB of buffers), not for 65536 (640 kB).
    analysis.freeMemory = [] { return uint64_t(200 * 1024); };
    // A digit key d asks for 1024 doubled d times, so 6 means 65536 points.
    screen->key(keyDigit0 + 6);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Недостаточно памяти!", 0), 0u) << messages.shown[0].text;
    // The amount is 200 kB written as thousandths; dividing the bytes by 1024 * 1024 would have
    // read 0,195.
    EXPECT_NE(messages.shown[0].text.find("(Свободно 0,200 Мб)"), std::string::npos)
        << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    EXPECT_EQ(analysis.fftSize(), 4096);
    // One entry, the 4096 samples of 2 bytes from the start: the refusal comes before the capture
    // is asked for another buffer size.
    EXPECT_EQ(capture.requested, std::vector<uint32_t>{8192});
    feed(toneSamples(5000, 44100, 4096));
    paint();
    // One spectrum from before the refusal and one after it, so the analysis has kept running at
    // the old size.
    EXPECT_EQ(analysis.analysedCount(), 2u);
    EXPECT_FALSE(analysis.spectrumReady());
    EXPECT_EQ(picture.pixel(int32_t(5000.0 * 240 / 22050), 1) == black, false);

    // 8192 points need 80 kB of the 200 kB free, so this size is taken and no second message
    // appears.
    screen->key(keyDigit0 + 3);
    EXPECT_EQ(analysis.fftSize(), 8192);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A capture that fails to start leaves its reason with the analysis, and the screen writes it in
// the plot. An empty reason is replaced by a general one, so that the notice never ends after its
// first sentence.
TEST_F(spectrumScreenTest, withoutSoundThePlotIsDrawnEmptyAndSaysWhy) {
    struct failureCase {
        std::string given, shown;
    };
    for (const failureCase& c :
         {failureCase{textOf(textId::noCaptureDevice), "Нет звука. Устройство записи звука не найдено"},
          failureCase{"", "Нет звука. Микрофон не открылся"}}) {
        testMicrophone missing(captureSource::createMissing(c.given), messages);
        spectrumAnalysis silent(missing, [] {});
        screenSpectrum shown(ui, silent, settings.prjPath);
        // The analysis holds the bare reason, and the screen puts the leading words before it;
        // they are cut off here by their length in bytes.
        EXPECT_EQ(silent.noSoundReason(), c.shown.substr(std::string("Нет звука. ").size()));
        bitmap expected(240, 268, rgb(9, 9, 9));
        {
            // The empty plot with the notice centred on it.
            deviceContext dc(expected);
            const rect plot{0, 0, 240, 252};
            // The expected picture borrows the fixture screen's font. Both screens are built on
            // the same ui, so the pictures can be compared pixel for pixel.
            drawGridAndLabels(dc, plot, layoutGrid(240, 0, 22050, 39), 0, 22050, screen->labelFont);
            drawPlotNotice(dc, plot, c.shown, screen->labelFont);
        }
        deviceContext dc(picture);
        shown.paint(dc, 240, 268);
        EXPECT_EQ(picture, expected) << c.shown;
        EXPECT_EQ(picture.pixel(1, 252), gridColour);
        EXPECT_FALSE(columnsLit().empty()) << c.shown;
        EXPECT_TRUE(labelsLit());
    }
    // The capture's own message was shown for each start.
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{textOf(textId::noCaptureDevice), ""}));
}

// Lines break at spaces where they can, and inside a word when the word alone is wider than the
// line, as the long path is.
TEST(spectrumNoticeTest, linesFitTheWidthAndALongPathIsBrokenAnywhere) {
    auto f = createFont({"Tahoma", 14, 400, fontEdges::smooth});
    const std::string path = "/home/user/.local/share/velmo/prj/очень-длинное-имя-файла-записи.wav";
    for (const std::string& text : {std::string("Нет звука. ") + textOf(textId::noCaptureDevice),
                                    "Нет звука. Не удалось прочитать файл " + path, std::string("один")}) {
        const std::vector<std::string> lines = wrapToWidth(text, *f, 200);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(f->lineWidth(line), 200) << line;
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        // Nothing is lost but the spaces where the lines break.
        std::string spaceless = text;
        std::erase(spaceless, ' ');
        // The space at a break is dropped while those within a line stay, so both texts are
        // compared without any.
        std::erase(joined, ' ');
        EXPECT_EQ(joined, spaceless);
    }
    EXPECT_EQ(wrapToWidth("один", *f, 200), std::vector<std::string>{"один"});
    EXPECT_GT(wrapToWidth("Нет звука. Не удалось прочитать файл " + path, *f, 200).size(), 2u);
    // Narrower than one character: one character a line, never an endless loop.
    EXPECT_EQ(wrapToWidth("абв", *f, 1), (std::vector<std::string>{"а", "б", "в"}));
    // An empty text gives no lines at all, not one empty line.
    EXPECT_TRUE(wrapToWidth("", *f, 200).empty());
}

TEST_F(spectrumScreenTest, windowsTooSmallForLabelsOrPlotDrawWhatFits) {
    feed(toneSamples(1000, 44100, 4096));
    struct sizeCase {
        int32_t width, height;
    };
    // The sizes fail in different ways: 38 and 1 px are narrower than a 39 px label, heights 16
    // and 3 leave no rows for a plot above the 16-row strip, and 0 x 0 has nothing to draw on.
    for (const sizeCase c :
         {sizeCase{38, 100}, sizeCase{1, 100}, sizeCase{100, 16}, sizeCase{100, 3}, sizeCase{0, 0}}) {
        // The bitmap is kept at 1 x 1 or more while the paint is still told the real size, zero
        // included.
        bitmap small(std::max(c.width, 1), std::max(c.height, 1), rgb(9, 9, 9));
        deviceContext dc(small);
        screen->paint(dc, c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // The paint covers the whole window; narrower than a label, the strip under the
                // plot's bottom row stays black.
                ASSERT_NE(small.pixel(x, y), rgb(9, 9, 9))
                    << c.width << " x " << c.height << " at " << x << ", " << y;
                // The plot's bottom line is on row height - 16, which is row 84 of 100, so the
                // strip checked here begins one row lower.
                if (c.width < 39 && y > c.height - 16) {
                    ASSERT_EQ(small.pixel(x, y), black)
                        << c.width << " x " << c.height << " at " << x << ", " << y;
                }
            }
    }
}

// Paints a tone with its peak note and then silence over the same picture. Any bar or letter left
// behind would differ from the picture of a screen that has shown silence alone.
TEST_F(spectrumScreenTest, aRepaintLeavesNothingOfTheLastPicture) {
    feed(toneSamples(1000, 44100, 4096));
    screen->key(keyLetterN);
    paint();
    // The note is switched off again so that both screens have the same settings and only
    // leftovers could differ.
    screen->key(keyLetterN);
    feed(std::vector<int16_t>(4096, 0));
    paint();
    // A new screen painting the same silence once.
    handFedCapture otherCapture;
    spectrumAnalysis other(otherCapture, [] {});
    screenSpectrum fresh(ui, other, settings.prjPath);
    const std::vector<int16_t> silence(4096, 0);
    other.onSpectrumBuffer(silence.data(), 2 * 4096);
    bitmap expected(240, 268, rgb(9, 9, 9));
    deviceContext dc(expected);
    fresh.paint(dc, 240, 268);
    EXPECT_EQ(picture, expected);
}

TEST_F(spectrumScreenTest, keysZoomScrollPauseAndChooseTheSize) {
    feed(toneSamples(1000, 44100, 4096));
    std::vector<int32_t> zooms;
    for (int i = 0; i < 4; ++i) {
        screen->key(keyUp);
        zooms.push_back(screen->zoom);
    }
    // Each step up adds half the zoom, cut to a whole number, and one more: 4 + 2 + 1 = 7, then 7
    // + 3 + 1 = 11. The extra one is what gets the zoom away from 1.
    EXPECT_EQ(zooms, (std::vector<int32_t>{2, 4, 7, 11}));
    screen->showAll();
    screen->key(keyRight);
    // A step to the side is half the visible span: 22050 / 2 at zoom 1, and 11025 / 2, cut to
    // 5512, at zoom 2. The key itself does not limit the start at the right; the next paint does.
    EXPECT_EQ(screen->startHz, 11025);
    paint(); // pulled back so that the plot ends at 22050 Hz
    EXPECT_EQ(screen->startHz, 0);
    screen->key(keyUp);
    screen->key(keyRight);
    EXPECT_EQ(screen->startHz, 5512);
    // The first step returns to 0 and the second must stay there, since the start never goes below
    // 0 Hz.
    screen->key(keyLeft);
    screen->key(keyLeft);
    EXPECT_EQ(screen->startHz, 0);
    screen->key(keyDown);
    EXPECT_EQ(screen->zoom, 1);
    screen->key(keyDown);
    EXPECT_EQ(screen->zoom, 1); // 0 is raised back to 1
    // Thirty steps would grow far beyond the limit of 500, where the zoom stops.
    for (int i = 0; i < 30; ++i)
        screen->key(keyUp);
    EXPECT_EQ(screen->zoom, 500);

    // The key and a tap work the same switch: one pauses the analysis and the other sets it
    // running again.
    screen->key(keyReturn);
    EXPECT_EQ(analysis.state(), analyserState::paused);
    screen->tap(100, 100);
    EXPECT_EQ(analysis.state(), analyserState::running);

    std::vector<int32_t> sizes;
    for (int digit = 0; digit <= 8; ++digit) {
        screen->key(keyDigit0 + digit);
        sizes.push_back(analysis.fftSize());
    }
    // The sizes double from 1024 to 65536 for digits 0 to 6; 7 and 8 leave the largest one in
    // place.
    EXPECT_EQ(sizes, (std::vector<int32_t>{1024, 2048, 4096, 8192, 16384, 32768, 65536, 65536, 65536}));
}

TEST_F(spectrumScreenTest, peakHoldKeepsEachColumnsHighestLevelUntilToggledOff) {
    feed(toneSamples(5000, 44100, 4096));
    // Holding is switched on before the paint, so the spectrum already waiting is the first one
    // held.
    screen->key(keyLetterP);
    paint();
    const std::vector<int32_t> held = columnsWith(peakHoldColour);
    const int32_t toneColumn = int32_t(5000.0 * 240 / 22050);
    ASSERT_FALSE(held.empty());
    EXPECT_NE(std::find(held.begin(), held.end(), toneColumn), held.end());

    // Another tone: the old peak stays held, the new one is held as well.
    feed(toneSamples(15000, 44100, 4096));
    paint();
    const std::vector<int32_t> both = columnsWith(peakHoldColour);
    EXPECT_NE(std::find(both.begin(), both.end(), toneColumn), both.end());
    EXPECT_NE(std::find(both.begin(), both.end(), int32_t(15000.0 * 240 / 22050)), both.end());
    // Finds the topmost held pixel in the first tone's column, or -1. The latest spectrum peaks
    // elsewhere, so this height was kept from the earlier paint.
    const int32_t trace = [&] {
        for (int32_t y = 0; y < 252; ++y)
            if (picture.pixel(toneColumn, y) == peakHoldColour)
                return y;
        return -1;
    }();
    EXPECT_GT(trace, -1);
    EXPECT_NE(picture.pixel(toneColumn, 251), peakHoldColour); // a trace, not a bar

    screen->key(keyLetterP);
    paint();
    EXPECT_TRUE(columnsWith(peakHoldColour).empty());
}

TEST_F(spectrumScreenTest, peakNoteNamesTheStrongestFrequency) {
    // Without a spectrum there is no strongest frequency, and the text is empty rather than a note
    // for 0 Hz.
    EXPECT_EQ(screen->peakNoteText(), "");
    // Read between the entries at every size: 1000 Hz lies between entries 23 and 24 at 1024
    // points, where the nearest entry alone would read 991 Hz and name another note.
    struct readoutCase {
        int32_t fftSize;
        double hz;
        const char* text;
    };
    // 1012 and 1025 Hz lie on either side of the middle between Си at 988 and До at 1047, about
    // 1017 Hz. At 1024 points the entries are 43 Hz apart, so telling them apart takes a reading
    // finer than one entry.
    const std::vector<readoutCase> cases = {
        {4096, 440, "440 Гц, Ля (440 Гц)"},   {1024, 1000, "1000 Гц, Си (988 Гц)"},
        {4096, 1000, "1000 Гц, Си (988 Гц)"}, {65536, 1000, "1000 Гц, Си (988 Гц)"},
        {1024, 1012, "1012 Гц, Си (988 Гц)"}, {1024, 1025, "1025 Гц, До (1047 Гц)"},
    };
    for (const readoutCase& c : cases) {
        analysis.selectFftSize(c.fftSize);
        // The tone is made as long as the chosen size, so one buffer is enough for one spectrum.
        // The text is read from the analysis directly, without a paint in between.
        feed(toneSamples(c.hz, 44100, size_t(c.fftSize)));
        EXPECT_EQ(screen->peakNoteText(), c.text) << c.fftSize << " points";
    }
    screen->key(keyLetterN);
    paint();
    EXPECT_FALSE(columnsWith(peakNoteColour).empty());
    screen->key(keyLetterN);
    paint();
    EXPECT_TRUE(columnsWith(peakNoteColour).empty());
}

TEST_F(spectrumScreenTest, peakNoteCarriesItsOctaveInEnglish) {
    spokenLanguage english(language::english);
    feed(toneSamples(440, 44100, 4096));
    // The Russian text gives the note without an octave; the English one adds it and translates
    // the unit as well.
    EXPECT_EQ(screen->peakNoteText(), "440 Hz, A4 (440 Hz)");
}

TEST(musicalNotesTest, nearestNoteIsNamedAsTheNoteMenuNamesIt) {
    struct noteCase {
        double hz;
        const char* name;
    };
    // Frequencies beyond the notes' range get the nearest end: 0 Hz the lowest До at 16 Hz, and
    // 20000 Hz the highest Си at 15804 Hz. 1030 Hz is past the middle between 988 and 1047, so it
    // becomes До.
    for (const noteCase c :
         {noteCase{440, "Ля (440 Гц)"}, noteCase{1000, "Си (988 Гц)"}, noteCase{1030, "До (1047 Гц)"},
          noteCase{16, "До (16 Гц)"}, noteCase{0, "До (16 Гц)"}, noteCase{20000, "Си (15804 Гц)"}})
        EXPECT_EQ(nearestNoteName(c.hz), c.name) << c.hz;
}

TEST_F(spectrumScreenTest, csvIsWrittenWhilePausedIntoANewFile) {
    feed(toneSamples(1000, 44100, 4096));
    // A running analysis replaces its spectrum with each buffer, so the file is written only when
    // paused. The empty path returned here means that nothing was written.
    EXPECT_EQ(screen->writeCsv(), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, messageIcon::information);
    EXPECT_EQ(messages.shown[0].text,
              "Спектр записывается в файл только на паузе: коснитесь экрана, затем нажмите S.");
    EXPECT_FALSE(std::filesystem::exists(path("spectrum1.csv")));

    screen->tap(0, 0);
    // The pause message is dropped so that the next list holds only what the key brings about.
    messages.shown.clear();
    screen->key(keyLetterS);
    const std::string first = path("spectrum1.csv");
    ASSERT_EQ(messages.texts(), std::vector<std::string>{"Спектр записан в файл " + first});
    std::ifstream in(first);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "frequency_hz,magnitude");
    // The spectrum is lent only to the callback, so it is copied out for comparison with the
    // file's rows.
    spectrum s = [&] {
        spectrum copy;
        analysis.readSpectrum([&](const spectrum& each) { copy = each; });
        return copy;
    }();
    int rows = 0;
    double strongestHz = 0, strongest = -1;
    while (std::getline(in, line)) {
        double hz = 0, magnitude = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &hz, &magnitude), 2) << line;
        // Row n stands for n * 44100 / 4096 Hz, steps of about 10.77 Hz starting at 0.
        EXPECT_NEAR(hz, rows * 44100.0 / 4096, 0.001);
        // The allowance covers rounding in the text: a fixed part for small values and a millionth
        // of the value for large ones.
        EXPECT_NEAR(magnitude, s.values[size_t(rows)], 0.06 + s.values[size_t(rows)] * 1e-6);
        if (magnitude > strongest) {
            strongest = magnitude;
            strongestHz = hz;
        }
        ++rows;
    }
    // Half of the 4096 points, since a real signal's spectrum repeats itself above half the sample
    // rate.
    EXPECT_EQ(rows, 2048);
    // The rows are not read between entries, so the peak may be off by up to one step: 1000 Hz is
    // nearest to row 93, at 1001.3 Hz.
    EXPECT_NEAR(strongestHz, 1000, 44100.0 / 4096);

    // A second one never replaces the first.
    EXPECT_EQ(screen->writeCsv(), path("spectrum2.csv"));
    EXPECT_TRUE(std::filesystem::exists(first));
}

TEST_F(spectrumScreenTest, csvIntoAFolderThatCannotTakeItSaysWhy) {
    feed(toneSamples(1000, 44100, 4096));
    // Paused first, or the answer would be the message about pausing and the folder would never be
    // tried.
    screen->tap(0, 0);
    // The file name is appended to the folder as it stands, so the folder has to end with its
    // slash.
    screen->csvFolder = path("missing/");
    EXPECT_EQ(screen->writeCsv(), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    EXPECT_EQ(messages.shown[0].text.rfind("Ошибка при записи файла " + path("missing/spectrum1.csv"), 0), 0u)
        << messages.shown[0].text;
}

} // namespace

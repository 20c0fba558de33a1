// The rendered sound's strip above the first track: the outline read from a WAV file in one pass,
// the strip's lines drawn on both screen sizes (columns, dimming, playhead), its taps and its fold,
// and the program that shows the sound PLAY wrote, plays it from a tapped point and keeps the fold.

#include "editor/waveformStrip.h"
#include "editor/soundOutline.h"
#include "editorTestSupport.h"
#include "engine/settings.h"
#include "engine/wavFile.h"
#include "platform/wavBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace editorTesting;
using namespace wavBytes;

// A sound of one second at 22050 frames gives each column of the 480-pixel strip about 46 frames,
// a little over four periods of the 2000 Hz tone. Every column therefore holds crests of both
// signs, and its extremes can be compared with the envelope.
constexpr uint32_t toneRate = 22050;
constexpr double toneHz = 2000; // several periods in every column of the widest strip
constexpr double toneTop = 30000;

// The tone's envelope: silent at both ends, loudest in the middle.
double envelopeAt(double t) {
    // Two straight lines that meet at t = 0.5: 0.25 gives 15000, 0.5 gives 30000 and 0.75 gives
    // 15000 again. Outside 0 to 1 the result is negative, so a caller that widens a range has to
    // clamp it first.
    return toneTop * (t < 0.5 ? 2 * t : 2 * (1 - t));
}

// One second of the tone rising then falling along the envelope, written as PLAY writes a sound.
std::string writeEnvelopeTone(const std::string& path) {
    std::vector<float> samples(toneRate);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / toneRate;
        // The floats are already on the 16-bit scale, up to 30000 and not up to 1, so the
        // outline's values can be compared with envelopeAt directly.
        samples[i] = float(envelopeAt(t) * std::sin(2 * std::numbers::pi * toneHz * t));
    }
    // The check is an EXPECT because googletest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string. After a failure the caller still gets the path.
    EXPECT_TRUE(wavFile::write(path, samples.data(), toneRate, uint32_t(samples.size())));
    return path;
}

byteVector monoWav16(const std::vector<int16_t>& samples, uint32_t rate = 8000) {
    byteVector data;
    // The cast to uint16_t keeps the bit pattern of a negative sample: -300 is stored as 0xFED4.
    for (int16_t s : samples)
        put16(data, uint16_t(s));
    return riff(chunk("fmt ", formatBody(1, 1, rate, 16)) + chunk("data", data));
}

// ---- the outline

class soundOutlineTest : public engineTest {};

TEST_F(soundOutlineTest, columnsFollowTheEnvelopeOfATone) {
    result<soundOutline> outline = outlineOfWav(writeEnvelopeTone(path("tone.wav")));
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_EQ(outline->frames, toneRate);
    EXPECT_EQ(outline->rate, toneRate);
    EXPECT_DOUBLE_EQ(outline->seconds(), 1.0);
    EXPECT_EQ(outline->lows.size(), outlineStretches);
    for (int32_t width : {240, 480}) {
        for (int32_t x = 0; x < width; ++x) {
            // A column covers whole stretches: its time, widened by a stretch at each end.
            const double slack = 1.0 / outlineStretches;
            const double from = double(x) / width - slack, to = double(x + 1) / width + slack;
            // The envelope has a single peak, so over any range its maximum is the peak itself
            // when 0.5 lies inside, otherwise the value at the end nearer to the middle. The
            // clamps keep the slack of the first and last columns from giving negative times or
            // times past the end.
            const double loudest = (from < 0.5 && to > 0.5) ? toneTop
                                                            : std::max(envelopeAt(std::max(from, 0.0)),
                                                                       envelopeAt(std::min(to, 1.0)));
            const double middle = envelopeAt((x + 0.5) / width);
            const auto [low, high] = outline->column(x, width);
            EXPECT_LE(high, loudest + 1) << width << " column " << x;
            // A period is 11.025 frames, so the frame nearest a crest can miss it by half a frame
            // and still reads cos(pi / 11.025), about 0.96 of its height. The factor 0.95 allows
            // for that, and the 1 for rounding to whole sample values.
            EXPECT_GE(high, middle * 0.95 - 1) << width << " column " << x;
            EXPECT_NEAR(-low, high, loudest * 0.05 + 40) << width << " column " << x;
        }
    }
}

TEST_F(soundOutlineTest, eachFormatIsReadOnItsScale) {
    struct formatCase {
        const char* what;
        byteVector file;
        uint64_t frames;
        int16_t low, high;
    };
    byteVector stereo;
    // Frame 0 is (-5, 7000) and frame 1 is (100, -32768). Both extremes lie in the second channel,
    // so a reader that took the first one alone would report -5 to 100.
    for (int16_t s : {int16_t(-5), int16_t(7000), int16_t(100), int16_t(-32768)})
        put16(stereo, uint16_t(s));
    // The 8-bit values are centred on 128 and scaled by 256: 255 gives 127 * 256 = 32512 and 0
    // gives -32768. The LIST chunk has an odd length, which RIFF pads to an even one, so the
    // reader must step correctly to the next chunk. The bytes F0 FF are -16 in little-endian
    // order.
    const formatCase cases[] = {
        {"16-bit mono", monoWav16({0, 1200, -300, 32767}), 4, -300, 32767},
        {"16-bit stereo: both channels count",
         riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunk("data", stereo)), 2, -32768, 7000},
        {"8-bit: unsigned around 128",
         riff(chunk("fmt ", formatBody(1, 1, 11025, 8)) + chunk("data", {128, 255, 0, 130})), 4, -32768,
         32512},
        {"chunks before the samples",
         riff(chunk("LIST", byteVector(9, 'x')) + chunk("fmt ", formatBody(1, 1, 8000, 16)) +
              chunk("data", {0x10, 0x00, 0xF0, 0xFF})),
         2, -16, 16},
    };
    for (const formatCase& c : cases) {
        result<soundOutline> outline = outlineOfWav(writeFile("format.wav", c.file));
        ASSERT_TRUE(outline) << c.what;
        EXPECT_EQ(outline->frames, c.frames) << c.what;
        // One column across a strip one pixel wide covers the whole sound, so its pair is the
        // lowest and highest sample of the file.
        EXPECT_EQ(outline->column(0, 1), std::make_pair(c.low, c.high)) << c.what;
    }
}

TEST_F(soundOutlineTest, aSoundShorterThanTheStretchesHasOneStretchPerFrame) {
    result<soundOutline> outline = outlineOfWav(writeFile("short.wav", monoWav16({-1, 2, -3, 4, -5})));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->lows, (std::vector<int16_t>{-1, 2, -3, 4, -5}));
    // With one frame in each stretch, the lowest and the highest sample of a stretch are the same
    // one.
    EXPECT_EQ(outline->highs, outline->lows);
    // Ten columns over five frames: each frame under two columns; two columns over five frames
    // take the first two and the last three.
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(outline->column(x, 10).first, outline->lows[size_t(x / 2)]) << x;
    EXPECT_EQ(outline->column(0, 2), std::make_pair(int16_t(-1), int16_t(2)));
    EXPECT_EQ(outline->column(1, 2), std::make_pair(int16_t(-5), int16_t(4)));
    EXPECT_EQ(outline->column(2, 2), std::make_pair(int16_t(0), int16_t(0))) << "outside the strip";

    // A data chunk of zero bytes is a valid sound, not an error. Its length is 0 seconds and its
    // columns read as silence, so drawing it needs no special case in the caller.
    result<soundOutline> empty = outlineOfWav(writeFile("empty.wav", monoWav16({})));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frames, 0u);
    EXPECT_EQ(empty->seconds(), 0);
    EXPECT_EQ(empty->column(0, 480), std::make_pair(int16_t(0), int16_t(0)));
}

TEST_F(soundOutlineTest, whatIsNoSoundIsRefusedWithTheReason) {
    // The folder exists, unlike missing.wav, so a check for existence alone would let it through.
    // On POSIX systems a directory may even open for reading and fail at the first read.
    std::filesystem::create_directory(path("folder.wav"));
    const std::string refused[] = {path("missing.wav"), writeFile("text.wav", {'h', 'e', 'l', 'l', 'o'}),
                                   path("folder.wav"),
                                   writeFile("float.wav", riff(chunk("fmt ", formatBody(3, 1, 8000, 32)) +
                                                               chunk("data", byteVector(16, 0))))};
    // Whatever the cause, the user gets one and the same message. The last file is well formed,
    // but its format tag 3 means floating-point samples, which the outline does not accept.
    for (const std::string& file : refused) {
        result<soundOutline> outline = outlineOfWav(file);
        ASSERT_FALSE(outline) << file;
        EXPECT_EQ(outline.error().message, textOf(textId::soundNotPcmWav)) << file;
    }
}

TEST_F(soundOutlineTest, threeHoursTakeNoMoreStretchesThanOneSecond) {
    // Three hours of silence at 8000 Hz but for one loud sample near the end, in a sparse file.
    const uint64_t frames = 3ull * 3600 * 8000;
    const std::string file = path("long.wav");
    {
        // The data chunk declares its full size but is given no bytes here. The seek and the
        // resize below make the file as long as the header says.
        byteVector header =
            riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + chunk("data", {}, uint32_t(frames * 2)));
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), out), header.size());
        // Seeking past the end and writing there leaves a gap that reads as zeros, that is, as
        // silence. The loud sample stands 8000 frames, one second, before the end, while a column
        // of 480 covers 180,000 frames, so it falls well inside column 479.
        ASSERT_EQ(fseeko(out, off_t(header.size() + (frames - 8000) * 2), SEEK_SET), 0);
        const unsigned char loud[2] = {0x00, 0x70};
        ASSERT_EQ(std::fwrite(loud, 1, 2, out), 2u);
        // The file is closed before the resize so that the buffered bytes are already in it when
        // its length is set.
        ASSERT_EQ(std::fclose(out), 0);
        std::filesystem::resize_file(file, header.size() + frames * 2);
    }
    result<soundOutline> outline = outlineOfWav(file);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->frames, frames);
    EXPECT_EQ(outline->lows.size(), outlineStretches);
    EXPECT_EQ(outline->column(479, 480).second, 0x7000) << "the last column holds the loud sample";
    EXPECT_EQ(outline->column(478, 480).second, 0);
}

// ---- the strip's lines, on both screen sizes

class waveformStripTest : public engineTest, public ::testing::WithParamInterface<int32_t> {
protected:
    // The project gets a track because without one the editor shows no strip at all. A failed
    // ASSERT in SetUp makes googletest skip the test body, so no test runs with an outline that
    // was not read.
    void SetUp() override {
        engineTest::SetUp();
        context = std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(GetParam()), messages,
                                                      projects);
        context->held = std::make_unique<soundProject>();
        auto track = newTrack();
        track->effects.push_back(std::make_unique<effectGenerate>(1000));
        context->held->tracks.push_back(std::move(track));
        result<soundOutline> read = outlineOfWav(writeEnvelopeTone(path("tone.wav")));
        ASSERT_TRUE(read);
        outline = *read;
    }

    // The strip state holds a pointer to the fixture's outline, not a copy, so the outline must
    // stay in place while the context is in use. Call this before build() to get the strip's
    // lines, which are created with the editor. Changing an existing strip's state needs no new
    // build, because the next painting or tap sees it.
    void showStrip(bool changed = false, std::optional<double> playhead = {}) {
        soundStripState strip;
        strip.outline = &outline;
        strip.changed = changed;
        strip.playhead = playhead;
        context->strip = strip;
    }
    // Each call replaces the context's editor, so a reference from an earlier call must not be
    // used afterwards.
    screenProjectEditor& build() {
        context->editor = makeProjectEditor(*context, *context, *context->held);
        return *context->editor;
    }
    int32_t r() const { return context->metrics.lineHeight; }
    int32_t width() const { return GetParam(); }
    // The whole editor as painted, tall enough for every line without a scroll bar.
    bitmap painted() {
        // The picture is exactly as wide as the screen, so its columns are the strip's columns.
        // Painting also lays the lines out, which is why tests that tap call it first.
        bitmap picture(width(), 16 * r(), rgb(1, 2, 3));
        deviceContext dc(picture);
        context->editor->paint(dc, picture.width(), picture.height());
        return picture;
    }
    // Pixels of the colour in column x of the strip's picture (rows 1 to 3 of the list).
    static int32_t countIn(const bitmap& picture, int32_t x, int32_t top, int32_t bottom, colour c) {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y)
            n += picture.pixel(x, y) == c;
        return n;
    }
    int32_t stripTop() const { return r(); }
    // The bottom is exclusive: one header row and then the picture rows, so countIn sees neither
    // the header nor the track below.
    int32_t stripBottom() const { return (1 + waveformRows) * r(); }

    std::unique_ptr<testEditorContext> context;
    soundOutline outline;
};

INSTANTIATE_TEST_SUITE_P(bothScreens, waveformStripTest, ::testing::Values(240, 480));

TEST_P(waveformStripTest, noStripBeforeTheFirstRenderingAndAboveTheFirstTrackAfter) {
    screenProjectEditor& before = build();
    EXPECT_FALSE(before.soundStripShown);
    EXPECT_NE(dynamic_cast<headerLine*>(before.lines.at(0).get()), nullptr) << "the track heads the list";
    const size_t linesBefore = before.lines.size(); // that editor goes with the next one

    showStrip();
    screenProjectEditor& after = build();
    EXPECT_TRUE(after.soundStripShown);
    ASSERT_EQ(after.lines.size(), linesBefore + 1 + waveformRows);
    EXPECT_NE(dynamic_cast<soundHeaderLine*>(after.lines.at(0).get()), nullptr);
    for (int32_t band = 0; band < waveformRows; ++band) {
        auto* row = dynamic_cast<waveformLine*>(after.lines.at(size_t(1 + band)).get());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->band, band);
    }
    EXPECT_NE(dynamic_cast<headerLine*>(after.lines.at(1 + waveformRows).get()), nullptr);

    // A project without tracks offers its one line alone.
    context->held->tracks.clear();
    EXPECT_FALSE(build().soundStripShown);
}

TEST_P(waveformStripTest, theColumnHeightsFollowTheSoundsEnvelope) {
    showStrip();
    build();
    const bitmap picture = painted();
    const int32_t w = context->editor->usableWidth();
    // A scroll bar would narrow the strip, and the pixel columns would no longer match the times
    // worked out below.
    ASSERT_EQ(w, width()) << "no scroll bar";
    // Half the strip's height less 2 pixels is the reach of a full-scale sample to one side. The
    // tone peaks at 30000 of 32768, so the middle column should fill about 0.92 of twice that
    // reach, and the column at a quarter about 0.46.
    const double reach = waveformRows * r() / 2.0 - 2;
    std::vector<int32_t> heights;
    for (int32_t x = 0; x < w; ++x) {
        const int32_t h = countIn(picture, x, stripTop(), stripBottom(), waveformColour);
        const double t = (x + 0.5) / w;
        const double expected = 2 * reach * envelopeAt(t) / 32768;
        // The relative part of the tolerance covers crests that fall between two frames, the fixed
        // 3 pixels the rounding, which matters most near the silent ends.
        EXPECT_NEAR(h, expected, expected * 0.12 + 3) << "column " << x;
        heights.push_back(h);
    }
    // Rising to the middle, falling after it.
    EXPECT_LT(heights[size_t(w / 8)], heights[size_t(w / 4)]);
    EXPECT_LT(heights[size_t(w / 4)], heights[size_t(w / 2)]);
    EXPECT_GT(heights[size_t(w / 2)], heights[size_t(3 * w / 4)]);
    EXPECT_GT(heights[size_t(3 * w / 4)], heights[size_t(7 * w / 8)]);
    EXPECT_EQ(countIn(picture, w / 2, stripTop(), stripBottom(), playheadColour), 0) << "nothing plays";
}

TEST_P(waveformStripTest, aChangedProjectDimsTheStripSaysSoAndShowsNoPlayhead) {
    showStrip(false, 0.5);
    build();
    const bitmap bright = painted();
    // There is no build() in between: the same editor must paint the new state, as it does when an
    // edit leaves the lines in place.
    showStrip(true, 0.5);
    const bitmap dimmed = painted();
    int32_t brightWave = 0, dimmedWave = 0, dimmedDim = 0, dimmedHead = 0;
    for (int32_t x = 0; x < width(); ++x) {
        brightWave += countIn(bright, x, stripTop(), stripBottom(), waveformColour);
        dimmedWave += countIn(dimmed, x, stripTop(), stripBottom(), waveformColour);
        dimmedDim += countIn(dimmed, x, stripTop(), stripBottom(), waveformDimmedColour);
        dimmedHead += countIn(dimmed, x, stripTop(), stripBottom(), playheadColour);
    }
    EXPECT_GT(brightWave, 0);
    EXPECT_EQ(dimmedWave, 0);
    // The counts need not be equal, since the bright picture has its playhead drawn over one
    // column of the wave. Half is a loose bound that still shows the wave was drawn and not just
    // blanked.
    EXPECT_GT(dimmedDim, brightWave / 2) << "the same sound, dimmed";
    EXPECT_EQ(dimmedHead, 0);
    // The header says "изменено" at its right: its left half is as before, its right half is not.
    auto rowDiffers = [&](int32_t from, int32_t to) {
        for (int32_t y = 0; y < r(); ++y)
            for (int32_t x = from; x < to; ++x)
                if (bright.pixel(x, y) != dimmed.pixel(x, y))
                    return true;
        return false;
    };
    EXPECT_FALSE(rowDiffers(0, width() / 2));
    EXPECT_TRUE(rowDiffers(width() / 2, width()));
}

TEST_P(waveformStripTest, thePlayheadStandsWhereTheSoundIs) {
    for (double at : {0.25, 0.5, 0.9}) {
        showStrip(false, at);
        build();
        const bitmap picture = painted();
        // The playhead is given in seconds. The tone lasts one second, so the same number is also
        // the fraction of the width: 0.9 on 480 columns is column 432.
        const int32_t expected = int32_t(at * width());
        for (int32_t x = 0; x < width(); ++x) {
            const int32_t head = countIn(picture, x, stripTop(), stripBottom(), playheadColour);
            if (x == expected) {
                EXPECT_EQ(head, waveformRows * r()) << at << ": the playhead runs through the strip";
            } else if (x > expected + 1 || x < expected) {
                EXPECT_EQ(head, 0) << at << " column " << x;
            }
        }
    }
}

TEST_P(waveformStripTest, aTapOnThePicturePlaysFromThatPointAndNotOnAChangedOne) {
    showStrip();
    screenProjectEditor& editor = build();
    painted(); // lays the lines out
    const int32_t w = width();
    for (int32_t band = 0; band < waveformRows; ++band)
        editor.tap(uint16_t(w / 4 + band), uint16_t((1 + band) * r() + r() / 2));
    ASSERT_EQ(context->playedFrom.size(), size_t(waveformRows));
    // The context receives a fraction of the sound, not seconds. On the 240-pixel screen the three
    // taps give 60/240, 61/240 and 62/240, whichever row is tapped.
    for (int32_t band = 0; band < waveformRows; ++band)
        EXPECT_DOUBLE_EQ(context->playedFrom[size_t(band)], double(w / 4 + band) / w);
    editor.tap(uint16_t(w - 1), uint16_t(2 * r()));
    EXPECT_DOUBLE_EQ(context->playedFrom.back(), double(w - 1) / w) << "the last column is the sound's end";

    showStrip(true);
    editor.tap(uint16_t(w / 2), uint16_t(2 * r()));
    // The count is still the three taps on the rows plus the one on the last column, so the tap on
    // the changed strip added nothing.
    EXPECT_EQ(context->playedFrom.size(), size_t(waveformRows + 1)) << "a changed project's old sound played";
}

TEST_P(waveformStripTest, theBoxFoldsTheStripAndANewEditorKeepsTheFold) {
    showStrip();
    screenProjectEditor& editor = build();
    painted();
    const size_t trackHeader = 1 + waveformRows;
    EXPECT_EQ(editor.visibleLines.size(), editor.lines.size());
    editor.tap(uint16_t(r() / 2 + 5), uint16_t(r() / 2));
    EXPECT_TRUE(context->stripFolded);
    EXPECT_EQ(editor.lines.at(0)->groupMark, '+');
    // The tap changes the fold, but visibleLines is brought up to date by the layout, so it has to
    // run before the list is read.
    editor.layoutVisibleLines();
    ASSERT_GE(editor.visibleLines.size(), 2u);
    EXPECT_EQ(editor.visibleLines[1], trackHeader) << "the track follows the folded strip's header";
    // A tap right of the box folds nothing.
    editor.tap(uint16_t(width() / 2), uint16_t(r() / 2));
    EXPECT_TRUE(context->stripFolded);

    // The fold lives in the context and not in the editor, so the new editor starts folded and the
    // old reference is no longer valid.
    screenProjectEditor& rebuilt = build();
    EXPECT_EQ(rebuilt.lines.at(0)->groupMark, '+');
    painted();
    rebuilt.tap(uint16_t(r() / 2 + 5), uint16_t(r() / 2));
    EXPECT_FALSE(context->stripFolded);
    rebuilt.layoutVisibleLines();
    EXPECT_EQ(rebuilt.visibleLines.size(), rebuilt.lines.size());
}

// ---- the program

class soundStripAppTest : public appTest {
protected:
    void play() {
        // The key press is followed by a turn of the window with no time passing, so the tests can
        // read the strip and the player straight after play().
        win->pressLeftSoftKey();
        win->advanceTime(0);
    }
    // The strip's picture rows on the 480-pixel editor start at row 1.
    int32_t stripRowY(int32_t band) const { return rowY(1 + band); }
    // The header and the three picture rows make 4, so a line that stood on row 2 without the
    // strip is on row 6 with it.
    static constexpr int32_t stripRows = 1 + waveformRows;
};

TEST_F(soundStripAppTest, playShowsTheStripOfTheSoundItWrote) {
    ASSERT_FALSE(editor()->soundStripShown);
    EXPECT_FALSE(app.soundStrip());
    play();
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->soundStripShown);
    std::optional<soundStripState> strip = app.soundStrip();
    ASSERT_TRUE(strip);
    ASSERT_NE(strip->outline, nullptr);
    EXPECT_EQ(strip->outline->frames, 3u * 22050) << "the new project's 3 s at 22050 Hz";
    EXPECT_FALSE(strip->changed);
    // The new project's full sine reaches nearly full scale in every column.
    const auto [low, high] = strip->outline->column(240, 480);
    EXPECT_GT(high, 32000);
    EXPECT_LT(low, -32000);
}

TEST_F(soundStripAppTest, anEditDimsTheStripAndTheNextPlayBrightensIt) {
    // Pixels of the sound's colour in the strip's rows as the window shows them.
    auto brightPixels = [this] {
        int32_t n = 0;
        const bitmap& shown = win->screenPicture();
        // The count starts below the strip's header and ends before the track's. clientTop() is
        // added because the picture is of the whole window, not just of its client area.
        for (int32_t y = row; y < stripRows * row; ++y)
            for (int32_t x = 0; x < clientWidth; ++x)
                n += shown.pixel(x, win->clientTop() + y) == waveformColour;
        return n;
    };
    play();
    EXPECT_GT(brightPixels(), 0);
    tapRow(stripRows + 2, plusX); // the frequency, below the strip
    EXPECT_EQ(generator().frequencyHz, 1001);
    ASSERT_TRUE(app.soundStrip());
    EXPECT_TRUE(app.soundStrip()->changed);
    EXPECT_EQ(brightPixels(), 0) << "the strip was not dimmed on the screen";
    play();
    ASSERT_TRUE(app.soundStrip());
    EXPECT_FALSE(app.soundStrip()->changed);
    EXPECT_GT(brightPixels(), 0);

    // A structural change builds a new editor: the strip stays, dimmed.
    addTrack(app, project(), newProgramTrack());
    app.runDeferredChanges();
    EXPECT_TRUE(editor()->soundStripShown);
    EXPECT_TRUE(app.soundStrip()->changed);

    // Undone, the project is the same one: still its strip, dimmed (its WAV file is gone).
    play();
    EXPECT_FALSE(app.soundStrip()->changed);
    app.undo();
    ASSERT_TRUE(app.soundStrip());
    EXPECT_TRUE(app.soundStrip()->changed);
    EXPECT_TRUE(editor()->soundStripShown);
}

TEST_F(soundStripAppTest, anotherProjectHasNoStrip) {
    play();
    ASSERT_TRUE(app.soundStrip());
    app.command(commandNew);
    win->advanceTime(0);
    EXPECT_FALSE(app.soundStrip());
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(editor()->soundStripShown);
}

TEST_F(soundStripAppTest, aTapPlaysTheProjectsSoundOnceFromThatPoint) {
    play();
    const int playsBefore = player->record().playCount;
    tap(120, stripRowY(1));
    EXPECT_EQ(player->record().playCount, playsBefore + 1);
    EXPECT_EQ(player->record().lastPath, projectWavPath(project(), app.projects()));
    EXPECT_FALSE(player->record().lastLoop);
    // The tap's fraction is turned into seconds of this sound: 120 of 480 columns is a quarter,
    // and a quarter of 3 s is 0.75 s.
    EXPECT_DOUBLE_EQ(player->record().lastStartSeconds, 3.0 * 120 / clientWidth);

    // Changed, the project's old sound is not played.
    tapRow(stripRows + 2, plusX);
    const int playsAfterEdit = player->record().playCount;
    tap(120, stripRowY(1));
    EXPECT_EQ(player->record().playCount, playsAfterEdit);
    // The tap on a changed strip is ignored silently, without a message box.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(soundStripAppTest, thePlayheadFollowsThePlayerAndGoesWhenTheSoundEnds) {
    play();
    ASSERT_TRUE(player->playing());
    // 1.5 s of a 3 s sound is the middle, column 240. The window learns the position only as time
    // advances, hence the step of 100 ms before the strip is read.
    player->setPosition(1.5);
    win->advanceTime(100);
    ASSERT_TRUE(app.soundStrip());
    ASSERT_TRUE(app.soundStrip()->playhead);
    EXPECT_DOUBLE_EQ(*app.soundStrip()->playhead, 1.5);
    const bitmap& shown = win->screenPicture();
    EXPECT_EQ(shown.pixel(clientWidth / 2, win->clientTop() + stripRowY(0)), playheadColour)
        << "half way through the 480 columns";

    player->stop();
    win->advanceTime(100);
    EXPECT_FALSE(app.soundStrip()->playhead);
    // The column must also be repainted once the playhead is gone, not just the state cleared.
    EXPECT_NE(win->screenPicture().pixel(clientWidth / 2, win->clientTop() + stripRowY(0)), playheadColour);
}

TEST_F(soundStripAppTest, theFoldIsKeptInTheSettings) {
    play();
    tap(25, rowY(0)); // the strip header's box
    EXPECT_TRUE(app.settings().soundStripFolded);
    EXPECT_EQ(editor()->lines.at(0)->groupMark, '+');
    // The track's header now stands right below the strip's.
    EXPECT_NE(dynamic_cast<headerLine*>(editor()->lines.at(editor()->visibleLines.at(1)).get()), nullptr);

    const std::string file = path("settings.ini");
    ASSERT_TRUE(saveSettingsTo(app.settings(), file).ok());
    EXPECT_TRUE(loadSettingsFrom(file, path("prj")).soundStripFolded);
    // Both values are saved and read back, because one alone could pass by matching the default
    // used when the setting is not found.
    settingsRecord unfolded = app.settings();
    unfolded.soundStripFolded = false;
    ASSERT_TRUE(saveSettingsTo(unfolded, file).ok());
    EXPECT_FALSE(loadSettingsFrom(file, path("prj")).soundStripFolded);
}

} // namespace

// The form editor: its layout on both screen sizes, freehand strokes, the shape and change menus,
// the axis labels, the check mark, and its life beside the form line that opened it, alone on a
// test context and in the program ("Другая..." on the editor's form line).

#include "editorTestSupport.h"

#include "editor/screenFormEditor.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "platform/resources.h"
#include "ui/skin.h"

#include <functional>

using namespace editorTesting;

namespace {

const std::vector<std::string> changeTexts = {
    "Отразить горизонтально", "Отразить вертикально", "Дублировать",
    "Взять левую часть",      "Отразить гориз. (л)",  "Отразить вертик. (л)"};

constexpr colour untouched = rgb(1, 2, 3);
constexpr colour green = rgb(32, 224, 32);

int16_t negated(int16_t v) {
    return v == -32768 ? int16_t(32767) : int16_t(-v);
}

// Distinct values at every point, from -32768 up in steps of 64.
formCurve ramp() {
    formCurve c;
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = int16_t(int32_t(i) * 64 - 32768);
    return c;
}

formCurve shape(char code) {
    formCurve c;
    fillFormCurve(c, code);
    return c;
}

point middleOf(const rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A form editor on a curve of its own, on a test context without a window, painted into a
// picture of the client area as the window's paint would.
class formEditorTest : public engineTest {
protected:
    void open(int32_t screenWidth, int32_t low = 0, int32_t high = 0) {
        form.reset();
        if (!context || context->metrics.lineHeight != displayMetrics::forScreenWidth(screenWidth).lineHeight)
            context = std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(screenWidth),
                                                          messages, projects);
        form = std::make_unique<screenFormEditor>(*context, *context, nullptr, &curve, low, high);
        picture = bitmap(screenWidth, screenWidth > 360 ? 536 : 268, untouched);
        paint();
    }
    void paint() {
        deviceContext dc(picture);
        form->paint(dc, picture.width(), picture.height());
    }
    // A tap as the window hands it, and the paint it asks for.
    void tapAt(int32_t x, int32_t y) {
        form->tap(uint16_t(x), uint16_t(y));
        paint();
    }
    void tapButton(size_t i) {
        point p = middleOf(form->buttons[i]);
        tapAt(p.x, p.y);
    }
    menuWindow* menu() const { return dynamic_cast<menuWindow*>(form->currentPopup()); }
    void chooseCommand(int command) {
        menuWindow* m = menu();
        ASSERT_NE(m, nullptr);
        const int32_t place = placeOf(m->items, command);
        ASSERT_GE(place, 0) << "no item of the open menu sends " << command;
        const int32_t l = context->metrics.lineHeight;
        tapAt(m->x + 5, m->y + place * l + l / 2);
    }

    std::unique_ptr<testEditorContext> context;
    formCurve curve = ramp();
    std::unique_ptr<screenFormEditor> form; // after the curve it edits
    bitmap picture;
};

// ---- layout

struct layoutCase {
    int32_t screenWidth;
    rect choose, change, ok, area;
};

TEST_F(formEditorTest, theButtonsAndTheBoxSitWhereTheScreenSizeSays) {
    const std::vector<layoutCase> cases = {
        {240, {8, 8, 88, 30}, {96, 8, 176, 30}, {210, 8, 232, 30}, {8, 36, 232, 167}},
        {480, {8, 8, 168, 48}, {176, 8, 336, 48}, {432, 8, 472, 48}, {8, 54, 472, 185}},
    };
    for (const auto& c : cases) {
        open(c.screenWidth);
        EXPECT_EQ(form->buttons[0], c.choose) << c.screenWidth;
        EXPECT_EQ(form->buttons[1], c.change) << c.screenWidth;
        EXPECT_EQ(form->buttons[2], c.ok) << c.screenWidth;
        EXPECT_EQ(form->curveArea, c.area) << c.screenWidth;
        EXPECT_EQ(form->curveArea.height(), 131);
        // A one-pixel white border round a black box.
        const rect& a = c.area;
        for (point p : {point{a.left, a.top + 20}, point{a.right - 1, a.top + 20}, point{a.left + 20, a.top},
                        point{a.left + 20, a.bottom - 1}})
            EXPECT_EQ(picture.pixel(p.x, p.y), white) << c.screenWidth << " " << p.x << "," << p.y;
        EXPECT_EQ(picture.pixel(a.left + 20, a.top + 10), black) << c.screenWidth;
        // Nothing of the paint is left undrawn.
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                ASSERT_NE(picture.pixel(x, y), untouched) << c.screenWidth << " " << x << "," << y;
    }
}

struct iconCase {
    int32_t screenWidth;
    size_t button;
    int resource;
    int32_t dx, dy, w, h; // from the button's top-left corner
};

TEST_F(formEditorTest, theButtonPicturesAreCopiedUnscaledWithTheKeyColourLeftOut) {
    const std::vector<iconCase> cases = {
        {240, 0, shapeIconSmall, 2, 3, 20, 16},  {240, 1, changeIconSmall, 2, 3, 18, 18},
        {240, 2, okIconSmall, 3, 3, 16, 16},     {480, 0, shapeIconLarge, 4, 6, 40, 32},
        {480, 1, changeIconLarge, 4, 6, 36, 36}, {480, 2, okIconLarge, 4, 5, 32, 32},
    };
    for (const auto& c : cases) {
        open(c.screenWidth);
        auto icon = loadResourceBitmap(c.resource);
        ASSERT_NE(icon, nullptr) << c.resource;
        const rect& b = form->buttons[c.button];
        int shown = 0;
        for (int32_t y = 0; y < std::min(c.h, icon->height()); ++y) {
            for (int32_t x = 0; x < std::min(c.w, icon->width()); ++x) {
                if (icon->pixel(x, y) == skinKeyColour)
                    continue;
                ASSERT_EQ(picture.pixel(b.left + c.dx + x, b.top + c.dy + y), icon->pixel(x, y))
                    << c.resource << " at " << x << "," << y;
                ++shown;
            }
        }
        EXPECT_GT(shown, 0) << c.resource;
    }
}

TEST_F(formEditorTest, theCurveIsDrawnTwoPixelsThickAtItsRowOfTheBox) {
    struct rowCase {
        int16_t value;
        int32_t row; // below the box's top
    };
    const std::vector<rowCase> cases = {{0, 65}, {32767, 2}, {-32768, 129}, {512, 64}, {-513, 67}};
    for (int32_t screenWidth : {240, 480}) {
        for (const auto& c : cases) {
            curve.fill(c.value);
            open(screenWidth);
            const rect& a = form->curveArea;
            for (int32_t x : {a.left + 1, a.left + 100, a.right - 2}) {
                for (int32_t y = a.top + 1; y < a.bottom - 1; ++y) {
                    const bool onCurve = y == a.top + c.row || y == a.top + c.row + 1;
                    ASSERT_EQ(picture.pixel(x, y), onCurve ? green : black)
                        << screenWidth << " " << c.value << " at " << x << "," << y;
                }
            }
        }
    }
}

// ---- labels

struct labelCase {
    int32_t low, high;
    std::array<int64_t, 3> values;
};

TEST_F(formEditorTest, theLabelsShowLowTheMidpointRoundedDownAndHigh) {
    const std::vector<labelCase> cases = {
        {0, 11025, {0, 5512, 11025}},
        {500, 2500, {500, 1500, 2500}},
        {0, 22050, {0, 11025, 22050}},
        {1, 2, {1, 1, 2}},
        {-100, 0, {-100, -50, 0}},
        {-3, 0, {-3, -2, 0}},
        {0, INT32_MAX, {0, 1073741823, INT32_MAX}},
    };
    for (const auto& c : cases) {
        open(240, c.low, c.high);
        EXPECT_EQ(form->labelValues(), c.values) << c.low << " " << c.high;
    }
}

TEST_F(formEditorTest, labelsAreWhiteTextUnderTheBoxLeftCentredAndRightAndNoneForTwoZeros) {
    open(240);
    const bitmap plain = picture;
    open(240, 0, 11025);
    const rect& a = form->curveArea;
    // Which thirds of the label strip the text reached, and in what colour.
    bool third[3] = {false, false, false};
    for (int32_t y = a.bottom; y < a.bottom + 32; ++y) {
        for (int32_t x = a.left; x < a.right; ++x) {
            if (picture.pixel(x, y) == plain.pixel(x, y))
                continue;
            third[size_t((x - a.left) * 3 / a.width())] = true;
            ASSERT_EQ(picture.pixel(x, y), white) << x << "," << y;
        }
    }
    EXPECT_TRUE(third[0] && third[1] && third[2]);
    // Outside the strip the labels change nothing.
    for (int32_t y = 0; y < picture.height(); ++y) {
        if (y >= a.bottom && y < a.bottom + 32)
            continue;
        for (int32_t x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
    }
    // The paint leaves the text colour as it found it.
    deviceContext dc(picture);
    form->paint(dc, 240, 268);
    EXPECT_EQ(dc.textColour(), black);
}

// ---- strokes

struct tapCase {
    int32_t screenWidth;
    int32_t x, y;
    int32_t first, last; // the curve indexes written, -1 for none
    int16_t value;
    point lastStroke; // where the step ended (for a written tap)
};

TEST_F(formEditorTest, aTapWritesTheTappedHeightOverOnePixelsWorthOfPoints) {
    // Small box {8, 36, 232, 167}: t = 36; large box {8, 54, 472, 185}.
    const std::vector<tapCase> cases = {
        {240, 108, 36, 453, 456, 32256, {107, 37}},      // the top border
        {240, 108, 32, 453, 456, 32256, {107, 37}},      // 4 above it
        {240, 108, 100, 453, 456, 0, {107, 100}},        // t + 64
        {240, 108, 164, 453, 456, -32768, {107, 164}},   // t + 128
        {240, 108, 180, 453, 456, -32768, {107, 164}},   // t + 144
        {240, 8, 100, 0, 3, 0, {9, 100}},                // the left edge
        {240, 0, 100, 0, 3, 0, {9, 100}},                // left of the box
        {240, 232, 100, 1019, 1023, 0, {231, 100}},      // the right edge
        {240, 239, 100, 1019, 1023, 0, {231, 100}},      // right of the box
        {240, 108, 31, -1, -1, 0, {}},                   // 5 above
        {240, 108, 181, -1, -1, 0, {}},                  // t + 145
        {480, 8, 54, 0, 1, 32256, {9, 55}},              // large: top left corner
        {480, 472, 182, 1021, 1023, -32768, {471, 182}}, // large: bottom right
    };
    for (const auto& c : cases) {
        curve.fill(1);
        open(c.screenWidth);
        context->strokeEnded({1, 1});
        context->changes = 0;
        tapAt(c.x, c.y);
        for (int32_t i = 0; i < 1024; ++i) {
            const bool written = i >= c.first && i <= c.last;
            ASSERT_EQ(curve[size_t(i)], written ? c.value : 1) << c.x << "," << c.y << " index " << i;
        }
        EXPECT_EQ(form->pressedButton, 3u);
        const bool any = c.first >= 0;
        EXPECT_EQ(context->changes, any ? 1 : 0) << c.x << "," << c.y;
        const point expected = any ? c.lastStroke : point{1, 1};
        EXPECT_EQ(context->lastStroke().x, expected.x) << c.x << "," << c.y;
        EXPECT_EQ(context->lastStroke().y, expected.y) << c.x << "," << c.y;
    }
}

TEST_F(formEditorTest, aStrokeFromRightToLeftFillsTheIndexesDownwardsLeavingItsEndPoint) {
    curve.fill(1);
    open(240);
    tapAt(200, 37); // indexes 876 down to 873 at 32256; ends at x 199, index 872
    form->move(100, 164);
    // From index 872 at 32256 down to index 420 (not written) at -32768, 452 steps.
    EXPECT_EQ(curve[872], 32256);
    EXPECT_EQ(curve[646], -256);
    EXPECT_EQ(curve[421], -32624);
    EXPECT_EQ(curve[420], 1);
    for (size_t j = 0; j < 452; ++j)
        ASSERT_EQ(curve[872 - j], 32256 + int32_t(j) * -65024 / 452) << j;
    for (size_t i = 873; i <= 876; ++i)
        EXPECT_EQ(curve[i], 32256) << i;
    EXPECT_EQ(curve[877], 1);
    EXPECT_EQ(context->changes, 2);
    EXPECT_EQ(context->lastStroke().x, 100);
    EXPECT_EQ(context->lastStroke().y, 164);
    // A move too far below the box is no step and leaves the stroke's end where it was.
    form->move(150, 250);
    EXPECT_EQ(context->lastStroke().x, 100);
    EXPECT_EQ(context->changes, 2);
}

TEST_F(formEditorTest, aStrokeGoesOnFromTheEndOfTheLastStepAlsoInALaterEditor) {
    curve.fill(1);
    open(240);
    tapAt(108, 100); // ends at x 107 (index 452), value 0
    open(240);       // a new editor on the same program
    form->move(208, 164);
    // From index 452 at 0 to index 913 at -32768, the end not written.
    EXPECT_EQ(curve[452], 0);
    EXPECT_EQ(curve[912], 0 + 460 * -32768 / 461);
    EXPECT_EQ(curve[913], 1);
    EXPECT_LT(curve[700], 0);
}

TEST_F(formEditorTest, aStrokeContinuedFromOutsideTheBoxStartsAtItsNearestEdge) {
    // Before any stroke the last end is the screen's corner, left of and above the box: the step
    // starts at the box's left edge and top row instead of writing before the curve's first point.
    curve.fill(1);
    context = std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(240), messages, projects);
    open(240);
    ASSERT_EQ(context->lastStroke().x, 0);
    form->move(108, 100);
    EXPECT_EQ(curve[0], 32256);
    EXPECT_EQ(curve[455], 32256 + 455 * -32256 / 456);
    EXPECT_EQ(curve[456], 1);
}

TEST_F(formEditorTest, nothingIsWrittenBeforeTheFirstPaintLaidTheBoxOut) {
    context = std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(240), messages, projects);
    curve.fill(1);
    screenFormEditor unpainted(*context, *context, nullptr, &curve, 0, 0);
    EXPECT_FALSE(unpainted.strokeTo(50, 50, true));
    unpainted.tap(0, 0);
    unpainted.move(10, 10);
    formCurve ones;
    ones.fill(1);
    EXPECT_EQ(curve, ones);
    EXPECT_EQ(unpainted.currentPopup(), nullptr);
    EXPECT_EQ(context->changes, 0);
}

// ---- the menus

TEST_F(formEditorTest, theShapeMenuFillsTheWholeCurveWithEachBuiltInShape) {
    const std::vector<std::pair<int, char>> shapes = {{commandShapeSine, 's'},     {commandShapeSquare, 'm'},
                                                      {commandShapeSawUp, 'p'},    {commandShapeSawDown, 'P'},
                                                      {commandShapeTriangle, 'q'}, {commandShapePower, 'e'},
                                                      {commandShapeLine, 'l'}};
    for (const auto& [command, code] : shapes) {
        curve = ramp();
        open(240);
        context->changes = 0;
        tapAt(48, 19);
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(textsOf(menu()->items),
                  (std::vector<std::string>{"Синусоида", "Меандр", "Пила /", "Пила \\", "Пила /\\", "Степень",
                                            "Линия"}));
        EXPECT_EQ(menu()->x, 48);
        EXPECT_EQ(menu()->y, 19);
        // Items 1 on lie over the box: the chosen item takes the tap, no stroke is drawn under it.
        chooseCommand(command);
        EXPECT_EQ(curve, shape(code)) << code;
        EXPECT_EQ(menu(), nullptr);
        EXPECT_EQ(context->changes, 1);
    }
}

struct changeCase {
    int command;
    const char* name;
    std::function<int16_t(const formCurve& old, size_t j)> expected;
};

TEST_F(formEditorTest, theChangeMenuTransformsThePoints) {
    const std::vector<changeCase> cases = {
        {commandMirrorHorizontally, "mirror horizontally",
         [](const formCurve& o, size_t j) { return o[1023 - j]; }},
        {commandMirrorVertically, "mirror vertically",
         [](const formCurve& o, size_t j) { return negated(o[j]); }},
        {commandDuplicate, "duplicate", [](const formCurve& o, size_t j) { return o[2 * (j % 512) + 1]; }},
        {commandTakeLeftPart, "take the left part",
         [](const formCurve& o, size_t j) { return o[j / 2 + 1]; }},
        {commandMirrorLeftHorizontally, "mirror horizontally (left)",
         [](const formCurve& o, size_t j) { return j < 512 ? o[511 - j] : o[j]; }},
        {commandMirrorLeftVertically, "mirror vertically (left)",
         [](const formCurve& o, size_t j) { return j < 512 ? negated(o[j]) : o[j]; }},
    };
    for (const auto& c : cases) {
        const formCurve old = ramp();
        curve = old;
        open(240);
        context->changes = 0;
        tapButton(1);
        ASSERT_NE(menu(), nullptr);
        EXPECT_EQ(textsOf(menu()->items), changeTexts);
        chooseCommand(c.command);
        for (size_t j = 0; j < 1024; ++j)
            ASSERT_EQ(curve[j], c.expected(old, j)) << c.name << " point " << j;
        EXPECT_EQ(context->changes, 1) << c.name;
    }
    // A command of no item changes nothing but still counts as a change.
    curve = ramp();
    form->menuCommandChosen(commandAddTrack);
    EXPECT_EQ(curve, ramp());
    EXPECT_EQ(context->changes, 2);
}

TEST_F(formEditorTest, theChangesKeepTheShapesTheyPromise) {
    formCurve c;
    c.fill(0);
    c[0] = -32768;
    c[1] = 32767;
    changeFormCurve(c, commandMirrorVertically);
    EXPECT_EQ(c[0], 32767);
    EXPECT_EQ(c[1], -32767);

    c = shape('s');
    changeFormCurve(c, commandMirrorHorizontally);
    EXPECT_NE(c, shape('s'));
    changeFormCurve(c, commandMirrorHorizontally);
    EXPECT_EQ(c, shape('s'));

    // Two periods that agree point for point.
    c = shape('s');
    changeFormCurve(c, commandDuplicate);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(c[i], c[i + 512]) << i;
    const formCurve sine = shape('s');
    for (size_t m = 0; m < 512; ++m)
        ASSERT_EQ(c[512 + m], sine[2 * m + 1]) << m;
    EXPECT_GT(c[128], c[384]); // a wave, not a flat line

    // The rising saw stretched: from old point 1 to old point 512 over the whole curve.
    const formCurve saw = shape('p');
    c = saw;
    changeFormCurve(c, commandTakeLeftPart);
    EXPECT_EQ(c[0], saw[1]);
    EXPECT_EQ(c[1], saw[1]);
    EXPECT_EQ(c[1023], saw[512]);
    for (size_t i = 0; i + 1 < 1024; ++i)
        ASSERT_LE(c[i], c[i + 1]) << i;
    EXPECT_LT(c[0], c[1023]);
}

TEST_F(formEditorTest, aTapOutsideAnOpenMenuClosesItAndActsWhereItLands) {
    open(240);
    // On the other button: its menu replaces the first one.
    tapAt(48, 19);
    ASSERT_NE(menu(), nullptr);
    tapAt(170, 10); // above the shape menu, on "Изменить"
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(textsOf(menu()->items), changeTexts);
    EXPECT_EQ(form->pressedButton, 1u);

    // On the box: the menu closes and the tap strokes.
    const formCurve before = curve;
    ASSERT_GE(150, menu()->y + menu()->height) << "the tap below must miss the menu";
    tapAt(220, 150);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(curve[968], (36 + 64 - 150) * 512);
    EXPECT_NE(curve, before);

    // On nothing at all: the menu just closes.
    tapAt(48, 19);
    ASSERT_NE(menu(), nullptr);
    const formCurve kept = curve;
    tapAt(200, 250);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_EQ(curve, kept);
}

TEST_F(formEditorTest, movesStrokeWhileAMenuIsOpenAndLeaveItOpen) {
    open(240);
    tapAt(48, 19);
    ASSERT_NE(menu(), nullptr);
    const formCurve before = curve;
    context->strokeEnded({150, 100});
    form->move(200, 100);
    EXPECT_NE(curve, before);
    EXPECT_NE(menu(), nullptr);
}

// ---- the check mark and the form line

class formEditorOnLineTest : public formEditorTest {
protected:
    void SetUp() override {
        formEditorTest::SetUp();
        context =
            std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(480), messages, projects);
        context->held = std::make_unique<soundProject>();
        newProject(*context->held, projects);
        context->editor = makeProjectEditor(*context, *context, *context->held);
    }

    std::vector<formLine*> formLines() const {
        std::vector<formLine*> found;
        for (auto& line : context->editor->lines)
            if (auto* f = dynamic_cast<formLine*>(line.get()))
                found.push_back(f);
        return found;
    }
    // "Другая..." on the line: the editor it opens, painted.
    screenFormEditor* openOn(formLine& line) {
        line.menuCommandChosen(commandFormEditor);
        auto* opened = dynamic_cast<screenFormEditor*>(context->childOpened.get());
        if (opened) {
            picture = bitmap(480, 536, untouched);
            deviceContext dc(picture);
            opened->paint(dc, 480, 536);
        }
        return opened;
    }
    std::array<uint8_t, 480> thumbnailOf(formCurve& c) {
        formLine fresh(context->editor.get(), nullptr, "Форма", &c);
        return fresh.thumbnail;
    }
};

struct axisCase {
    const char* name;
    std::function<std::unique_ptr<soundEffect>()> make;
    uint32_t rate;
    int32_t low, high;
};

TEST_F(formEditorOnLineTest, anotherFormOpensTheEditorOnTheCurveWithItsEffectsAxis) {
    const std::vector<axisCase> cases = {
        {"generator", [] { return std::make_unique<effectGenerate>(3000); }, 22050, 0, 0},
        {"amplify",
         [] {
             auto e = std::make_unique<effectAmplify>(2000);
             e->startMs = 500;
             return e;
         },
         22050, 500, 2500},
        {"acceleration", [] { return std::make_unique<effectAcceleraton>(3000); }, 22050, 0, 3000},
        {"equalizer at 22050", [] { return std::make_unique<effectEqualizer>(1000); }, 22050, 0, 11025},
        {"equalizer at 44100", [] { return std::make_unique<effectEqualizer>(1000); }, 44100, 0, 22050},
        {"equalizer at 11025", [] { return std::make_unique<effectEqualizer>(1000); }, 11025, 0, 5512},
    };
    for (const auto& c : cases) {
        context->childOpened.reset();
        context->editor.reset();
        context->held->tracks[0]->effects.clear();
        context->held->tracks[0]->effects.push_back(c.make());
        context->editor = makeProjectEditor(*context, *context, *context->held);
        context->rate = c.rate;
        context->changes = 0;
        ASSERT_EQ(formLines().size(), 1u) << c.name;
        formLine& line = *formLines()[0];
        screenFormEditor* opened = openOn(line);
        ASSERT_NE(opened, nullptr) << c.name;
        EXPECT_EQ(opened->curve, line.curve) << c.name;
        EXPECT_EQ(opened->lowLabel, c.low) << c.name;
        EXPECT_EQ(opened->highLabel, c.high) << c.name;
        // Only a change made in the editor marks the project.
        EXPECT_EQ(context->changes, 0) << c.name;
    }
}

TEST_F(formEditorOnLineTest, theCheckMarkClosesTheEditorAndTheLineShowsTheEditedCurve) {
    formLine& line = *formLines().at(0);
    screenFormEditor* opened = openOn(line);
    ASSERT_NE(opened, nullptr);
    const auto before = line.thumbnail;
    opened->tap(100, 60); // the top of the box
    opened->move(400, 180);
    formCurve& edited = *line.curve;
    ASSERT_NE(thumbnailOf(edited), before);

    const point ok = middleOf(opened->buttons[2]);
    opened->tap(uint16_t(ok.x), uint16_t(ok.y));
    EXPECT_EQ(context->childCloses, 1);
    EXPECT_EQ(opened->pressedButton, 2u);
    EXPECT_EQ(line.thumbnail, thumbnailOf(edited));
    // The program drops the editor once the tap has returned; the line stays as fresh.
    context->childOpened.reset();
    EXPECT_EQ(line.thumbnail, thumbnailOf(edited));
}

TEST_F(formEditorOnLineTest, droppingTheEditorLeavesTheLineToRefreshWhenItIsNextDrawn) {
    formLine& line = *formLines().at(0);
    screenFormEditor* opened = openOn(line);
    ASSERT_NE(opened, nullptr);
    const auto before = line.thumbnail;
    opened->tap(100, 60);
    opened->move(400, 180);
    context->childOpened.reset(); // replaced without the check mark
    EXPECT_TRUE(line.thumbnailStale);
    EXPECT_EQ(line.thumbnail, before);
    bitmap row(480, 36);
    deviceContext dc(row);
    line.draw(dc, 0);
    EXPECT_FALSE(line.thumbnailStale);
    EXPECT_EQ(line.thumbnail, thumbnailOf(*line.curve));
}

TEST_F(formEditorOnLineTest, theEditorOutlivesItsLineAndEvenItsProjectSafely) {
    // The project editor is rebuilt under the open form editor: the line is gone.
    screenFormEditor* opened = openOn(*formLines().at(0));
    ASSERT_NE(opened, nullptr);
    context->editor = makeProjectEditor(*context, *context, *context->held);
    EXPECT_TRUE(opened->formLineRef.expired());
    const point ok = middleOf(opened->buttons[2]);
    opened->tap(uint16_t(ok.x), uint16_t(ok.y)); // closes without a line to refresh
    EXPECT_EQ(context->childCloses, 1);
    context->childOpened.reset();

    // The project goes first, the line stays: the editor's end must not read the freed curve
    // (the sanitizer build watches this).
    opened = openOn(*formLines().at(0));
    ASSERT_NE(opened, nullptr);
    destroyProject(*context->held);
    context->childOpened.reset();
    EXPECT_TRUE(formLines().at(0)->thumbnailStale);
    context->editor.reset();
}

// ---- in the program

class formEditorAppTest : public appTest {
protected:
    static constexpr int32_t formRow = 4;
    screenFormEditor* formEditor() const { return dynamic_cast<screenFormEditor*>(app.currentScreen()); }
    formLine* shownFormLine() const {
        return editor() ? dynamic_cast<formLine*>(editor()->lines.at(size_t(formRow)).get()) : nullptr;
    }
    void openFormEditor() {
        tapRow(formRow, 300);
        choosePopupCommand(commandFormEditor); // "Другая..."
    }
    // The client area as last presented.
    colour shown(int32_t x, int32_t y) const { return win->screenPicture().pixel(x, y + win->clientTop()); }
    // The box as the editor would paint it now.
    bitmap paintedNow() const {
        bitmap full(clientWidth, clientHeight);
        deviceContext dc(full);
        // As the window hands its context to a paint.
        dc.selectBrush(lightGreyBrush());
        dc.setBackgroundMode(backgroundMode::transparent);
        dc.selectFont(createFont({"Tahoma", 13, 400, fontEdges::crisp}));
        app.currentScreen()->paint(dc, clientWidth, clientHeight);
        return full;
    }
    bool boxShowsTheCurve() const {
        const bitmap now = paintedNow();
        const rect& a = formEditor()->curveArea;
        for (int32_t y = a.top; y < a.bottom; ++y)
            for (int32_t x = a.left; x < a.right; ++x)
                if (shown(x, y) != now.pixel(x, y))
                    return false;
        return true;
    }
};

TEST_F(formEditorAppTest, anotherFormDrawsAStrokeAndTheCheckMarkReturnsToTheEditor) {
    const std::string wav = pretendRendered();
    const formCurve before = generator().curve;
    openFormEditor();
    screenFormEditor* form = formEditor();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->curve, &generator().curve);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(project().modified) << "opening changes nothing";
    EXPECT_TRUE(exists(wav));
    EXPECT_EQ(form->curveArea, (rect{8, 54, 472, 185}));

    // A stroke as the stylus draws it; each step shows at once, without a paint.
    win->injectStylusDown(100, 120);
    win->advanceTime(0);
    EXPECT_NE(generator().curve, before);
    EXPECT_TRUE(project().modified);
    EXPECT_FALSE(exists(wav));
    const int paints = win->paintCount();
    win->injectStylusMove(150, 100); // the move right after the down is swallowed
    win->injectStylusMove(300, 80);
    win->pumpMessages();
    const formCurve drawn = generator().curve;
    EXPECT_EQ(app.lastStroke().x, 300);
    EXPECT_EQ(app.lastStroke().y, 80);
    // From the down's end (x 99, index 200, y 120) to x 300 (index 643, y 80).
    EXPECT_EQ(drawn[200], (54 + 64 - 120) * 512);
    EXPECT_EQ(drawn[642], -1024 + 442 * 20480 / 443);
    EXPECT_EQ(drawn[643], before[643]);
    EXPECT_EQ(win->paintCount(), paints);
    EXPECT_TRUE(boxShowsTheCurve());
    win->injectStylusMove(400, 170);
    win->injectStylusUp(400, 170);
    win->pumpMessages();
    EXPECT_EQ(win->paintCount(), paints);
    EXPECT_TRUE(boxShowsTheCurve());

    const formCurve edited = generator().curve;
    tap(452, 28); // the check mark
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(formEditor(), nullptr);
    EXPECT_EQ(generator().curve, edited);
    EXPECT_TRUE(project().modified);
    formLine* line = shownFormLine();
    ASSERT_NE(line, nullptr);
    formCurve copy = edited;
    formLine fresh(editor(), nullptr, "Форма", &copy);
    EXPECT_EQ(line->thumbnail, fresh.thumbnail);
}

TEST_F(formEditorAppTest, replacingTheScreensUnderAnOpenEditorIsSafe) {
    struct replacing {
        const char* name;
        int command;
    };
    for (const auto& c : std::vector<replacing>{{"skin", commandSkinRed}, {"new", commandNew}}) {
        openFormEditor();
        ASSERT_NE(formEditor(), nullptr) << c.name;
        tap(200, 100);
        const formCurve edited = generator().curve;
        app.command(c.command); // "Создать новый" asks to save, answered No
        win->advanceTime(0);
        ASSERT_NE(editor(), nullptr) << c.name;
        EXPECT_EQ(formEditor(), nullptr) << c.name;
        formLine* line = shownFormLine();
        ASSERT_NE(line, nullptr) << c.name;
        formCurve copy = generator().curve;
        formLine fresh(editor(), nullptr, "Форма", &copy);
        EXPECT_EQ(line->thumbnail, fresh.thumbnail) << c.name;
        if (c.command == commandNew) {
            EXPECT_NE(generator().curve, edited) << "a new project's own curve";
        } else {
            EXPECT_EQ(generator().curve, edited);
        }
    }
}

TEST_F(formEditorAppTest, aStrokeUnderAnOpenMenuKeepsTheMenuOnTop) {
    openFormEditor();
    ASSERT_NE(formEditor(), nullptr);
    win->injectStylusDown(60, 28); // "Выбрать": its menu hangs over the box
    win->advanceTime(0);
    ASSERT_NE(popupMenu(), nullptr);
    const formCurve before = generator().curve;
    win->injectStylusMove(300, 100); // swallowed after the down
    win->injectStylusMove(20, 160);
    win->pumpMessages();
    ASSERT_NE(popupMenu(), nullptr);
    EXPECT_NE(generator().curve, before);
    const menuWindow& m = *popupMenu();
    const bitmap now = paintedNow();
    for (int32_t y = m.y; y < m.y + m.height; ++y)
        for (int32_t x = m.x; x < m.x + m.width; ++x)
            ASSERT_EQ(shown(x, y), now.pixel(x, y)) << x << "," << y;
    EXPECT_TRUE(boxShowsTheCurve());
    win->injectStylusUp(20, 160);
    win->advanceTime(0);
}

} // namespace

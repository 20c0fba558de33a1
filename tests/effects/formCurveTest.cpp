/*
 * Checks the two uses of a form curve: filling it with a built-in shape and reading a value from
 * it at a sample position. The shape tests get fresh curves from shape() and compare picked
 * entries or sweep the whole curve. The sampling tests share a fixture whose ramp is rebuilt
 * before each test, and compare curveValueAt with values worked out from neighbouring entries.
 * Their cases include positions outside the window and windows that are empty, reversed or very
 * wide.
 */
#include "effects/formCurve.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Filled over garbage, so that a shape that skips entries shows up.
formCurve shape(char code) {
    formCurve curve;
    curve.fill(12345);
    fillFormCurve(curve, code);
    return curve;
}

struct shapeEntry {
    char code;
    int index;
    int value;
};

TEST(formCurveShapes, entriesOfTheBuiltInShapes) {
    // Besides the ends, the entries sit on both sides of each jump or bend, such as 511 and 512
    // for 'm' and 960 and 961 for 'e'.
    const std::vector<shapeEntry> entries = {
        {'s', 0, 0},      {'s', 256, 32766},  {'s', 512, 0},      {'s', 768, -32766},  {'s', 1023, -201},
        {'m', 0, -32767}, {'m', 511, -32767}, {'m', 512, 32767},  {'m', 1023, 32767},  {'p', 0, -32767},
        {'p', 512, 0},    {'p', 1023, 32704}, {'P', 0, 32767},    {'P', 512, 0},       {'P', 1023, -32704},
        {'q', 0, -32766}, {'q', 511, 32641},  {'q', 512, 32705},  {'q', 1023, -32702}, {'e', 0, -32767},
        {'e', 960, -10},  {'e', 961, 345},    {'e', 1000, 17749}, {'e', 1023, 32039},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(testing::Message() << "shape '" << e.code << "' entry " << e.index);
        EXPECT_EQ(shape(e.code)[e.index], e.value);
    }
}

TEST(formCurveShapes, squareIsLowThenHigh) {
    formCurve curve = shape('m');
    for (int i = 0; i < formCurveSize; ++i)
        ASSERT_EQ(curve[i], i < 512 ? -32767 : 32767) << "entry " << i;
}

// The comparison is made in int, so the rising saw must start at -32767: negating -32768 would
// give 32768, which no int16_t entry can equal.
TEST(formCurveShapes, fallingSawIsTheRisingSawNegated) {
    formCurve rising = shape('p');
    formCurve falling = shape('P');
    for (int i = 0; i < formCurveSize; ++i)
        ASSERT_EQ(falling[i], -rising[i]) << "entry " << i;
}

TEST(formCurveShapes, powerRisesFromTheBottomWithoutFlattening) {
    formCurve curve = shape('e');
    for (int i = 1; i < formCurveSize; ++i)
        ASSERT_LE(curve[i - 1], curve[i]) << "entry " << i;
    // The negative differences are kept: the curve is not flat at 0 before entry 961.
    EXPECT_LT(curve[500], -32000);
}

TEST(formCurveShapes, lineAndUnknownCodesAreFlat) {
    for (char code : {'l', 'x', '\0'}) {
        // Shown as a number because '\0' has no visible form.
        SCOPED_TRACE(testing::Message() << "code " << int(code));
        formCurve curve = shape(code);
        for (int i = 0; i < formCurveSize; ++i)
            ASSERT_EQ(curve[i], 0) << "entry " << i;
    }
}

// A ramp with a different value in every entry, so that reading the wrong entry shows.
class curveSampling : public testing::Test {
protected:
    void SetUp() override {
        // Runs from -16384 to 16352 in steps of 32, so it fits int16_t throughout.
        for (int i = 0; i < formCurveSize; ++i)
            curve[i] = static_cast<int16_t>(32 * i - 16384);
    }
    double entry(int i) const { return curve[i]; }

    formCurve curve;
};

// The window's width is spread over 1024 entries, so x lies at entry (x - startSample) * 1024 /
// (endSample - startSample). For 1000 to 2024, x = 1010.25 gives left 10 and weight 0.25. Outside
// the window the nearest end entry holds; in an empty or reversed one, x before startSample gives
// entry 0 and otherwise 1023.
struct samplingCase {
    const char* name;
    int32_t startSample;
    int32_t endSample;
    double x;
    int left;      // entry to the left of x
    double weight; // share of the right neighbour
};

TEST_F(curveSampling, valuesAroundAndInsideTheWindow) {
    // The widest window spans 2^32 - 1 samples, and -0.5 is its exact middle, hence entry 512.
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    const std::vector<samplingCase> cases = {
        {"before the window", 1000, 2024, 999.5, 0, 0},
        {"far before the window", 1000, 2024, -1e12, 0, 0},
        {"at the window's start", 1000, 2024, 1000, 0, 0},
        {"between two entries", 1000, 2024, 1010.25, 10, 0.25},
        {"halfway", 1000, 3048, 2024, 512, 0},
        {"last 1/1024, left edge", 0, 1024, 1023, 1023, 0},
        {"last 1/1024, inside", 0, 1024, 1023.5, 1023, 0},
        {"last 1/1024, right edge", 0, 1024, 1023.999, 1023, 0},
        {"at the window's end", 0, 1024, 1024, 1023, 0},
        {"after the window", 0, 1024, 1e12, 1023, 0},
        {"empty window, before", 500, 500, 499.9, 0, 0},
        {"empty window, at it", 500, 500, 500, 1023, 0},
        {"reversed window, between", 600, 500, 550, 0, 0},
        {"reversed window, after", 600, 500, 650, 1023, 0},
        // Windows wider than 2^31 samples: their width does not fit a signed 32-bit number.
        {"wide window, halfway", -2000000000, 2000000000, 0, 512, 0},
        {"wide window, between", -2000000000, 2000000000, -1607421875, 100, 0.5},
        {"wide window, last step", -2000000000, 2000000000, 1999999999, 1023, 0},
        {"widest window, start", lowest, highest, lowest, 0, 0},
        {"widest window, halfway", lowest, highest, -0.5, 512, 0},
        {"widest window, last step", lowest, highest, highest - 0.5, 1023, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last entry has no right neighbour, so it stands in for its own and the value stays
        // level over the final 1/1024.
        int right = c.left < formCurveSize - 1 ? c.left + 1 : c.left;
        double expected = entry(c.left) * (1 - c.weight) + entry(right) * c.weight;
        EXPECT_DOUBLE_EQ(curveValueAt(curve, c.x, c.startSample, c.endSample), expected);
    }
}

// Each entry covers 10 samples and the ramp rises 32 per entry. The line holds only up to x =
// 10230, after which the last entry stays level: at 10235 the formula gives 16368 but the curve
// 16352. Steps of 37 end at 10212, short of that stretch.
TEST_F(curveSampling, interpolatesLinearlyAcrossTheWindow) {
    // A ramp curve stretched over 10240 samples rises by 3.2 per sample.
    for (int x = 0; x < 10240; x += 37)
        ASSERT_NEAR(curveValueAt(curve, x, 0, 10240), -16384 + 3.2 * x, 1e-9) << "x " << x;
}

} // namespace

// What run() does alike for every effect before the effect's own work: it shows the effect's name in
// the progress window and corrects the negative window fields of the effects that have a window to
// correct; and the two ways it ends before that work.

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The fields a window is given by; nullptr where the effect has none.
struct windowFields {
    int32_t* start = nullptr;
    int32_t* length = nullptr;
    int32_t* fileStart = nullptr;
};

// Chooses the cast by typeCode, so that code must match the object's real class. The pointers lead
// into the effect itself: a test writes its inputs through them before run() and reads the outcome
// through the same ones, which holds only as long as the effect lives.
windowFields windowOf(soundEffect& effect) {
    windowFields w;
    w.length = &effect.lengthMs;
    switch (effect.typeCode) {
    case typeGenerate:
        w.start = &static_cast<effectGenerate&>(effect).startMs;
        break;
    // These two share the envelopeEffect base, which holds startMs, so one cast serves both.
    case typeAmplify:
    case typeAcceleration:
        w.start = &static_cast<envelopeEffect&>(effect).startMs;
        break;
    case typeNoise:
        w.start = &static_cast<effectNoise&>(effect).startMs;
        break;
    case typeReverse:
        w.start = &static_cast<effectReverse&>(effect).startMs;
        break;
    case typeWavFile:
        w.start = &static_cast<effectWavFile&>(effect).startMs;
        w.fileStart = &static_cast<effectWavFile&>(effect).fileStartMs;
        break;
    case typeRecord:
        w.start = &static_cast<effectRecord&>(effect).startMs;
        break;
    case typeEqualizer:
        w.start = &static_cast<effectEqualizer&>(effect).startMs;
        break;
    default: // the repeat has only the length it never uses
        break;
    }
    return w;
}

struct fieldValues {
    int32_t start, length, fileStart;
    bool operator==(const fieldValues&) const = default;
};

// The window's values, with 0 standing for a field the effect does not have.
fieldValues valuesOf(const windowFields& w) {
    // length is read without a null test because windowOf sets it whatever the type; the other two
    // may be null.
    return {w.start ? *w.start : 0, *w.length, w.fileStart ? *w.fileStart : 0};
}

void PrintTo(const fieldValues& v, std::ostream* os) {
    *os << "start " << v.start << " length " << v.length << " file start " << v.fileStart;
}

// Keeps every progress text, not only the last.
class progressLog : public headlessRenderHost {
public:
    void setProgressText(const std::string& text) override {
        headlessRenderHost::setProgressText(text);
        texts.push_back(text);
    }
    std::vector<std::string> texts;
};

// The track line reads 002 because the fixture renders track index 1, counted from zero, and the
// number is shown counted from one in three digits.
std::string progressText(const char* displayName) {
    return std::string("Выполняется расчет звука...\nДорожка: 002\nЭффект: ") + displayName;
}

// A rendering of the second track under an open progress window that logs every text, with a
// second of sound in the WAV file "tone" for the WAV-file effect.
class runContractTest : public engineTest {
protected:
    // log is declared before rendering, so it is already constructed when rendering takes it, and
    // it is destroyed after it.
    runContractTest() : rendering(log, messages) {}

    // The base set-up has to come first: the lines after it copy from render and write into the
    // test's folder. An ASSERT that fails here keeps the test body from running.
    void SetUp() override {
        engineTest::SetUp();
        rendering.sampleRate = render.sampleRate;
        rendering.wavPath = render.wavPath;
        rendering.noiseFile = render.noiseFile;
        rendering.renderTrackIndex = 1;
        log.openProgress();
        std::vector<float> second(22050, 500.0f);
        ASSERT_TRUE(wavFile::write(path("tone.wav"), second.data(), 22050, uint32_t(second.size())));
    }

    // The WAV-file effect gets its name without the extension; the sound that SetUp writes is
    // tone.wav.
    static std::unique_ptr<soundEffect> make(uint8_t type) {
        auto effect = createEffect(type, 100);
        if (type == typeWavFile)
            static_cast<effectWavFile&>(*effect).fileName = "tone";
        return effect;
    }

    progressLog log;
    renderContext rendering;
};

// What one effect is expected to do. lengthMs is named under both flags: it counts as corrected
// when either is set.
struct effectRow {
    const char* label;
    uint8_t type;
    const char* displayName;
    bool correctsWindow;    // startMs and lengthMs
    bool correctsFileStart; // fileStartMs and lengthMs
    bool succeeds;          // on a second of sound
};

void PrintTo(const effectRow& row, std::ostream* os) {
    *os << row.label;
}

class everyEffectRunTest : public runContractTest, public ::testing::WithParamInterface<effectRow> {};

TEST_P(everyEffectRunTest, negativeWindowFieldsAreCorrectedOnlyWhereTheEffectCorrectsThem) {
    const effectRow& row = GetParam();
    // A negative value in each field alone, then in all three; then the nearest value below zero
    // and the lowest one; last, two windows with nothing negative, for which no correction may be
    // reported.
    const std::vector<fieldValues> cases = {
        {-5, 100, 10}, {10, -7, 10},           {10, 100, -3}, {-5, -7, -3},
        {-1, 100, -1}, {INT_MIN, -1, INT_MIN}, {10, 100, 10}, {0, 0, 0},
    };
    auto corrected = [](int32_t value, bool corrects) { return corrects && value < 0 ? 0 : value; };
    for (const fieldValues& given : cases) {
        SCOPED_TRACE(testing::Message() << "start " << given.start << " length " << given.length
                                        << " file start " << given.fileStart);
        // render serves all the cases, so a flag left up by the last one would be taken for this
        // one's.
        render.paramsCorrected = false;
        auto effect = make(row.type);
        windowFields w = windowOf(*effect);
        if (w.start)
            *w.start = given.start;
        *w.length = given.length;
        if (w.fileStart)
            *w.fileStart = given.fileStart;
        // A field the effect lacks never received its given value and reads 0 here. For the
        // generator a given file start of -3 therefore changes nothing, neither in before nor in
        // expected.
        fieldValues before = valuesOf(w);

        sampleBuffer sound(22050, 1000.0f);
        EXPECT_EQ(effect->run(sound, render), row.succeeds);

        // From {-5, -7, -3} the WAV file is expected to end at {0, 0, 0}; the generator too, as
        // its file start reads 0 from the outset; the acceleration at {-5, -7, 0}, its negative
        // values kept.
        fieldValues expected = {
            w.start ? corrected(before.start, row.correctsWindow) : 0,
            corrected(before.length, row.correctsWindow || row.correctsFileStart),
            w.fileStart ? corrected(before.fileStart, row.correctsFileStart) : 0,
        };
        EXPECT_EQ(valuesOf(w), expected);
        // The flag has to tell of a change and only of a change: it stays down for {0, 0, 0} and
        // for effects that keep their negative values.
        EXPECT_EQ(render.paramsCorrected, expected != before);
    }
}

TEST_P(everyEffectRunTest, everyRunShowsTheDisplayNameOnce) {
    const effectRow& row = GetParam();
    auto effect = make(row.type);
    ASSERT_STREQ(effect->displayName(), row.displayName);
    // The same object runs twice, so a name shown only on the first run would be noticed. The
    // result is not checked, because the record is expected to fail and still has to show its
    // name.
    for (int run = 0; run < 2; ++run) {
        sampleBuffer sound(2048, 1.0f);
        effect->run(sound, rendering);
    }
    EXPECT_EQ(log.texts,
              (std::vector<std::string>{progressText(row.displayName), progressText(row.displayName)}));
}

// The label becomes the end of the test's name, so it must be unique and made of letters, digits
// or underscores. The acceleration has a startMs yet corrects nothing, and the record is the one
// row whose run fails.
INSTANTIATE_TEST_SUITE_P(
    effects, everyEffectRunTest,
    ::testing::Values(effectRow{"generator", typeGenerate, "Генератор", true, false, true},
                      effectRow{"amplifier", typeAmplify, "Усиление", true, false, true},
                      effectRow{"acceleration", typeAcceleration, "Ускорение", false, false, true},
                      effectRow{"repeat", typeRepeat, "Повтор", false, false, true},
                      effectRow{"noise", typeNoise, "Зашумление", true, false, true},
                      effectRow{"reverse", typeReverse, "Разворот", true, false, true},
                      effectRow{"wavFile", typeWavFile, "WAV файл", true, true, true},
                      effectRow{"record", typeRecord, "Звукозапись", false, false, false},
                      effectRow{"equalizer", typeEqualizer, "Эквалайзер", true, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

struct earlyEnd {
    const char* name;
    std::function<std::unique_ptr<soundEffect>()> make;
    size_t samples;
    bool result;
    bool reportsProgress;
};

// The length of -1 is there to be noticed: had run() corrected it, the fields would differ
// afterwards.
std::unique_ptr<soundEffect> repeatOf(int32_t count) {
    auto repeat = std::make_unique<effectRepeat>(500);
    repeat->count = count;
    repeat->lengthMs = -1;
    return repeat;
}

std::unique_ptr<soundEffect> equalizerFrom(int32_t startMs) {
    auto eq = std::make_unique<effectEqualizer>(100);
    eq->startMs = startMs;
    return eq;
}

// A repeat of no copies has nothing to do and says nothing; an equalizer on less than one block
// shows its name, then fails without a word and before any correction.
TEST_F(runContractTest, effectsThatEndBeforeTheirWorkLeaveSoundAndFieldsAlone) {
    const std::vector<earlyEnd> cases = {
        {"repeat of count 0", [] { return repeatOf(0); }, 5000, true, false},
        {"repeat of count -1", [] { return repeatOf(-1); }, 5000, true, false},
        {"repeat of the lowest count", [] { return repeatOf(INT_MIN); }, 5000, true, false},
        {"equalizer on 1023 samples", [] { return equalizerFrom(-1); }, 1023, false, true},
        {"equalizer on no sound", [] { return equalizerFrom(-1); }, 0, false, true},
    };
    for (const earlyEnd& c : cases) {
        SCOPED_TRACE(c.name);
        log.texts.clear();
        rendering.paramsCorrected = false;
        auto effect = c.make();
        windowFields w = windowOf(*effect);
        fieldValues before = valuesOf(w);
        sampleBuffer original(c.samples);
        // The samples climb from -50 to 50 and start over after 101 of them, so that moved, scaled
        // or reversed sound would differ from the original.
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = float(i % 101) - 50.0f;
        sampleBuffer sound = original;

        EXPECT_EQ(effect->run(sound, rendering), c.result);

        EXPECT_EQ(sound, original);
        EXPECT_EQ(valuesOf(w), before);
        EXPECT_FALSE(rendering.paramsCorrected);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(log.texts, c.reportsProgress ? std::vector<std::string>{progressText(effect->displayName())}
                                               : std::vector<std::string>{});
    }
}

} // namespace

/*
 * Renders small projects through runTrackChain, renderProject and renderAndPlay and compares the
 * samples, files, messages and return values with what is expected. The fixture owns a render
 * context of its own; its host and its messages write into one list of events, so a test can read
 * a run as a single ordered timeline. Closing the progress window is imitated by the host when a
 * chosen progress text arrives. Table-driven tests share that context between their cases, so they
 * clear whatever events, messages and counts they are about to check. Sample counts follow from
 * the fixture's rate of 22050 Hz unless a test sets another.
 */
#include "engine/rendering.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "testSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// These texts are compared whole with what the user is shown, so a change of wording in the
// program has to be repeated here.
const std::string firstEffectText = "Первым эффектом должен быть генератор, звукозапись, wav файл или шум!";
const std::string cancelledText = "Расчет звука отменен.";
const std::string writeFailedText = "Ошибка при создании звукового файла";
const std::string correctedText = "Значения некоторых параметров были автоматически откорректированы.";

// The free memory is passed as the text shows it, with a decimal comma. The cases below expect
// whole units of 1024 bytes shown as thousandths: 60000 / 1024 gives 58 and so "0,058", 200000 /
// 1024 gives 195 and so "0,195".
std::string outOfMemoryText(const char* free) {
    return std::string("Недостаточно памяти!\nОсвободите память, уменьшите длину или качество звука.\n"
                       "(Свободно ") +
           free + " Мб)";
}

// The probe takes no arguments, so the amount it reports is passed through this variable. A test
// sets it before it renders with fixedFreeMemory.
uint64_t freeBytes = 0;
uint64_t fixedFreeMemory() {
    return freeBytes;
}

// Plays the screen's part and writes down, in order, what rendering asked of it. A tap that
// closes the progress window is imitated on the chosen progress text.
class screenHost : public headlessRenderHost {
public:
    void openProgress() override {
        events.push_back("open");
        headlessRenderHost::openProgress();
    }
    // The text is recorded before the tap, so the timeline reads "text", "tap". The tap clears
    // progressIsOpen directly instead of calling closeProgress, which would record a "close" as if
    // rendering had closed the window itself.
    void setProgressText(const std::string& text) override {
        headlessRenderHost::setProgressText(text);
        events.push_back("text");
        if (++textsShown == closeOnText) {
            events.push_back("tap");
            progressIsOpen = false;
        }
    }
    // Records "close" only while the window is open. After a tap, or when the window is closed
    // twice, the call leaves no event.
    void closeProgress() override {
        if (progressIsOpen)
            events.push_back("close");
        headlessRenderHost::closeProgress();
    }
    void commitOpenEdit() override { events.push_back("commit"); }
    // The two event texts share the beginning "play", which played() relies on.
    void play(const std::string& wavPath, bool loop) override {
        events.push_back(loop ? "play looping" : "play");
        headlessRenderHost::play(wavPath, loop);
    }
    void stopSound() override {
        events.push_back("stop");
        headlessRenderHost::stopSound();
    }

    std::vector<std::string> events;
    // The number of the progress text, counted from 1, at which the window closes. 0 means no tap,
    // since the count is at least 1 when the two are compared.
    int closeOnText = 0;
    // Counts on from one rendering to the next unless a test sets it back, so a given closeOnText
    // taps once: with 1, a second rendering starts its count at 2 and runs through.
    int textsShown = 0;
};

// Puts every message into the screen's list, so the order of messages and window steps shows.
class timelineMessages : public recordingMessages {
public:
    messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                       messageButtons buttons, bool foreground) override {
        // Recorded before the base class answers, so the message stands in the timeline at the
        // moment it is asked for.
        events->push_back("message " + text);
        return recordingMessages::show(text, caption, icon, buttons, foreground);
    }
    // Null until the fixture's SetUp points it at the host's list. It must be set before the first
    // message, because show uses it without a check.
    std::vector<std::string>* events = nullptr;
};

// A link with a fixed sound and result, for checks that need exact samples or must see which
// links ran. As a source it adds its sound from the start, growing the buffer with zeros.
class scriptedEffect : public soundEffect {
public:
    // The identity is borrowed from a real type, so the chain takes the link for a source
    // (typeGenerate) or for a transform (typeAmplify). The length is 0; the sound alone decides
    // how many samples are added.
    explicit scriptedEffect(bool source, sampleBuffer sound = {}, bool result = true)
        : soundEffect(effectIdentityOf(source ? typeGenerate : typeAmplify), 0), sound(std::move(sound)),
          result(result) {}

    // Saving and loading report success without touching the file, so this link is of use only in
    // projects that stay in memory.
    bool save(std::FILE*) const override { return true; }
    bool load(std::FILE*) override { return true; }

    sampleBuffer sound;
    bool result;
    // Raised at the start of process, so a link that goes on to fail is counted too.
    int runs = 0;

private:
    // Grows the buffer but does not shrink it: {1, 2} on an empty buffer gives {1, 2}, and on {5,
    // 5, 5} it gives {6, 7, 5}. The sound is added even when the result to return is false.
    bool process(sampleBuffer& buffer, renderContext&) override {
        ++runs;
        if (buffer.size() < sound.size())
            buffer.resize(sound.size(), 0.0f);
        for (size_t i = 0; i < sound.size(); ++i)
            buffer[i] = sound[i] + buffer[i];
        return result;
    }
};

// The sound ends at startMs + lengthMs: tone(1000, 700, 40, 500) reaches to 1500 ms, which is
// 33075 samples at 22050 Hz, and the first 500 ms are zeros when nothing was there before.
std::unique_ptr<effectGenerate> tone(int32_t lengthMs, int32_t frequencyHz = 1000, int32_t strength = 100,
                                     int32_t startMs = 0) {
    auto generator = std::make_unique<effectGenerate>(lengthMs);
    generator->frequencyHz = frequencyHz;
    generator->strength = strength;
    generator->startMs = startMs;
    return generator;
}

// Takes and returns ownership, so it can wrap an effect right where it is added to a track.
std::unique_ptr<soundEffect> disabled(std::unique_ptr<soundEffect> effect) {
    effect->enabled = false;
    return effect;
}

// A count of 0 or less makes the repeat endless. The loop test also passes 1, to show that a
// repeat with a real count does not loop.
std::unique_ptr<effectRepeat> endlessRepeat(int32_t count = 0) {
    auto repeat = std::make_unique<effectRepeat>(50);
    repeat->count = count;
    return repeat;
}

// What writing stores for a float sample: truncated toward zero, held within 16 bits.
int16_t stored(float value) {
    // 7.9 becomes 7, -3.5 becomes -3 and 40000 becomes 32767. The value is held within range
    // before the cast, because converting a double that does not fit into int16_t is undefined.
    return static_cast<int16_t>(std::clamp(std::trunc(double(value)), -32768.0, 32767.0));
}

// Renders through a context of its own, whose host and messages keep one timeline.
class renderingTest : public engineTest {
protected:
    renderingTest() : context(screen, said) {}

    // The base class goes first, as the rate and the paths are copied from the render context it
    // prepares. The project is named before wav is worked out, because the path depends on the
    // name; a test that renames the project has to work it out again.
    void SetUp() override {
        engineTest::SetUp();
        said.events = &screen.events;
        context.sampleRate = render.sampleRate;
        context.wavPath = render.wavPath;
        context.noiseFile = render.noiseFile;
        project.name = "звук";
        wav = projectWavPath(project, projects);
    }

    // Takes the project as an argument because the table cases build projects of their own beside
    // the fixture's.
    soundTrack& addTrack(soundProject& to) {
        to.tracks.push_back(newTrack());
        return *to.tracks.back();
    }

    // The track's chain on a fresh buffer, the way rendering runs it.
    sampleBuffer chainOf(soundTrack& track) {
        screen.openProgress();
        sampleBuffer buffer;
        EXPECT_TRUE(runTrackChain(track, buffer, context));
        screen.closeProgress();
        screen.events.clear();
        return buffer;
    }

    std::vector<int16_t> wavSamples() const { return wavSamplesOf(wav); }

    // Looks for events that begin with "play", so it finds both "play" and "play looping".
    bool played() const {
        return std::any_of(screen.events.begin(), screen.events.end(),
                           [](const std::string& e) { return e.rfind("play", 0) == 0; });
    }

    // The host and the messages are declared before the context that is built from them, so they
    // are constructed first and destroyed after it.
    screenHost screen;
    timelineMessages said;
    renderContext context;
    soundProject project;
    std::string wav;
};

TEST_F(renderingTest, newProjectRendersItsWavFileAndPlaysIt) {
    newProject(project, projects);
    // newProject gives the project another name, so the path worked out in SetUp no longer fits.
    wav = projectWavPath(project, projects);
    ASSERT_TRUE(renderAndPlay(project, context));

    // The new project's sound lasts three seconds: 66150 samples of two bytes are 132300 bytes,
    // after a header of 44.
    EXPECT_EQ(std::filesystem::file_size(path("Новый звук.wav")), 44u + 132300u);
    EXPECT_FALSE(project.wavStale);
    EXPECT_FALSE(project.modified);
    EXPECT_EQ(screen.playedPath, path("Новый звук.wav"));
    EXPECT_FALSE(screen.playedLooping);
    EXPECT_FALSE(context.loopPlayback);
    // -1 stands for no track being rendered; the index must not keep the last track's number once
    // the rendering is over.
    EXPECT_EQ(context.renderTrackIndex, -1);
    // An edit still open is committed before anything is rendered, so its value is in the sound,
    // and the window is closed before the sound starts.
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play"}));

    // The full-scale tone is brought down to the loudest level a mix may have.
    std::vector<int16_t> samples = wavSamples();
    ASSERT_EQ(samples.size(), 66150u);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32500);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32500);
}

// One chain and what runTrackChain makes of it. The texts list the messages expected, in order; an
// empty list means that none may appear.
struct chainCase {
    const char* name;
    std::function<void(soundTrack&)> build;
    bool succeeds;
    size_t samples; // checked when the chain succeeds
    std::vector<std::string> texts;
};

// What counts is the first enabled link: a disabled generator does not serve as a source, and a
// disabled amplifier in front does no harm. A chain with no enabled link succeeds with an empty
// buffer.
TEST_F(renderingTest, chainNeedsASourceBeforeTheFirstEnabledTransform) {
    const std::vector<chainCase> cases = {
        {"amplifier alone",
         [](soundTrack& t) { t.effects.push_back(createEffect(typeAmplify, 0)); },
         false,
         0,
         {firstEffectText}},
        {"disabled generator before an amplifier",
         [](soundTrack& t) {
             t.effects.push_back(disabled(tone(1000)));
             t.effects.push_back(createEffect(typeAmplify, 0));
         },
         false,
         0,
         {firstEffectText}},
        {"disabled amplifier before a generator",
         [](soundTrack& t) {
             t.effects.push_back(disabled(createEffect(typeAmplify, 0)));
             t.effects.push_back(tone(1000));
         },
         true,
         22050,
         {}},
        {"source after a transform",
         [](soundTrack& t) {
             t.effects.push_back(tone(1000));
             t.effects.push_back(createEffect(typeAmplify, 0));
             // The later generator ends at 500 ms and cuts the sound there, so 11025 samples are
             // left of the 22050 that the first one made.
             t.effects.push_back(tone(500, 200, 30));
         },
         true,
         11025,
         {}},
        {"only disabled effects",
         [](soundTrack& t) {
             t.effects.push_back(disabled(tone(1000)));
             t.effects.push_back(disabled(createEffect(typeAmplify, 0)));
         },
         true,
         0,
         {}},
        {"no effects", [](soundTrack&) {}, true, 0, {}},
        // The equalizer refuses a sound shorter than one block without a message of its own.
        {"failing transform",
         [](soundTrack& t) {
             // 10 ms are about 220 samples, fewer than the equalizer needs.
             t.effects.push_back(tone(10));
             t.effects.push_back(createEffect(typeEqualizer, 0));
         },
         false,
         0,
         {}},
    };
    for (const chainCase& c : cases) {
        SCOPED_TRACE(c.name);
        said.shown.clear();
        soundTrack track(numbers);
        c.build(track);
        screen.openProgress();
        sampleBuffer buffer;
        EXPECT_EQ(runTrackChain(track, buffer, context), c.succeeds);
        // The size is checked only on success; what a failed chain leaves in the buffer is not
        // part of the contract.
        if (c.succeeds) {
            EXPECT_EQ(buffer.size(), c.samples);
        }
        EXPECT_EQ(said.texts(), c.texts);
        for (const shownMessage& m : said.shown) {
            EXPECT_EQ(m.icon, messageIcon::error);
            EXPECT_EQ(m.caption, "Velmo Sound Tool");
        }
    }
}

TEST_F(renderingTest, chainSkipsDisabledLinksAndStopsAtAFailingOne) {
    soundTrack track(numbers);
    auto source = std::make_unique<scriptedEffect>(true, sampleBuffer{1.0f, 2.0f});
    auto skipped = std::make_unique<scriptedEffect>(false);
    skipped->enabled = false;
    auto failing = std::make_unique<scriptedEffect>(false, sampleBuffer{}, false);
    auto after = std::make_unique<scriptedEffect>(false);
    // The plain pointers are gathered before the moves, which leave the owners above empty. The
    // links live on in the track until the test ends, so the run counts can be read after the
    // chain has finished.
    scriptedEffect* runs[] = {source.get(), skipped.get(), failing.get(), after.get()};
    track.effects.push_back(std::move(source));
    track.effects.push_back(std::move(skipped));
    track.effects.push_back(std::move(failing));
    track.effects.push_back(std::move(after));

    screen.openProgress();
    sampleBuffer buffer;
    EXPECT_FALSE(runTrackChain(track, buffer, context));
    EXPECT_EQ(runs[0]->runs, 1);
    EXPECT_EQ(runs[1]->runs, 0);
    EXPECT_EQ(runs[2]->runs, 1);
    EXPECT_EQ(runs[3]->runs, 0);
    // The chain adds no message when a link fails; explaining the failure is left to the link.
    EXPECT_TRUE(said.shown.empty());
}

TEST_F(renderingTest, chainStopsWhenTheProgressWindowCloses) {
    soundTrack track(numbers);
    track.effects.push_back(tone(100));
    auto after = std::make_unique<scriptedEffect>(false);
    scriptedEffect* afterRuns = after.get();
    track.effects.push_back(std::move(after));

    screen.openProgress();
    // The tap comes with the first progress text, while the tone is being made.
    screen.closeOnText = 1;
    context.renderTrackIndex = 0;
    sampleBuffer buffer;
    // A closed window is not a failure: the chain returns true, and the link that did not run is
    // the sign that it stopped early.
    EXPECT_TRUE(runTrackChain(track, buffer, context));
    EXPECT_EQ(afterRuns->runs, 0);
    // What was made before the tap stays in the buffer.
    EXPECT_EQ(buffer.size(), 2205u);
}

TEST_F(renderingTest, sourceAddsItsSoundToWhatIsAlreadyThere) {
    // A tone, reversed, then a second tone from 500 ms: the second overlaps the first and
    // carries the sound on to its own end.
    soundTrack first(numbers);
    first.effects.push_back(tone(1000, 300, 50));
    first.effects.push_back(std::make_unique<effectReverse>(1000));
    soundTrack second(numbers);
    second.effects.push_back(tone(1000, 700, 40, 500));
    soundTrack both(numbers);
    both.effects.push_back(tone(1000, 300, 50));
    both.effects.push_back(std::make_unique<effectReverse>(1000));
    both.effects.push_back(tone(1000, 700, 40, 500));

    // Each sound is made alone for comparison and then both in one chain. A mixed sample is a
    // single float addition of the same two values, so the test can ask for exact equality instead
    // of a tolerance.
    sampleBuffer a = chainOf(first), b = chainOf(second), mixed = chainOf(both);
    ASSERT_EQ(a.size(), 22050u);
    ASSERT_EQ(b.size(), 33075u);
    ASSERT_EQ(mixed.size(), 33075u);
    for (size_t i = 0; i < mixed.size(); ++i) {
        float expected = i < a.size() ? b[i] + a[i] : b[i];
        ASSERT_EQ(mixed[i], expected) << "sample " << i;
    }
}

TEST_F(renderingTest, laterGeneratorCutsALongerSoundAtItsEnd) {
    soundTrack longTone(numbers), shortTone(numbers), both(numbers);
    longTone.effects.push_back(tone(3000, 250, 50));
    shortTone.effects.push_back(tone(1000, 900, 30));
    both.effects.push_back(tone(3000, 250, 50));
    both.effects.push_back(tone(1000, 900, 30));

    sampleBuffer a = chainOf(longTone), b = chainOf(shortTone), mixed = chainOf(both);
    // The second tone ends at 1000 ms, so 22050 samples remain of the 66150 that the first one
    // made; a generator sets the end of the sound as well as adding to it.
    ASSERT_EQ(mixed.size(), 22050u);
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], b[i] + a[i]) << "sample " << i;
}

TEST_F(renderingTest, tracksOfDifferentLengthsMixToTheLongest) {
    soundTrack shortAlone(numbers), longAlone(numbers);
    shortAlone.effects.push_back(tone(1000, 440, 40));
    longAlone.effects.push_back(tone(3000, 150, 40));
    sampleBuffer shortSound = chainOf(shortAlone), longSound = chainOf(longAlone);

    // The tracks get new tones with the same settings as the two rendered alone above, whose
    // samples serve as the expected mix.
    addTrack(project).effects.push_back(tone(1000, 440, 40));
    addTrack(project).effects.push_back(tone(3000, 150, 40));
    ASSERT_EQ(renderProject(project, wav, context), renderOutcome::written);

    // Both tones at 40 % stay below the loudest level, so nothing is scaled.
    std::vector<int16_t> samples = wavSamples();
    ASSERT_EQ(samples.size(), 66150u);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The short tone covers the first 22050 samples, 1000 ms; from there on the mix is the
        // long tone alone.
        float expected = i < 22050 ? longSound[i] + shortSound[i] : longSound[i];
        ASSERT_EQ(samples[i], stored(expected)) << "sample " << i;
    }
}

// A longer track takes the mix's place and the shorter one is added into it: memory for the
// longest track is all a rendering needs, whichever order the tracks come in.
TEST_F(renderingTest, tracksMixWithoutMemoryOfTheirOwn) {
    soundTrack shortAlone(numbers), longAlone(numbers);
    shortAlone.effects.push_back(tone(100, 440, 40));
    longAlone.effects.push_back(tone(1000, 150, 40));
    sampleBuffer shortSound = chainOf(shortAlone), longSound = chainOf(longAlone);

    // Exactly the long track's buffer: 22050 samples of 4 bytes, or 88200 bytes. A buffer for the
    // short track on top of it, another 2205 samples, would go over the limit.
    freeBytes = 22050 * sizeof(float);
    context.memory = fixedFreeMemory;
    // Both orders are needed: with the short track first the mix has to give way to the longer
    // one, with the long track first it only takes the short one in.
    for (bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst ? "short track first" : "long track first");
        soundProject two;
        two.name = "звук";
        addTrack(two).effects.push_back(shortFirst ? tone(100, 440, 40) : tone(1000, 150, 40));
        addTrack(two).effects.push_back(shortFirst ? tone(1000, 150, 40) : tone(100, 440, 40));
        ASSERT_EQ(renderProject(two, wav, context), renderOutcome::written);

        std::vector<int16_t> samples = wavSamples();
        ASSERT_EQ(samples.size(), 22050u);
        for (size_t i = 0; i < samples.size(); ++i) {
            float expected = i < shortSound.size() ? longSound[i] + shortSound[i] : longSound[i];
            ASSERT_EQ(samples[i], stored(expected)) << "sample " << i;
        }
    }
    EXPECT_TRUE(said.shown.empty());
}

// 120000 ms at 44100 Hz are 5292000 samples; in 32 bits the product wrapped to 997032 (22.6 s).
TEST_F(renderingTest, twoMinutesAt44100HzRenderTheirWholeLength) {
    context.sampleRate = 44100;
    addTrack(project).effects.push_back(tone(120000));
    ASSERT_EQ(renderProject(project, wav, context), renderOutcome::written);

    std::vector<unsigned char> bytes = readFile(wav);
    // Two bytes a sample and the header come to 10584044 bytes. The wrap named above arises before
    // the division by 1000: 5292000000 modulo 2 to the 32nd is 997032704.
    ASSERT_EQ(bytes.size(), 44u + 2 * 5292000u);
    // The size of the sound data is the last field of the 44-byte header, lowest byte first. Each
    // byte is widened to 32 unsigned bits before the shift, so a high top byte cannot overflow a
    // signed int.
    uint32_t dataBytes = uint32_t(bytes[40]) | uint32_t(bytes[41]) << 8 | uint32_t(bytes[42]) << 16 |
                         uint32_t(bytes[43]) << 24;
    EXPECT_EQ(dataBytes, 2 * 5292000u);
    // The tone goes on to the end: its last second is not silence.
    std::vector<int16_t> samples = wavSamples();
    EXPECT_TRUE(std::any_of(samples.end() - 44100, samples.end(), [](int16_t s) { return s != 0; }));
}

// Each buffer in tracks becomes the sound of one track, and written holds the samples expected in
// the file.
struct peakCase {
    const char* name;
    std::vector<sampleBuffer> tracks;
    std::vector<int16_t> written;
};

// One factor, 32500 / peak, applies to the whole mix, and only when the peak is above 32500. A
// peak of 40000 gives 0.8125, so 1000 becomes 812.5 and is stored as 812. Two tracks of 20000 stay
// below the limit alone but add up to 40000, and their second samples, 10000 - 5000, come out as
// 4062.
TEST_F(renderingTest, loudMixesAreScaledToAPeakOf32500) {
    const std::vector<peakCase> cases = {
        {"peak of exactly 32500 is kept", {{32500.0f, -100.0f, 7.9f}}, {32500, -100, 7}},
        {"negative peak sets the scale", {{1000.0f, -40000.0f, 20000.0f}}, {812, -32500, 16250}},
        {"peak of the sum, not of a track", {{20000.0f, 10000.0f}, {20000.0f, -5000.0f}}, {32500, 4062}},
        {"slightly too loud", {{32500.5f, 1000.0f}}, {32500, 999}},
        {"quiet mix", {{-3.5f, 12000.0f}}, {-3, 12000}},
    };
    for (const peakCase& c : cases) {
        SCOPED_TRACE(c.name);
        soundProject loud;
        loud.name = "звук";
        for (const sampleBuffer& sound : c.tracks)
            addTrack(loud).effects.push_back(std::make_unique<scriptedEffect>(true, sound));
        ASSERT_EQ(renderProject(loud, wav, context), renderOutcome::written);
        EXPECT_EQ(wavSamples(), c.written);
    }
}

// One track has only a disabled effect and the other has none. That is no error: the file consists
// of its header and is played like any other.
TEST_F(renderingTest, soundlessProjectWritesAnEmptyFile) {
    addTrack(project).effects.push_back(disabled(tone(1000)));
    addTrack(project);
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(std::filesystem::file_size(wav), 44u);
    EXPECT_FALSE(project.wavStale);
    EXPECT_EQ(screen.playedPath, wav);
}

// The texts are the messages expected, in order. An empty list stands for a failure that is
// reported only by the return value.
struct failureCase {
    const char* name;
    std::function<void(soundProject&)> build;
    uint64_t freeMemory; // 0 leaves the real probe
    std::vector<std::string> texts;
};

TEST_F(renderingTest, failedRenderingClosesTheProgressAndPlaysNothing) {
    const std::vector<failureCase> cases = {
        {"transform first on the first track",
         [this](soundProject& p) { addTrack(p).effects.push_back(createEffect(typeAmplify, 0)); },
         0,
         {firstEffectText}},
        {"transform first on the second track",
         [this](soundProject& p) {
             addTrack(p).effects.push_back(tone(100));
             addTrack(p).effects.push_back(createEffect(typeReverse, 0));
         },
         0,
         {firstEffectText}},
        // The reversal needs the whole sound, so the tone before it is made in a buffer.
        {"effect out of memory",
         [this](soundProject& p) {
             // 3000 ms are 66150 samples or 264600 bytes, far more than the 60000 reported as
             // free.
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(3000));
             t.effects.push_back(createEffect(typeReverse, 0));
         },
         60000,
         {outOfMemoryText("0,058")}},
        // The second tone adds 11025 samples, which would fit, but moves the first 11025 into a
        // block of 22050 while they still live: both do not.
        {"growth out of memory",
         [this](soundProject& p) {
             addTrack(p).effects.push_back(tone(100));
             soundTrack& t = addTrack(p);
             // 11025 samples take 44100 bytes, which fit into 60000. The block of 22050 samples
             // needed next takes 88200.
             t.effects.push_back(tone(500));
             t.effects.push_back(tone(500, 1000, 100, 500));
             t.effects.push_back(createEffect(typeReverse, 0));
         },
         60000,
         {outOfMemoryText("0,058")}},
        // At half speed the output outgrows a block of 22050 samples and moves into one of
        // 44100: 264600 bytes with the old block, more than there is.
        {"acceleration out of memory",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(1000));
             auto slower = std::make_unique<effectAcceleraton>(1000);
             slower->strength = 1000;
             // The same value at every point of the curve keeps the speed constant over the whole
             // effect.
             slower->curve.fill(-32767);
             t.effects.push_back(std::move(slower));
         },
         200000,
         {outOfMemoryText("0,195")}},
        // 2147483647 ms at 22050 Hz: far more samples than a WAV file's sizes can count, so the
        // memory is not what is short, made a stretch at a time or whole.
        {"streamed sound longer than a WAV file",
         [this](soundProject& p) { addTrack(p).effects.push_back(tone(INT32_MAX)); },
         0,
         {tooLongText}},
        {"sound in memory longer than a WAV file",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(INT32_MAX));
             t.effects.push_back(createEffect(typeReverse, 0));
         },
         0,
         {tooLongText}},
        {"streamed source fails",
         [this](soundProject& p) { addTrack(p).effects.push_back(createEffect(typeWavFile, 0)); },
         0,
         {"WAV файл не выбран!"}},
        {"effect fails silently",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(10));
             t.effects.push_back(createEffect(typeEqualizer, 0));
         },
         0,
         {}},
    };
    for (const failureCase& c : cases) {
        SCOPED_TRACE(c.name);
        said.shown.clear();
        screen.events.clear();
        // Removed so that a file found afterwards can only come from this case.
        std::filesystem::remove(wav);
        freeBytes = c.freeMemory;
        // The probe is set for each case, so a limit from the case before does not stay in force.
        context.memory = c.freeMemory ? fixedFreeMemory : systemFreeMemory;
        soundProject failing;
        failing.name = "звук";
        c.build(failing);

        EXPECT_FALSE(renderAndPlay(failing, context));
        EXPECT_EQ(said.texts(), c.texts);
        for (const shownMessage& m : said.shown)
            EXPECT_EQ(m.icon, messageIcon::error);
        EXPECT_FALSE(screen.progressIsOpen);
        // The window must have been closed by the rendering itself; "close" is recorded only if it
        // was still open at the time.
        EXPECT_NE(std::find(screen.events.begin(), screen.events.end(), "close"), screen.events.end());
        EXPECT_EQ(context.renderTrackIndex, -1);
        EXPECT_FALSE(played());
        EXPECT_FALSE(std::filesystem::exists(wav));
        // The project stays stale after a failure, so the next PLAY renders again instead of
        // looking for a file that was not written.
        EXPECT_TRUE(failing.wavStale);
    }
}

// closeOnText is the number of the progress text that brings the tap, which decides how far the
// rendering gets.
struct cancelCase {
    const char* name;
    std::function<void(soundProject&)> build;
    int closeOnText;
};

TEST_F(renderingTest, closingTheProgressWindowCancelsWithoutWriting) {
    const std::vector<cancelCase> cases = {
        {"during the only effect", [this](soundProject& p) { addTrack(p).effects.push_back(tone(1000)); }, 1},
        {"on the second track",
         [this](soundProject& p) {
             addTrack(p).effects.push_back(tone(200));
             // The first track brings one progress text, so the tap at the second text falls into
             // this track.
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(200));
             t.effects.push_back(createEffect(typeReverse, 100));
         },
         2},
        // A cancelled rendering ends before corrections are reported.
        {"with a corrected parameter",
         [this](soundProject& p) { addTrack(p).effects.push_back(tone(1000, 1000, 100, -20)); }, 1},
    };
    for (const cancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        said.shown.clear();
        screen.events.clear();
        // Set back for each case, as the host goes on counting and would otherwise miss the chosen
        // text.
        screen.textsShown = 0;
        screen.closeOnText = c.closeOnText;
        soundProject cancelled;
        cancelled.name = "звук";
        c.build(cancelled);

        // A cancel is reported by its own message and returns true, so the caller does not treat
        // it as a failure.
        EXPECT_TRUE(renderAndPlay(cancelled, context));
        ASSERT_EQ(said.texts(), std::vector<std::string>{cancelledText});
        EXPECT_EQ(said.shown[0].icon, messageIcon::warning);
        EXPECT_EQ(said.shown[0].caption, "Velmo Sound Tool");
        // The count stands still at the tap: no further progress text may follow once the window
        // is closed.
        EXPECT_EQ(screen.textsShown, c.closeOnText);
        EXPECT_FALSE(std::filesystem::exists(wav));
        EXPECT_TRUE(cancelled.wavStale);
        // Holds for the negative start too: a cancelled rendering does not mark the project as
        // changed.
        EXPECT_FALSE(cancelled.modified);
        EXPECT_FALSE(played());
        EXPECT_EQ(context.renderTrackIndex, -1);
    }
}

TEST_F(renderingTest, playAfterACancelRendersAgain) {
    addTrack(project).effects.push_back(tone(1000));
    // The tap comes in the first rendering only. The second one raises the count to 2, which no
    // longer equals 1, so it runs to the end without resetting anything.
    screen.closeOnText = 1;
    ASSERT_TRUE(renderAndPlay(project, context));
    ASSERT_TRUE(project.wavStale);

    screen.events.clear();
    said.shown.clear();
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_TRUE(said.shown.empty());
    // A full rendering, because the cancelled one left the project stale.
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play"}));
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 44100u);
    EXPECT_FALSE(project.wavStale);
}

TEST_F(renderingTest, secondPlayWithoutChangesOnlyPlays) {
    addTrack(project).effects.push_back(tone(500));
    ASSERT_TRUE(renderAndPlay(project, context));
    ASSERT_FALSE(project.wavStale);
    const std::vector<unsigned char> written = readFile(wav);
    // Rendering again would give the same bytes, so comparing the contents could not show a
    // rewrite; the stamp can.
    const std::optional<fileStamp> stamp = stampOf(wav);
    // Two missing stamps would compare equal below, so the first must exist.
    ASSERT_TRUE(stamp);

    screen.events.clear();
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "play"}));
    EXPECT_EQ(screen.playedPath, wav);
    EXPECT_EQ(stampOf(wav), stamp) << "the same file, not one written anew";
    EXPECT_EQ(readFile(wav), written);
}

// Whatever makes the file at the WAV path other than the one written for the project as it
// stands, without the editor having said so (no markChanged): PLAY renders before it plays.
struct untrustedCase {
    const char* what;
    std::function<void(renderContext&, soundProject&, const std::string& wav)> spoil;
};

TEST_F(renderingTest, playRendersWhenTheFileIsNotTheOneItWroteForTheProjectAsItStands) {
    const std::vector<untrustedCase> cases = {
        {"another program wrote over it",
         [](renderContext&, soundProject&, const std::string& wav) {
             ASSERT_TRUE(wavFile::write(wav, std::vector<float>(100, 1000.0f).data(), 22050, 100));
         }},
        {"it was touched",
         [](renderContext&, soundProject&, const std::string& wav) {
             // A whole hour back is a clear difference even on file systems that keep coarse
             // times. The contents stay the same, so the time alone has to cause the new
             // rendering.
             std::filesystem::last_write_time(wav,
                                              std::filesystem::last_write_time(wav) - std::chrono::hours(1));
         }},
        {"it was removed",
         [](renderContext&, soundProject&, const std::string& wav) { std::remove(wav.c_str()); }},
        {"a value changed", [](renderContext&, soundProject& p,
                               const std::string&) { p.tracks[0]->effects[0]->lengthMs = 1000; }},
        {"the sample rate changed",
         [](renderContext& c, soundProject&, const std::string&) { c.sampleRate = 11025; }},
        {"another context wrote it",
         [](renderContext& c, soundProject&, const std::string&) { c.lastWritten.reset(); }},
    };
    for (const auto& c : cases) {
        soundProject tested;
        tested.name = "звук";
        addTrack(tested).effects.push_back(tone(500));
        // Set for each case, because one of them leaves the rate at 11025.
        context.sampleRate = 22050;
        ASSERT_TRUE(renderAndPlay(tested, context)) << c.what;
        c.spoil(context, tested, wav);
        // The project itself still claims to be up to date, so the rendering that follows cannot
        // come from this flag; it has to come from checking the file and the settings.
        ASSERT_FALSE(tested.wavStale) << c.what;

        screen.events.clear();
        ASSERT_TRUE(renderAndPlay(tested, context)) << c.what;
        EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play"}))
            << c.what;
        // Works with the rate and the length as spoil left them: 22050 * 500 / 1000 is 11025, the
        // longer tone gives 22050, and at 11025 Hz the division cuts 5512.5 to 5512.
        const uint32_t samples = context.sampleRate * tested.tracks[0]->effects[0]->lengthMs / 1000;
        EXPECT_EQ(std::filesystem::file_size(wav), 44u + 2 * samples) << c.what;
        EXPECT_FALSE(tested.wavStale) << c.what;
        // Rendered now, it is trusted again.
        screen.events.clear();
        ASSERT_TRUE(renderAndPlay(tested, context)) << c.what;
        EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "play"})) << c.what;
    }
}

// A project loaded from its file was rendered by no one in this run, whatever lies beside it: an
// older sound of it, or the sound of another project of that name.
TEST_F(renderingTest, aLoadedProjectRendersBeforeItPlaysWhateverWavFileIsThere) {
    soundProject saved;
    saved.name = "звук";
    addTrack(saved).effects.push_back(tone(500));
    const std::string file = path("звук.vlm");
    ASSERT_TRUE(saveProject(saved, file));
    // The sound of another state, complete as a rendering writes it.
    ASSERT_TRUE(wavFile::write(wav, std::vector<float>(100, 1000.0f).data(), 22050, 100));

    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, file, projects));
    // The context has rendered nothing yet in this test, so it has no record that could vouch for
    // the file lying there.
    ASSERT_TRUE(renderAndPlay(loaded, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play"}));
    // The size tells the two sounds apart: the file put there had 100 samples, while the loaded
    // tone of 500 ms has 11025.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 2 * 11025u);
}

TEST_F(renderingTest, changedProjectRendersAgainOnPlay) {
    addTrack(project).effects.push_back(tone(500));
    ASSERT_TRUE(renderAndPlay(project, context));
    project.tracks[0]->effects[0]->lengthMs = 1000;
    // This is how the editor reports a change, in contrast to the cases above, where a value
    // changes without a word.
    markChanged(project, projects);

    screen.events.clear();
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play"}));
    // 1000 ms are 22050 samples or 44100 bytes, so the new length has reached the file.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 44100u);
}

// The first PLAY renders and starts the loop, the second stops it and the third starts it again
// from the file already there. loopPlayback carries the state from one press to the next.
TEST_F(renderingTest, finalEndlessRepeatTogglesLoopingOnEachPlay) {
    soundTrack& track = addTrack(project);
    track.effects.push_back(tone(300));
    track.effects.push_back(endlessRepeat());
    // The editor asks for the track's length before PLAY: it counts one copy and the repeat stays
    // endless.
    EXPECT_EQ(track.outputLength(), 300u);

    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close", "play looping"}));
    EXPECT_TRUE(context.loopPlayback);
    // 300 ms are 6615 samples, so the file holds a single copy; the repetition is left to the
    // player.
    EXPECT_TRUE(screen.playing);
    // A count of 0 leaves the sound alone.
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 2u * 6615u);

    screen.events.clear();
    ASSERT_TRUE(renderAndPlay(project, context));
    // The press that stops the loop neither renders nor plays, but an open edit is still
    // committed.
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "stop"}));
    EXPECT_FALSE(context.loopPlayback);
    EXPECT_FALSE(screen.playing);

    screen.events.clear();
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "play looping"}));
    EXPECT_TRUE(context.loopPlayback);
    EXPECT_TRUE(said.shown.empty());
}

// loops says whether PLAY is expected to start the sound in a loop.
struct loopCase {
    const char* name;
    std::function<void(soundProject&)> build;
    bool loops;
};

// The choice rests on the last effect of the last track that has any. An empty track behind it is
// passed over, while a disabled repeat in that place still makes the sound loop.
TEST_F(renderingTest, onlyTheVeryLastEffectDecidesLooping) {
    const std::vector<loopCase> cases = {
        {"repeat of count 0 last",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat());
         },
         true},
        {"negative count",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat(-3));
         },
         true},
        {"repeat of count 1",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat(1));
         },
         false},
        {"generator after the repeat",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat());
             t.effects.push_back(tone(100));
         },
         false},
        {"later track without a repeat",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat());
             addTrack(p).effects.push_back(tone(100));
         },
         false},
        {"disabled repeat last",
         [this](soundProject& p) {
             addTrack(p).effects.push_back(tone(100));
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(disabled(endlessRepeat()));
         },
         true},
        {"empty track after the repeat",
         [this](soundProject& p) {
             soundTrack& t = addTrack(p);
             t.effects.push_back(tone(100));
             t.effects.push_back(endlessRepeat());
             addTrack(p);
         },
         true},
    };
    for (const loopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of what is expected, so the flag has to be set by this very
        // run. For the looping cases it also matters that it is false: were it true, PLAY would
        // stop the sound instead of starting it.
        context.loopPlayback = !c.loops;
        soundProject looped;
        looped.name = "звук";
        c.build(looped);
        ASSERT_TRUE(renderAndPlay(looped, context));
        EXPECT_EQ(context.loopPlayback, c.loops);
        EXPECT_EQ(screen.playedLooping, c.loops);
        // The events of earlier cases are not cleared here, so only the last one is compared.
        EXPECT_EQ(screen.events.back(), c.loops ? "play looping" : "play");
    }
}

// spoil puts one bad value into a good generator, and check looks at what rendering made of it.
struct correctionCase {
    const char* name;
    std::function<void(effectGenerate&)> spoil;
    std::function<void(const effectGenerate&)> check;
};

TEST_F(renderingTest, correctedParametersAreReportedAfterWritingAndMarkTheProject) {
    const std::vector<correctionCase> cases = {
        {"negative start", [](effectGenerate& g) { g.startMs = -100; },
         [](const effectGenerate& g) { EXPECT_EQ(g.startMs, 0); }},
        {"negative length", [](effectGenerate& g) { g.lengthMs = -5; },
         [](const effectGenerate& g) { EXPECT_EQ(g.lengthMs, 0); }},
        {"frequency above half the rate", [](effectGenerate& g) { g.frequencyHz = 20000; },
         [](const effectGenerate& g) { EXPECT_EQ(g.frequencyHz, 11025); }},
    };
    for (const correctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        said.shown.clear();
        screen.events.clear();
        soundProject corrected;
        corrected.name = "звук";
        auto generator = tone(200);
        // Taken before the generator is moved into the track. The object itself stays where it is,
        // so check can read it after the rendering.
        effectGenerate& g = *generator;
        c.spoil(g);
        addTrack(corrected).effects.push_back(std::move(generator));

        ASSERT_EQ(renderProject(corrected, wav, context), renderOutcome::written);
        EXPECT_TRUE(std::filesystem::exists(wav));
        // There is no "commit" here, because renderProject is called directly; committing the edit
        // belongs to renderAndPlay. The message comes after "close", so it does not appear over
        // the progress window.
        EXPECT_EQ(screen.events,
                  (std::vector<std::string>{"open", "text", "close", "message " + correctedText}));
        ASSERT_EQ(said.shown.size(), 1u);
        EXPECT_EQ(said.shown[0].icon, messageIcon::warning);
        // The corrected values differ from those the user saved, so the project counts as changed.
        EXPECT_TRUE(corrected.modified);
        c.check(g);
    }
}

TEST_F(renderingTest, correctionIsReportedBeforeTheSoundPlays) {
    addTrack(project).effects.push_back(tone(200, 1000, 100, -100));
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_EQ(screen.events, (std::vector<std::string>{"commit", "open", "text", "close",
                                                       "message " + correctedText, "play"}));
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(screen.playedPath, wav);
}

TEST_F(renderingTest, correctionsOfAnEarlierRenderingAreForgotten) {
    // Stands for a flag left by an earlier rendering. It has to be cleared before this one, or a
    // sound tone would be reported as corrected and its project marked as changed.
    context.paramsCorrected = true;
    addTrack(project).effects.push_back(tone(200));
    ASSERT_TRUE(renderAndPlay(project, context));
    EXPECT_TRUE(said.shown.empty());
    EXPECT_FALSE(project.modified);
}

// The file cannot be written: into a folder that is not there, over a folder, over a file the
// user protected (refused even to root). The error is said once, nothing plays, and with it
// nothing else is said, not even the correction of a value.
struct unwritableCase {
    const char* what;
    std::function<std::string(const std::filesystem::path& scratch)> place; // makes the WAV folder
    bool corrected;
};

TEST_F(renderingTest, aWavFileThatCannotBeWrittenIsReportedAndNothingPlays) {
    namespace fs = std::filesystem;
    const std::vector<unwritableCase> cases = {
        {"missing folder", [](const fs::path& scratch) { return (scratch / "missing").string() + "/"; },
         false},
        {"a folder in its place",
         [](const fs::path& scratch) {
             fs::create_directories(scratch / "taken" / "звук.wav");
             return (scratch / "taken").string() + "/";
         },
         false},
        {"a protected file in its place",
         [](const fs::path& scratch) {
             fs::create_directories(scratch / "protected");
             // A few bytes that can be recognised, so the test can show below that the protected
             // file kept its contents.
             std::ofstream(scratch / "protected" / "звук.wav") << "RIFF";
             fs::permissions(scratch / "protected" / "звук.wav", fs::perms::owner_read);
             return (scratch / "protected").string() + "/";
         },
         false},
        {"missing folder, a value corrected",
         [](const fs::path& scratch) { return (scratch / "missing").string() + "/"; }, true},
    };
    for (const auto& c : cases) {
        soundProject tested;
        tested.name = "звук";
        addTrack(tested).effects.push_back(tone(200, 1000, 100, c.corrected ? -100 : 0));
        // Set anew for each case; the scratch folder is shared, so the cases use different names
        // in it where they create something.
        context.wavPath = c.place(folder);
        const std::string target = context.wavPath + "звук.wav";
        // Empty unless a regular file stands at the target, which is so only in the protected
        // case; the comparison further down is then skipped.
        const std::vector<unsigned char> before =
            std::filesystem::is_regular_file(target) ? readFile(target) : std::vector<unsigned char>{};
        screen.events.clear();
        said.shown.clear();

        // Returns true although nothing was written: the failure has already been reported, and
        // false would ask the caller for another message.
        ASSERT_TRUE(renderAndPlay(tested, context)) << c.what << ": no general message follows";
        ASSERT_EQ(said.texts(), std::vector<std::string>{writeFailedText}) << c.what;
        EXPECT_EQ(said.shown[0].icon, messageIcon::error) << c.what;
        EXPECT_EQ(said.shown[0].caption, "Velmo Sound Tool") << c.what;
        EXPECT_FALSE(played()) << c.what;
        EXPECT_TRUE(tested.wavStale) << c.what;
        // The correction changed the project's value in memory, so the project is marked even
        // though no message mentions it.
        EXPECT_EQ(tested.modified, c.corrected) << c.what << ": a corrected value is still a change";
        if (!before.empty()) {
            EXPECT_EQ(readFile(target), before) << c.what;
        }

        // Still stale, so the next PLAY tries again.
        screen.events.clear();
        ASSERT_TRUE(renderAndPlay(tested, context)) << c.what;
        // The first event is "commit"; "open" as the second shows that rendering has started
        // again. at() throws if the list is shorter, so a missing event fails the test.
        EXPECT_EQ(screen.events.at(1), "open") << c.what;
        EXPECT_FALSE(played()) << c.what;
        // renderProject names the failure in its result, which renderAndPlay above hides behind
        // true.
        EXPECT_EQ(renderProject(tested, target, context), renderOutcome::writeFailed) << c.what;
    }
}

} // namespace

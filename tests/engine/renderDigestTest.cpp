// Every effect, rendered at each sample rate, against digests of the output recorded when the
// output was known to be right: a change of wiring must not change a single byte of sound or of
// the saved project.

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "narrowedAffinity.h"
#include "testSupport.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using chainBuilder = std::function<void(soundProject&, const projectContext&)>;

// The vector holds pointers to tracks, so the returned reference stays good when a later call
// makes the vector grow.
soundTrack& addTrack(soundProject& project, const projectContext& context) {
    project.tracks.push_back(std::make_unique<soundTrack>(context.numbers));
    return *project.tracks.back();
}

// Hands the effect to the track and returns it under its own type, so a case can go on to set the
// fields of that type. The reference is taken before the move, because push_back leaves e null.
template <class effect> effect& append(soundTrack& track, std::unique_ptr<effect> e) {
    effect& kept = *e;
    track.effects.push_back(std::move(e));
    return kept;
}

// A curve that is no built-in shape, so the digests cover curve interpolation for real.
void drawRamp(formCurve& curve, int slope) {
    // The remainder by 65536 makes the ramp a saw: it climbs from -32768 by slope a point and
    // drops back once i * slope passes 65535. With slope 37, point 1 is -32731, point 1771 would
    // be 32759 and point 1772 would be -32740. The slope must not be negative, or values would
    // leave the 16-bit range.
    for (int i = 0; i < formCurveSize; ++i)
        curve[size_t(i)] = int16_t(((i * slope) % 65536) - 32768);
}

// The name is the test's name, the first half of the key into expectedDigests and the name of the
// saved project, so a renamed case no longer finds its digests.
struct digestCase {
    const char* name;
    chainBuilder build;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it the log would
// show the raw bytes of the struct.
void PrintTo(const digestCase& c, std::ostream* os) {
    *os << c.name;
}

// The list is built on the first call, whenever GoogleTest asks for its parameters, and being
// static it can be returned by reference.
const std::vector<digestCase>& digestCases() {
    static const std::vector<digestCase> cases = {
        {"newProject", [](soundProject& p, const projectContext& c) { newProject(p, c); }},
        {"squareAmplified",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& g = append(t, std::make_unique<effectGenerate>(1200));
             fillFormCurve(g.curve, 'm');
             g.frequencyHz = 440;
             g.strength = 80;
             g.startMs = 100;
             // Its span of 150 to 1050 ms lies inside the tone's 100 to 1300 ms, so the digest
             // also covers the sound before and after the effect.
             auto& a = append(t, std::make_unique<effectAmplify>(900));
             drawRamp(a.curve, 37);
             a.strength = -70;
             a.startMs = 150;
         }},
        {"sawAccelerated",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& g = append(t, std::make_unique<effectGenerate>(1000));
             fillFormCurve(g.curve, 'p');
             g.frequencyHz = 300;
             auto& a = append(t, std::make_unique<effectAcceleraton>(800));
             fillFormCurve(a.curve, 'P');
             a.strength = 60;
             a.startMs = 100;
         }},
        {"repeatedAndReversed",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& g = append(t, std::make_unique<effectGenerate>(300));
             fillFormCurve(g.curve, 'q');
             g.frequencyHz = 2000;
             auto& r = append(t, std::make_unique<effectReverse>(200));
             r.startMs = 50;
             auto& rep = append(t, std::make_unique<effectRepeat>(170));
             rep.count = 4;
             rep.strength = 60;
         }},
        {"noiseEqualized",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& n = append(t, std::make_unique<effectNoise>(700));
             n.strength = 40;
             n.startMs = 20;
             auto& e = append(t, std::make_unique<effectEqualizer>(600));
             drawRamp(e.curve, 64);
             e.startMs = 30;
         }},
        {"wavClipPowerEnvelope",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& w = append(t, std::make_unique<effectWavFile>(250, "clip"));
             w.startMs = 40;
             w.fileStartMs = 30;
             auto& a = append(t, std::make_unique<effectAmplify>(250));
             fillFormCurve(a.curve, 'e');
         }},
        {"loudChordOfThreeTracks",
         [](soundProject& p, const projectContext& c) {
             // Three tones at strength 150 add up to more than the loudest peak a file may have,
             // so this case also covers the scaling of a mix.
             for (int f : {262, 330, 392}) {
                 soundTrack& t = addTrack(p, c);
                 auto& g = append(t, std::make_unique<effectGenerate>(700));
                 g.frequencyHz = f;
                 g.strength = 150;
             }
             // Rendering skips a disabled effect, but it still belongs to the project. It goes on
             // the second track, the one of 330 Hz.
             auto disabled = std::make_unique<effectReverse>(700);
             disabled->enabled = false;
             append(*p.tracks[1], std::move(disabled));
         }},
        {"correctedValues",
         [](soundProject& p, const projectContext& c) {
             soundTrack& t = addTrack(p, c);
             auto& g = append(t, std::make_unique<effectGenerate>(400));
             g.frequencyHz = 90000; // above half of every rate
             // Rendering corrects both values: the start to 0 and the frequency to half the rate,
             // which is 22050 at 44100 Hz. The first pass at a rate does this; the later ones
             // render the same project with the values already put right.
             g.startMs = -20;
             append(t, std::make_unique<effectRepeat>(0)).count = 0; // endless: looping playback
         }},
    };
    return cases;
}

// The wav digest differs with the rate. The project digest of a case is the same in its three
// rows, so one that fails at a single rate points to state left over from an earlier pass.
struct digestRow {
    uint64_t wav;
    uint64_t project;
};

// Recorded digests, by case name and rate.
const std::map<std::string, digestRow> expectedDigests = {
    {"correctedValues@44100", {0xaa9cada1233a738dull, 0x747c16ff3e57a87cull}},
    {"loudChordOfThreeTracks@44100", {0x5443b858e5856097ull, 0xec1a58a748f04b7eull}},
    {"newProject@44100", {0x78ec5ca880705a79ull, 0x4955a15761b2be51ull}},
    {"noiseEqualized@44100", {0xdb3de41c4fee3cfbull, 0x9e3dbb79434ba590ull}},
    {"repeatedAndReversed@44100", {0x35a4c954e15811fbull, 0x054cef25044156eeull}},
    {"sawAccelerated@44100", {0xea3d00b5f9b9112bull, 0xc76377ea7498b646ull}},
    {"squareAmplified@44100", {0x4fa7b4508741c2bdull, 0x7881436919a5b34eull}},
    {"wavClipPowerEnvelope@44100", {0xb593c264dc1deb14ull, 0x66a9ff158d0cbe24ull}},
    {"correctedValues@22050", {0x3739758696efa927ull, 0x747c16ff3e57a87cull}},
    {"loudChordOfThreeTracks@22050", {0x9d0a2e2a880adf69ull, 0xec1a58a748f04b7eull}},
    {"newProject@22050", {0x6399827dad8f4c48ull, 0x4955a15761b2be51ull}},
    {"noiseEqualized@22050", {0xf53d5b62ec7a4684ull, 0x9e3dbb79434ba590ull}},
    {"repeatedAndReversed@22050", {0xf3c87f1a0e3a1277ull, 0x054cef25044156eeull}},
    {"sawAccelerated@22050", {0x515fe11c53d48bceull, 0xc76377ea7498b646ull}},
    {"squareAmplified@22050", {0x70ec5f2e536a38d1ull, 0x7881436919a5b34eull}},
    {"wavClipPowerEnvelope@22050", {0x5960b19ff3351dd2ull, 0x66a9ff158d0cbe24ull}},
    {"correctedValues@11025", {0x7e6b3df9ea0b8b8full, 0x747c16ff3e57a87cull}},
    {"loudChordOfThreeTracks@11025", {0x66379f5dcd1cc5edull, 0xec1a58a748f04b7eull}},
    {"newProject@11025", {0x2808adf7db0f8479ull, 0x4955a15761b2be51ull}},
    {"noiseEqualized@11025", {0xaacbf3a8c10009d4ull, 0x9e3dbb79434ba590ull}},
    {"repeatedAndReversed@11025", {0x4240df801b17644full, 0x054cef25044156eeull}},
    {"sawAccelerated@11025", {0xdaff609a870aa21bull, 0xc76377ea7498b646ull}},
    {"squareAmplified@11025", {0x9eae494d9f8ccdcdull, 0x7881436919a5b34eull}},
    {"wavClipPowerEnvelope@11025", {0x41db46b565c06a19ull, 0x66a9ff158d0cbe24ull}},
};

class renderDigestTest : public engineTest, public ::testing::WithParamInterface<digestCase> {};

TEST_P(renderDigestTest, outputMatchesTheRecordedDigest) {
    const digestCase& c = GetParam();
    // 4410 samples at 11025 Hz are 400 ms. The wav case starts 30 ms into the file and takes 250
    // ms, so it ends at 280 ms, before the clip does.
    std::vector<float> clip(4410);
    // Steps of 7919 modulo 20000 give a jagged but repeatable sound: -10000, -2081, 5838, -6243
    // and so on. Neighbours lie far apart, so reading from a sample too early or too late shows in
    // the digest.
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = float(int(i * 7919 % 20000) - 10000);
    ASSERT_TRUE(wavFile::write(path("clip.wav"), clip.data(), 11025, uint32_t(clip.size())));
    std::string noise = (std::filesystem::path(VELMO_EXECUTABLE).parent_path() / "noise.pcm").string();
    ASSERT_TRUE(std::filesystem::exists(noise));

    for (uint32_t rate : {11025u, 22050u, 44100u}) {
        SCOPED_TRACE(rate);
        render.sampleRate = rate;
        render.noiseFile = noise;
        render.noise.samplesRead = 0;
        // The counter outlives a pass. Left running, it could number the tracks differently at the
        // next rate and change the saved project.
        numbers.trackCounter = 0;
        soundProject project;
        project.name = c.name;
        c.build(project, projects);
        // Saved before rendering, which may correct values in the project: 90000 Hz would become
        // 11025 at one rate and 22050 at another, and one project digest could not hold for both.
        ASSERT_TRUE(saveProject(project, projects));
        // The same bytes on one core, on a few and on all the process may run on (0).
        for (int cores : {0, 1, 2, 6}) {
            SCOPED_TRACE(testing::Message() << "cores " << cores);
            narrowedAffinity narrow(cores);
            if (cores > 0 && !narrow.done())
                continue; // fewer cores here
            // The noise has to be read from the same place for each number of cores; a count left
            // by the pass before would give another sound.
            render.noise.samplesRead = 0;
            ASSERT_EQ(renderProject(project, path("out.wav"), render), renderOutcome::written);

            digestRow actual{fnv1a(readFile(path("out.wav"))),
                             fnv1a(readFile(projectFilePath(project, projects)))};
            std::string key = std::string(c.name) + "@" + std::to_string(rate);
            auto expected = expectedDigests.find(key);
            // The line has the form of a row of expectedDigests, so a failure prints what the
            // table would hold. The longest key has 28 characters and makes a line of 81, which
            // fits.
            char line[160];
            std::snprintf(line, sizeof line, "{\"%s\", {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull}},",
                          key.c_str(), actual.wav, actual.project);
            // This has to stop the test, since the lines below read through the iterator.
            ASSERT_NE(expected, expectedDigests.end()) << "no digest recorded: " << line;
            EXPECT_EQ(actual.wav, expected->second.wav) << line;
            EXPECT_EQ(actual.project, expected->second.project) << line;
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and no duplicates, so the
// case names must keep to that.
INSTANTIATE_TEST_SUITE_P(projects, renderDigestTest, ::testing::ValuesIn(digestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

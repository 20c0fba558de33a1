// However many cores the rendering may use, the sound file holds the same bytes: the examples, a
// long loud mix made twice (once to find its peak, once scaled) and a long sound held whole.

#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "narrowedAffinity.h"
#include "shell/exampleProjects.h"
#include "testSupport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct threadsCase {
    std::string name;
    std::function<void(soundProject&, trackNumbers&)> build;
};

std::vector<threadsCase> threadsCases() {
    std::vector<threadsCase> cases;
    // The examples come from the program's own list, so one added there is covered here without a
    // change.
    for (const exampleProject& example : exampleProjects())
        cases.push_back({example.name, example.build});
    // 40000 ms at 44100 Hz are 1764000 samples a track. Three tones at strength 150 exceed the
    // permitted peak, so the scale depends on a peak searched over the whole length.
    cases.push_back({"long loud chord", [](soundProject& project, trackNumbers& numbers) {
                         for (int hz : {220, 277, 330}) {
                             auto& track =
                                 *project.tracks.emplace_back(std::make_unique<soundTrack>(numbers));
                             auto tone = std::make_unique<effectGenerate>(40000);
                             tone->frequencyHz = hz;
                             tone->strength = 150;
                             track.effects.push_back(std::move(tone));
                         }
                     }});
    cases.push_back({"long noise", [](soundProject& project, trackNumbers& numbers) {
                         auto& track = *project.tracks.emplace_back(std::make_unique<soundTrack>(numbers));
                         track.effects.push_back(std::make_unique<effectNoise>(40000));
                     }});
    return cases;
}

class renderThreadsTest : public engineTest {};

TEST_F(renderThreadsTest, theFileIsTheSameOnAnyNumberOfCores) {
    render.noiseFile = (std::filesystem::path(VELMO_EXECUTABLE).parent_path() / "noise.pcm").string();
    ASSERT_TRUE(std::filesystem::exists(render.noiseFile));
    render.sampleRate = 44100;
    for (const threadsCase& c : threadsCases()) {
        SCOPED_TRACE(c.name);
        soundProject project;
        project.name = "threads";
        c.build(project, numbers);
        // Holds the bytes of the first pass, which the later ones are compared with. So 0 must
        // stay first in the list; it is not skipped, because the check for missing cores asks for
        // cores > 0.
        std::vector<unsigned char> onAll;
        for (int cores : {0, 1, 2, 6}) {
            SCOPED_TRACE(testing::Message() << "cores " << cores);
            narrowedAffinity narrow(cores);
            if (cores > 0 && !narrow.done())
                continue; // fewer cores here
            render.noise.samplesRead = 0;
            ASSERT_EQ(renderProject(project, path("threads.wav"), render), renderOutcome::written);
            std::vector<unsigned char> bytes = readFile(path("threads.wav"));
            // 44 bytes are the header alone. Without this check, files holding no sound would be
            // equal and pass.
            ASSERT_GT(bytes.size(), 44u);
            if (cores == 0)
                onAll = std::move(bytes);
            else
                EXPECT_TRUE(bytes == onAll) << "the bytes differ from those on every core";
        }
        // A message would mean a rendering that failed or had values corrected, and equal bytes
        // would then prove less.
        EXPECT_TRUE(messages.shown.empty());
    }
}

} // namespace

#include "shell/exampleProjects.h"

#include "base/folderWalker.h"
#include "base/texts.h"
#include "browsers/folderListing.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"

#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

soundTrack& addTrack(soundProject& project, trackNumbers& numbers) {
    project.tracks.push_back(std::make_unique<soundTrack>(numbers));
    return *project.tracks.back();
}

template <class effect> effect& addEffect(soundTrack& track, uint32_t lengthMs) {
    track.effects.push_back(std::make_unique<effect>(lengthMs));
    return static_cast<effect&>(*track.effects.back());
}

effectGenerate& tone(soundTrack& track, uint32_t lengthMs, int32_t frequencyHz, int32_t strength,
                     char shape) {
    auto& generator = addEffect<effectGenerate>(track, lengthMs);
    generator.frequencyHz = frequencyHz;
    generator.strength = strength;
    fillFormCurve(generator.curve, shape);
    return generator;
}

// The amplifier at strength 100: the curve's -32767 is silence, 0 the sound as it is.
effectAmplify& envelope(soundTrack& track, uint32_t lengthMs, const formCurve& curve) {
    auto& amplifier = addEffect<effectAmplify>(track, lengthMs);
    amplifier.strength = 100;
    amplifier.curve = curve;
    return amplifier;
}

// A sine that swells, settles and dies away along a drawn envelope.
void toneWithEnvelope(soundProject& project, trackNumbers& numbers) {
    soundTrack& track = addTrack(project, numbers);
    tone(track, 1500, 440, 90, 's');
    envelope(track, 1500,
             curveThrough({{0, -32767}, {40, 6000}, {200, -9000}, {700, -12000}, {1023, -32767}}));
}

// A short falling blip repeated six times, each echo softer.
void echo(soundProject& project, trackNumbers& numbers) {
    soundTrack& track = addTrack(project, numbers);
    tone(track, 120, 1320, 80, 's');
    envelope(track, 120, curveThrough({{0, 0}, {1023, -32767}}));
    auto& repeat = addEffect<effectRepeat>(track, 260);
    repeat.count = 6;
    repeat.strength = 55;
}

// A triangle tone sped up at its start and slowed at its end, so that its pitch falls, fading.
void laser(soundProject& project, trackNumbers& numbers) {
    soundTrack& track = addTrack(project, numbers);
    tone(track, 700, 1500, 70, 'q');
    auto& speed = addEffect<effectAcceleraton>(track, 700);
    speed.strength = 1000;
    speed.curve = curveThrough({{0, 32767}, {300, 0}, {1023, -32767}});
    envelope(track, 700, curveThrough({{0, 0}, {700, -8000}, {1023, -32767}}));
}

// Two notes a major third apart on two tracks, the second struck a little later.
void chord(soundProject& project, trackNumbers& numbers) {
    const formCurve dying = curveThrough({{0, -32767}, {30, 0}, {1023, -32767}});
    soundTrack& low = addTrack(project, numbers);
    tone(low, 2000, 262, 60, 's');
    envelope(low, 2000, dying);
    soundTrack& high = addTrack(project, numbers);
    tone(high, 2000, 330, 60, 's').startMs = 120;
    envelope(high, 2000, dying).startMs = 120;
}

// A low square wave with its overtones cut by the equalizer, which leaves a soft bass.
void equalizer(soundProject& project, trackNumbers& numbers) {
    soundTrack& track = addTrack(project, numbers);
    tone(track, 2000, 110, 60, 'm');
    auto& filter = addEffect<effectEqualizer>(track, 2000);
    filter.curve = curveThrough({{0, 12000}, {60, 12000}, {160, -32768}, {1023, -32768}});
    envelope(track, 2000, curveThrough({{0, 0}, {800, 0}, {1023, -32767}}));
}

// The names of the folder's files, letter case aside, of every kind: a name taken by anything is
// no place for an example.
std::set<std::u32string> namesIn(const std::string& folder, bool& readable) {
    std::set<std::u32string> names;
    // No folder named is no folder, not the working one.
    if (folder.empty()) {
        readable = false;
        return names;
    }
    folderWalker walker(folder);
    readable = walker.isOpen();
    while (const char* name = walker.next())
        names.insert(foldedName(name));
    return names;
}

} // namespace

const std::vector<exampleProject>& exampleProjects() {
    static const std::vector<exampleProject> all = {
        {textOf(textId::exampleToneWithEnvelope).c_str(), toneWithEnvelope},
        {textOf(textId::exampleEcho).c_str(), echo},
        {textOf(textId::exampleLaser).c_str(), laser},
        {textOf(textId::exampleChord).c_str(), chord},
        {textOf(textId::exampleEqualizer).c_str(), equalizer},
    };
    return all;
}

uint32_t writeExampleProjects(const std::string& folder) {
    bool readable = false;
    const std::set<std::u32string> present = namesIn(folder, readable);
    if (!readable)
        return 0;
    stderrMessages unused; // saving reports nothing; the context only needs a receiver
    trackNumbers numbers;
    const projectContext places{pathInFolder(folder, ""), pathInFolder(folder, ""), unused, numbers,
                                createEffect};
    uint32_t written = 0;
    for (const exampleProject& example : exampleProjects()) {
        const std::string fileName = std::string(example.name) + ".vlm";
        if (present.count(foldedName(fileName)))
            continue;
        // Claimed first, so that a file made in the meantime is never replaced.
        const std::string path = pathInFolder(folder, fileName);
        int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (claim < 0)
            continue;
        close(claim);
        soundProject project;
        project.name = example.name;
        example.build(project, numbers);
        if (saveProject(project, places))
            ++written;
        else
            unlink(path.c_str());
    }
    return written;
}

uint32_t writeExamplesIntoNewFolder(const std::string& folder) {
    bool readable = false;
    if (!namesIn(folder, readable).empty() || !readable)
        return 0;
    return writeExampleProjects(folder);
}

settingsRecord loadSettingsWithExamples() {
    settingsRecord settings = loadSettings();
    if (settings.projectFolderMade)
        writeExamplesIntoNewFolder(settings.prjPath);
    return settings;
}

// Speed of the sound engine. `velmoBench --make-project KIND FILE` writes the projects that
// compare-sox.sh renders with the real program.

#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/renderHost.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "engine/soundStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t benchLengthMs = 90000;
constexpr uint32_t benchRate = 44100;

// What the command-line renderer has: no screen, messages on stderr.
struct benchEngine {
    explicit benchEngine(std::string folder = "./")
        : projects{folder, folder, out, numbers, createEffect}, render(host, out) {
        render.sampleRate = benchRate;
        render.wavPath = folder;
        render.noiseFile = VELMO_NOISE_FILE;
    }

    stderrMessages out;
    headlessRenderHost host;
    trackNumbers numbers;
    projectContext projects;
    renderContext render;
};

void makeToneProject(soundProject& project, std::string name, const projectContext& projects) {
    newProject(project, projects);
    project.name = std::move(name);
    project.tracks[0]->effects[0]->lengthMs = benchLengthMs;
}

std::string scratchFolder() {
    char pattern[] = "/tmp/velmoBench.XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
}

// Renders the project into NAME.wav in the folder on each iteration, then clears the folder.
void timeRenderingToWav(benchmark::State& state, soundProject& project, benchEngine& engine,
                        const std::string& folder) {
    std::string wav = folder + project.name + ".wav";
    for (auto _ : state) {
        if (renderProject(project, wav, engine.render) != renderOutcome::written)
            state.SkipWithError("rendering failed");
    }
    std::remove(wav.c_str());
    rmdir(folder.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(benchLengthMs / 1000 * benchRate));
}

// Renders the project into its WAV file, as PLAY does after a change.
void renderToWav(benchmark::State& state) {
    std::string folder = scratchFolder();
    benchEngine engine(folder);
    soundProject project;
    makeToneProject(project, "tone", engine.projects);
    timeRenderingToWav(state, project, engine, folder);
}
BENCHMARK(renderToWav)->Unit(benchmark::kMillisecond);

// Noise, which works on the whole sound: the mix is held and its memory becomes the file's data.
void renderWholeToWav(benchmark::State& state) {
    std::string folder = scratchFolder();
    benchEngine engine(folder);
    soundProject project;
    project.name = "whole";
    auto track = std::make_unique<soundTrack>(engine.numbers);
    track->effects.push_back(std::make_unique<effectNoise>(benchLengthMs));
    project.tracks.push_back(std::move(track));
    timeRenderingToWav(state, project, engine, folder);
}
BENCHMARK(renderWholeToWav)->Unit(benchmark::kMillisecond);

// The generator alone, into a buffer.
void generateTone(benchmark::State& state) {
    benchEngine engine;
    effectGenerate generator(benchLengthMs);
    for (auto _ : state) {
        sampleBuffer buffer;
        generator.run(buffer, engine.render);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(benchLengthMs / 1000 * benchRate));
}
BENCHMARK(generateTone)->Unit(benchmark::kMillisecond);

// The generator as a stream, read a piece at a time into memory already in the cache: the work
// alone, without fresh pages.
void streamTone(benchmark::State& state) {
    benchEngine engine;
    effectGenerate generator(benchLengthMs);
    auto tone = generator.stream(emptyStream(), engine.render);
    std::vector<float> piece(streamPiece);
    for (auto _ : state) {
        for (uint64_t at = 0; at < tone->length(); at += streamPiece)
            tone->read(at, piece.data(), streamPiece);
        benchmark::DoNotOptimize(piece.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tone->length()));
}
BENCHMARK(streamTone)->Unit(benchmark::kMillisecond);

// The projects compare-sox.sh renders: "tone" (90 s generator), "equalizer" and "repeat" (60 s of
// the WAV file in.wav through the effect).
bool makeComparisonProject(const std::string& kind, soundProject& project, const projectContext& projects) {
    if (kind == "tone") {
        makeToneProject(project, project.name, projects);
        return true;
    }
    auto track = std::make_unique<soundTrack>(projects.numbers);
    // A render so short that starting the program is all of its time.
    if (kind == "blip") {
        track->effects.push_back(std::make_unique<effectGenerate>(100));
        project.tracks.push_back(std::move(track));
        return true;
    }
    // The sound file decoded before rendering.
    track->effects.push_back(std::make_unique<effectWavFile>(60000, kind == "flac" ? "in.flac" : "in"));
    if (kind == "copy" || kind == "flac") {
        // The sound file alone: its reading, or the writing of another format.
    } else if (kind == "equalizer") {
        auto equalizer = std::make_unique<effectEqualizer>(60000);
        // A dip of about -20 dB (gain 0.1) around 1000 Hz.
        for (int i = 0; i < formCurveSize; ++i) {
            double hz = i * 22050.0 / 1024;
            equalizer->curve[i] = hz > 700 && hz < 1400 ? int16_t(0.1 * 32768 - 32768) : 0;
        }
        track->effects.push_back(std::move(equalizer));
    } else if (kind == "repeat") {
        auto repeat = std::make_unique<effectRepeat>(60000);
        repeat->count = 2;
        track->effects.push_back(std::move(repeat));
    } else {
        return false;
    }
    project.tracks.push_back(std::move(track));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-project") == 0) {
        std::string path = argv[3];
        auto slash = path.rfind('/');
        benchEngine engine(slash == std::string::npos ? "./" : path.substr(0, slash + 1));
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        soundProject project;
        project.name = file.substr(0, file.rfind('.'));
        return makeComparisonProject(argv[2], project, engine.projects) &&
                       saveProject(project, engine.projects)
                   ? 0
                   : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

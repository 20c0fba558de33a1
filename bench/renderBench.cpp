// Speed of the sound engine. `velmoBench --make-project FILE` writes the 90-second 44100 Hz
// generator project that compare-sox.sh renders with the real program.

#include "effects/effectGenerate.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "shell/appSettings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t benchLengthMs = 90000;
constexpr uint32_t benchRate = 44100;

void makeToneProject(soundProject& project, const std::string& name) {
    newProject(project);
    project.name = name;
    project.tracks[0]->effects[0]->lengthMs = benchLengthMs;
}

std::string scratchFolder() {
    char pattern[] = "/tmp/velmoBench.XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
}

// Renders the project into its WAV file, as PLAY does after a change.
void renderToWav(benchmark::State& state) {
    appSettings.sampleRate = benchRate;
    std::string folder = scratchFolder();
    soundProject project;
    makeToneProject(project, "tone");
    std::string wav = folder + "tone.wav";
    for (auto _ : state) {
        if (renderProject(project, wav) != renderOutcome::written)
            state.SkipWithError("rendering failed");
    }
    std::remove(wav.c_str());
    rmdir(folder.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(benchLengthMs / 1000 * benchRate));
}
BENCHMARK(renderToWav)->Unit(benchmark::kMillisecond);

// The generator alone, into a buffer.
void generateTone(benchmark::State& state) {
    appSettings.sampleRate = benchRate;
    effectGenerate generator(benchLengthMs);
    for (auto _ : state) {
        sampleBuffer buffer;
        generator.process(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(benchLengthMs / 1000 * benchRate));
}
BENCHMARK(generateTone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-project") == 0) {
        std::string path = argv[2];
        auto slash = path.rfind('/');
        appSettings.prjPath = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        soundProject project;
        makeToneProject(project, file.substr(0, file.rfind('.')));
        return saveProject(project) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Any bytes as a WAV file: the header check, the probe and loading at every rate the program uses
// must stay inside their buffers and end; so must reading what a sound file of another kind holds
// and decoding it, which leaves a whole 16-bit WAV file or none.

#include "engine/renderContext.h"
#include "engine/soundFiles.h"
#include "engine/wavFile.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static silentMessages quiet;
    std::string path = writeInput("input.wav", data, size);

    uint32_t rate = 0, duration = 0;
    wavFile::probe(path, rate, duration);
    // The stretch to load comes from the input's last bytes, kept short enough to stay quick.
    uint32_t startMs = size > 1 ? data[size - 1] * 10u : 0;
    uint32_t lengthMs = size > 2 ? data[size - 2] * 8u : 100;
    for (uint32_t target : {11025u, 22050u, 44100u}) {
        std::vector<int16_t> samples;
        uint32_t count = 0;
        if (wavFile::load(path, target, samples, count, startMs, lengthMs, quiet, systemFreeMemory) &&
            samples.size() != size_t(count) + 16)
            std::abort();
    }

    static const bool cacheSet = setenv("XDG_CACHE_HOME", (scratchFolder() + "cache").c_str(), 1) == 0;
    if (!cacheSet)
        std::abort();
    (void)readSoundFileFacts(path);
    result<std::string> decoded = soundFileForReader(path);
    if (decoded && *decoded != path) {
        if (!wavFile::isComplete(*decoded))
            std::abort();
        // Each input is a new file to the cache: its decoded sound goes at once.
        std::remove(decoded->c_str());
    }
    return 0;
}

// Any bytes as a project to render: a project that loads renders to an end (written, or failed with
// a message), never a crash or a hang, within the memory and the file size given here. A written
// file is a whole 16-bit WAV of the length its header gives; a failed one leaves no file and no
// temporary behind.

#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/renderHost.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "fuzzSupport.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <vector>

namespace {

// Larger files fail their writes (EFBIG), as on a full disk.
constexpr rlim_t largestFile = 512 << 10;

uint64_t fuzzMemory() {
    return uint64_t(8) << 20;
}

const std::string& wavFolder() {
    static const std::string folder = scratchFolder() + "wav/";
    return folder;
}

uint32_t get32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<unsigned char> bytesOf(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    unsigned char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

bool anyTemporaryIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".velmo", 0) == 0 || name.find(".tmp") != std::string::npos)
            return true;
    }
    return false;
}

// The file-size limit holds only while a project renders: the fuzzer's own output may go to a
// larger file (a CI log), whose writes would fail under it.
class fileSizeLimit {
public:
    fileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = std::min(before.rlim_max, largestFile);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~fileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
    fileSizeLimit(const fileSizeLimit&) = delete;
    fileSizeLimit& operator=(const fileSizeLimit&) = delete;

private:
    rlimit before{};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The clip the seeds' WAV-file effects name.
    std::filesystem::create_directory(wavFolder());
    std::vector<float> clip(300);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = float(int(i * 311) % 20000 - 10000);
    if (!wavFile::write(wavFolder() + "звук.wav", clip.data(), 22050, uint32_t(clip.size())))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static silentMessages quiet;
    static headlessRenderHost host;
    // Set here, after the fuzzer's own handlers: a write past the limit then fails as on a full disk.
    static const bool ignoresFileSize = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)ignoresFileSize;
    trackNumbers numbers;
    const projectContext context{scratchFolder(), scratchFolder(), quiet, numbers, createEffect};
    soundProject project;
    if (!loadProject(project, writeInput("input.vlm", data, size), context))
        return 0;

    renderContext render(host, quiet);
    render.sampleRate = 11025;
    render.wavPath = wavFolder();
    render.memory = fuzzMemory;
    const std::string output = scratchFolder() + "render.wav";
    std::remove(output.c_str());
    renderOutcome outcome;
    {
        fileSizeLimit limit;
        outcome = renderProject(project, output, render);
    }
    if (anyTemporaryIn(scratchFolder()) || anyTemporaryIn(wavFolder()))
        std::abort();
    if (outcome != renderOutcome::written) {
        if (std::filesystem::exists(output))
            std::abort();
        return 0;
    }
    const std::vector<unsigned char> bytes = bytesOf(output);
    if (bytes.size() < 44 || get32(bytes, 40) != bytes.size() - 44 || get32(bytes, 4) != bytes.size() - 8 ||
        get32(bytes, 24) != render.sampleRate)
        std::abort();
    return 0;
}

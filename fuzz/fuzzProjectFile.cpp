// Any bytes as a project file: loading must end in a message and false or in a project that saves,
// loads back and saves again to the very same bytes.

#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "fuzzSupport.h"

#include <vector>

namespace {

std::vector<unsigned char> savedBytes(soundProject& project, const projectContext& context,
                                      const char* name) {
    project.name = name;
    if (!saveProject(project, context))
        std::abort();
    std::FILE* file = std::fopen((context.prjPath + name + ".vlm").c_str(), "rb");
    if (!file)
        std::abort();
    std::vector<unsigned char> bytes;
    unsigned char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static silentMessages quiet;
    // A numbering of its own for every input, so that an input behaves alike whatever ran before.
    trackNumbers numbers;
    const projectContext context{scratchFolder(), scratchFolder(), quiet, numbers, createEffect};

    std::string path = writeInput("input.vlm", data, size);
    soundProject project;
    if (loadProject(project, path, context)) {
        std::vector<unsigned char> first = savedBytes(project, context, "saved");
        soundProject again;
        if (!loadProject(again, "saved", context))
            std::abort();
        // Whatever loading corrected, the stored project holds it: a second round changes nothing.
        if (savedBytes(again, context, "again") != first)
            std::abort();
    }
    return 0;
}

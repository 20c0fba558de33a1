// Any bytes as a project file: loading must end in a message and false or in a project that saves
// and loads back.

#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static silentMessages quiet;
    // A numbering of its own for every input, so that an input behaves alike whatever ran before.
    trackNumbers numbers;
    const projectContext context{scratchFolder(), scratchFolder(), quiet, numbers, createEffect};

    std::string path = writeInput("input.vlm", data, size);
    soundProject project;
    if (loadProject(project, path, context)) {
        project.name = "saved";
        if (!saveProject(project, context))
            std::abort();
        soundProject again;
        if (!loadProject(again, "saved", context) || again.tracks.size() != project.tracks.size())
            std::abort();
    }
    return 0;
}

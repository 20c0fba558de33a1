// Any bytes as a project file: loading must end in a message and false or in a project that saves
// and loads back.

#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "fuzzSupport.h"
#include "shell/appSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static silentMessages quiet;
    setMessages(&quiet);
    appSettings.prjPath = scratchFolder();
    appSettings.wavPath = scratchFolder();

    std::string path = writeInput("input.vlm", data, size);
    soundProject project;
    if (loadProject(project, path)) {
        project.name = "saved";
        if (!saveProject(project))
            std::abort();
        soundProject again;
        if (!loadProject(again, "saved") || again.tracks.size() != project.tracks.size())
            std::abort();
    }
    return 0;
}

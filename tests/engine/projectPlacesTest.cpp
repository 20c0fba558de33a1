// Where a project's sound goes: its name with ".wav" in the WAV folder, for the rendering, the
// command line, the clean-up and markChanged alike.

#include "engine/projectContext.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using projectPlacesTest = engineTest;

TEST_F(projectPlacesTest, theSoundIsTheProjectsNameWithWavInTheWavFolder) {
    struct placeCase {
        std::string folder, name, fileName, path;
    };
    const std::vector<placeCase> cases = {
        {"/home/user/.local/share/velmo/prj/", "Гудок", "Гудок.wav",
         "/home/user/.local/share/velmo/prj/Гудок.wav"},
        {"./", "new", "new.wav", "./new.wav"},
        // A name with a dot of its own keeps it; the extension is added, never put in its place.
        {"out/", "v1.2", "v1.2.wav", "out/v1.2.wav"},
        {"out/", "sound.wav", "sound.wav.wav", "out/sound.wav.wav"},
        {"out/", "Пример - эхо", "Пример - эхо.wav", "out/Пример - эхо.wav"},
        {"/", "a", "a.wav", "/a.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(projectWavName(c.name), c.fileName) << c.name;
        EXPECT_EQ(projectWavPath(c.folder, c.name), c.path) << c.folder << c.name;
        soundProject project;
        project.name = c.name;
        projects.wavPath = c.folder;
        projects.prjPath = path("elsewhere/");
        EXPECT_EQ(projectWavPath(project, projects), c.path) << c.folder << c.name;
    }
}

} // namespace

/*
 * Renders a newly made project from start to finish and checks the WAV file's size, the cleared
 * stale mark and the path handed to playback.
 */
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <filesystem>

namespace {

class renderSmokeTest : public engineTest {};

TEST_F(renderSmokeTest, newProjectRendersItsWavFile) {
    soundProject project;
    newProject(project);
    ASSERT_TRUE(renderAndPlay(project));
    EXPECT_EQ(std::filesystem::file_size(path("Новый звук.wav")), 44u + 132300u);
    EXPECT_FALSE(project.wavStale);
    EXPECT_EQ(host.playedPath, path("Новый звук.wav"));
}

} // namespace

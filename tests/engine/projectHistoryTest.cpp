// Undo and redo over states of the project: which changes become steps, the order they come back
// in, the redo list a new change clears, the bound on the steps kept; and the project's bytes in
// memory, which are those of its file.

#include "engine/projectHistory.h"
#include "effects/effectTable.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <optional>

namespace {

projectState state(unsigned char marker, uint8_t counter = 1) {
    return {{'V', marker}, counter};
}

TEST(projectHistoryTest, onlyAChangedStateIsAStep) {
    projectHistory history;
    history.reset(state('a'));
    EXPECT_FALSE(history.record(state('a')));
    EXPECT_EQ(history.undoSteps(), 0u);
    EXPECT_TRUE(history.record(state('b')));
    EXPECT_EQ(history.undoSteps(), 1u);
}

TEST(projectHistoryTest, undoAndRedoWalkTheStatesInOrder) {
    projectHistory history;
    history.reset(state('a', 1));
    history.record(state('b', 2));
    history.record(state('c', 3));
    EXPECT_EQ(history.undo(), state('b', 2));
    EXPECT_EQ(history.undo(), state('a', 1));
    EXPECT_EQ(history.undo(), std::nullopt) << "nothing before the opened project";
    EXPECT_EQ(history.redo(), state('b', 2));
    EXPECT_EQ(history.redo(), state('c', 3));
    EXPECT_EQ(history.redo(), std::nullopt);
    // The state brought back is the current one: recording it again is no step.
    EXPECT_FALSE(history.record(state('c', 3)));
}

TEST(projectHistoryTest, aNewChangeAfterAnUndoClearsTheRedoList) {
    projectHistory history;
    history.reset(state('a'));
    history.record(state('b'));
    history.undo();
    EXPECT_EQ(history.redoSteps(), 1u);
    EXPECT_TRUE(history.record(state('x')));
    EXPECT_EQ(history.redoSteps(), 0u);
    EXPECT_EQ(history.redo(), std::nullopt);
    EXPECT_EQ(history.undo(), state('a'));
}

TEST(projectHistoryTest, theOldestStepsGoBeyondTheLimit) {
    projectHistory history(3);
    history.reset(state('0'));
    for (unsigned char c = '1'; c <= '5'; ++c)
        history.record(state(c));
    EXPECT_EQ(history.undoSteps(), 3u);
    EXPECT_EQ(history.undo(), state('4'));
    EXPECT_EQ(history.undo(), state('3'));
    EXPECT_EQ(history.undo(), state('2'));
    EXPECT_EQ(history.undo(), std::nullopt);
}

TEST(projectHistoryTest, theDefaultKeepsAtLeastAHundredSteps) {
    projectHistory history;
    history.reset(state(0));
    for (int i = 1; i <= 150; ++i)
        history.record(state(static_cast<unsigned char>(i)));
    EXPECT_GE(history.undoSteps(), 100u);
}

class projectBytesTest : public engineTest {};

TEST_F(projectBytesTest, theBytesInMemoryAreThoseOfTheFileAndLoadBack) {
    soundProject project;
    newProject(project, projects);
    project.tracks.push_back(newTrack());
    project.tracks.back()->effects.push_back(createEffect(typeEqualizer, 1000));
    project.tracks.back()->effects.push_back(createEffect(typeRepeat, 1000));
    project.tracks.back()->effects.back()->enabled = false;
    ASSERT_TRUE(saveProject(project, projects));
    const std::vector<unsigned char> bytes = projectBytes(project);
    EXPECT_EQ(bytes, readFile(path(project.name + ".vlm")));

    soundProject back;
    ASSERT_TRUE(projectFromBytes(back, bytes, projects));
    EXPECT_EQ(projectBytes(back), bytes);
    ASSERT_EQ(back.tracks.size(), 2u);
    EXPECT_FALSE(back.tracks[1]->effects[1]->enabled);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(projectBytesTest, bytesThatAreNoProjectAreRefusedAsALoadRefusesThem) {
    std::vector<unsigned char> bytes = {'n', 'o'};
    soundProject project;
    EXPECT_FALSE(projectFromBytes(project, bytes, projects));
    EXPECT_FALSE(projectFromBytes(project, {}, projects));
    // Cut short inside a track: the counts ask for more than there is.
    soundProject whole;
    newProject(whole, projects);
    bytes = projectBytes(whole);
    bytes.resize(bytes.size() - 100);
    soundProject cut;
    EXPECT_FALSE(projectFromBytes(cut, bytes, projects));
    EXPECT_FALSE(messages.shown.empty());
}

} // namespace

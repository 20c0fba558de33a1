/*
 * Checks the context a rendering works with: it corrects parameters, reports progress and reports
 * memory that runs short, and it grows, allocates and trims sample buffers. Alongside are the
 * paths of a project's files and markChanged, which drops a WAV file that no longer fits its
 * project. The memory tests replace the probe by fixedFreeMemory, which returns the global
 * freeBytes; they set that number before the call under test, so each limit can be checked to the
 * byte. Refusals are checked twice over, by the result and by the buffer, which must be left as it
 * was.
 */
#include "engine/renderContext.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/rendering.h"
#include "engine/sampleBuffer.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The probe takes no arguments, so the number it reports lives outside it. It outlasts a test, and
// each test that uses the probe must set it first.
uint64_t freeBytes = 0;
uint64_t fixedFreeMemory() {
    return freeBytes;
}

class renderContextTest : public engineTest {};

struct clampCase {
    int32_t first;
    int32_t second;
    int32_t firstAfter;
    int32_t secondAfter;
    bool corrected;
};

// Each of the two parameters is clamped on its own, and one negative value is enough to set
// paramsCorrected.
TEST_F(renderContextTest, clampSetsNegativeParametersToZeroAndNotesIt) {
    const std::vector<clampCase> cases = {
        {-5, 300, 0, 300, true},   {0, 300, 0, 300, false},         {300, -1, 300, 0, true},
        {INT_MIN, -1, 0, 0, true}, {INT_MAX, 0, INT_MAX, 0, false},
    };
    for (const clampCase& c : cases) {
        // The clamp only ever sets the flag, so without this reset the second row would still see
        // the correction of the first.
        render.paramsCorrected = false;
        int32_t first = c.first, second = c.second;
        render.clampNonNegative(first, second);
        EXPECT_EQ(first, c.firstAfter) << c.first << ", " << c.second;
        EXPECT_EQ(second, c.secondAfter) << c.first << ", " << c.second;
        EXPECT_EQ(render.paramsCorrected, c.corrected) << c.first << ", " << c.second;
    }
}

// The flag gathers corrections over many calls: a later call with good values must not hide that
// an earlier one changed something.
TEST_F(renderContextTest, clampNeverClearsAnEarlierCorrection) {
    render.paramsCorrected = true;
    int32_t first = 10, second = 20;
    render.clampNonNegative(first, second);
    EXPECT_TRUE(render.paramsCorrected);
}

// The text shows renderTrackIndex plus one, padded to three digits: index 0 becomes 001 and index
// 122 becomes 123.
TEST_F(renderContextTest, progressTextNamesTrackAndEffect) {
    host.openProgress();
    render.renderTrackIndex = 0;
    render.reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор");
    render.renderTrackIndex = 122;
    render.reportProgress("Эквалайзер");
    EXPECT_EQ(host.progressText, "Выполняется расчет звука...\nДорожка: 123\nЭффект: Эквалайзер");
}

// Two conditions are needed for a text to appear, and each is taken away in turn: first the
// progress is open but the index is -1, which means no rendering, then the index is valid but the
// progress is closed.
TEST_F(renderContextTest, progressIsSilentOutsideARendering) {
    host.progressText = "before";
    host.openProgress();
    render.renderTrackIndex = -1;
    EXPECT_FALSE(render.rendering());
    render.reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "before");

    host.closeProgress();
    render.renderTrackIndex = 1;
    EXPECT_TRUE(render.rendering());
    render.reportProgress("Генератор");
    EXPECT_EQ(host.progressText, "before");
}

// Keeps every progress text, not only the last.
class progressLog : public headlessRenderHost {
public:
    // Passes the text on to the base class first, so the host behaves as usual and the log only
    // adds to it.
    void setProgressText(const std::string& text) override {
        headlessRenderHost::setProgressText(text);
        texts.push_back(text);
    }
    std::vector<std::string> texts;
};

TEST_F(renderContextTest, progressShowsTheTrackPositionNotItsNumber) {
    progressLog log;
    // A context of its own is needed because the fixture's one reports to the fixture's host,
    // where only the last text can be seen.
    renderContext context(log, messages);
    context.wavPath = render.wavPath;
    soundProject project;
    newProject(project, projects);
    project.name = "две дорожки";
    project.tracks.push_back(newTrack());
    // Numbers 7 and 42 differ from the positions 1 and 2, so a text built from the number would
    // show 007 or 042 and fail.
    project.tracks[0]->number = 7;
    project.tracks[1]->number = 42;
    project.tracks[1]->effects.push_back(createEffect(typeGenerate, 100));
    project.tracks[1]->effects.push_back(createEffect(typeReverse, 50));

    ASSERT_EQ(renderProject(project, projectWavPath(project, projects), context), renderOutcome::written);
    // One text for each effect, track by track and in the order of the effects. The first track
    // has only the generator that newProject made.
    EXPECT_EQ(log.texts, (std::vector<std::string>{
                             "Выполняется расчет звука...\nДорожка: 001\nЭффект: Генератор",
                             "Выполняется расчет звука...\nДорожка: 002\nЭффект: Генератор",
                             "Выполняется расчет звука...\nДорожка: 002\nЭффект: Разворот",
                         }));
}

struct memoryTextCase {
    uint64_t available;
    const char* shown;
};

TEST_F(renderContextTest, outOfMemoryShowsFreeMegabytesAndKilobytes) {
    // Whole megabytes, a comma, then the whole kilobytes left over, padded to at least three
    // digits. 3670016 bytes are 3 times 1048576 plus 524288, which is 512 KB, so "3,512"; in the
    // fourth row the last 1000 bytes make no full kilobyte and are dropped.
    const std::vector<memoryTextCase> cases = {
        {3670016, "3,512"},  {0, "0,000"}, {1023, "0,000"}, {1048576 + 5 * 1024 + 1000, "1,005"},
        {1048575, "0,1023"},
    };
    render.memory = fixedFreeMemory;
    for (const memoryTextCase& c : cases) {
        messages.shown.clear();
        freeBytes = c.available;
        EXPECT_EQ(render.freeMemory(), c.available);
        EXPECT_FALSE(render.reportOutOfMemory());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, std::string("Недостаточно памяти!\nОсвободите память, уменьшите "
                                                      "длину или качество звука.\n(Свободно ") +
                                              c.shown + " Мб)");
        EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
        EXPECT_EQ(messages.shown[0].caption, "Velmo Sound Tool");
        EXPECT_EQ(messages.shown[0].buttons, messageButtons::ok);
    }
}

TEST_F(renderContextTest, wavFileLiesInTheWavFolderUnderTheProjectName) {
    soundProject project;
    project.name = "Гудок";
    EXPECT_EQ(projectWavPath(project, projects), path("Гудок.wav"));
    // The project file lies in the project folder, which may be another one.
    projects.prjPath = path("prj") + "/";
    EXPECT_EQ(projectFilePath(project, projects), path("prj/Гудок.vlm"));
    // Only the project file follows prjPath; the sound's path is built from wavPath and stays
    // where it was.
    EXPECT_EQ(projectWavPath(project, projects), path("Гудок.wav"));
}

// Starts each test with a WAV file on disk under the project's name. The project itself is
// constructed stale, so a test that wants the file to count as valid sets wavStale to false.
class markChangedTest : public renderContextTest {
protected:
    void SetUp() override {
        renderContextTest::SetUp();
        // The name has to be set before the path is built from it, and it must match the file
        // written below.
        project.name = "звук";
        wav = projectWavPath(project, projects);
        writeFile("звук.wav", {1, 2, 3});
    }

    soundProject project;
    std::string wav;
};

TEST_F(markChangedTest, aValidWavFileIsDeletedOnce) {
    // Declares the file on disk a valid rendering; only then may markChanged delete it. The call
    // sets wavStale, which keeps the second call from deleting again.
    project.wavStale = false;
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_FALSE(std::filesystem::exists(wav));

    // A file that appears later belongs to no valid rendering of this project and is left alone.
    writeFile("звук.wav", {4});
    markChanged(project, projects);
    EXPECT_TRUE(std::filesystem::exists(wav));
    EXPECT_TRUE(project.wavStale);
}

TEST_F(markChangedTest, aStaleProjectIsOnlyMarkedModified) {
    ASSERT_TRUE(project.wavStale);
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    // Comparing the bytes shows that the file was neither deleted nor written anew.
    EXPECT_EQ(readFile(wav), (std::vector<unsigned char>{1, 2, 3}));
}

// The file may have been removed from outside. Both flags must still be set, and the user is shown
// nothing.
TEST_F(markChangedTest, aMissingWavFileIsNoError) {
    std::filesystem::remove(wav);
    project.wavStale = false;
    markChanged(project, projects);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.wavStale);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderContextTest, growingKeepsTheSoundAndPadsWithZeros) {
    sampleBuffer buffer = {1.5f, -2.0f};
    ASSERT_TRUE(growBuffer(buffer, 5, systemFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{1.5f, -2.0f, 0.0f, 0.0f, 0.0f}));
    // Asking for 3 when there are 5 succeeds without cutting anything: growing never makes a
    // buffer shorter.
    ASSERT_TRUE(render.grow(buffer, 3));
    EXPECT_EQ(buffer.size(), 5u);
}

// Size and capacity are given apart because the capacity decides which memory check applies.
struct growCase {
    const char* name;
    size_t size, capacity;
    uint64_t count;
    uint64_t freeMemory;
    bool grows;
};

// Growing past the capacity moves the sound into a new block of exactly the new size while the
// old block still holds it: both must fit. Within the capacity only the added samples are new.
TEST_F(renderContextTest, growingChecksEveryBlockItTakesAndOnFailureKeepsTheBuffer) {
    // With 4-byte floats, growing from 2 to 5 needs 20 bytes for the new block and 8 for the old,
    // so 28 pass and 27 fail. With capacity 8 no block is taken and the 3 added samples need 12
    // bytes.
    const std::vector<growCase> cases = {
        {"past the capacity, both blocks fit", 2, 2, 5, (5 + 2) * sizeof(float), true},
        {"past the capacity, a byte short", 2, 2, 5, (5 + 2) * sizeof(float) - 1, false},
        {"only the added samples fit", 2, 2, 5, 3 * sizeof(float), false},
        {"a larger capacity counts whole", 1000, 1000, 1001, 2001 * sizeof(float), true},
        {"a larger capacity, a byte short", 1000, 1000, 1001, 2001 * sizeof(float) - 1, false},
        {"within the capacity, the added samples fit", 2, 8, 5, 3 * sizeof(float), true},
        {"within the capacity, a byte short", 2, 8, 5, 3 * sizeof(float) - 1, false},
        {"from nothing", 0, 0, 4, 4 * sizeof(float), true},
        {"no larger: nothing needed", 4, 4, 3, 0, true},
        // More than a WAV file's header can count, whatever the memory.
        {"above the longest sound", 2, 2, maxSampleCount + 1, UINT64_MAX, false},
    };
    for (const growCase& c : cases) {
        SCOPED_TRACE(c.name);
        sampleBuffer buffer;
        buffer.reserve(c.capacity);
        for (size_t i = 0; i < c.size; ++i)
            buffer.push_back(float(i) + 0.5f);
        // The limits in the table are worked out from this capacity, so a library that reserved
        // more would make the row meaningless.
        ASSERT_EQ(buffer.capacity(), c.capacity);
        const sampleBuffer before = buffer;
        freeBytes = c.freeMemory;

        EXPECT_EQ(growBuffer(buffer, c.count, fixedFreeMemory), c.grows);

        // Refused or not larger, the buffer must be untouched, its capacity included, so the
        // checks on added samples don't apply.
        if (!c.grows || c.count <= c.size) {
            EXPECT_EQ(buffer, before);
            EXPECT_EQ(buffer.capacity(), c.capacity);
            continue;
        }
        // Has to stop the test on a mismatch: the comparisons below walk the buffer by the old
        // size and would run past a shorter one.
        ASSERT_EQ(buffer.size(), c.count);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.begin()));
        EXPECT_TRUE(
            std::all_of(buffer.begin() + long(c.size), buffer.end(), [](float s) { return s == 0.0f; }));
        // The block taken is the one checked, not one the vector rounds up.
        EXPECT_EQ(buffer.capacity(), std::max<uint64_t>(c.count, c.capacity));
    }
}

// A refused grow or allocate says why in its result and shows nothing itself; the reason is never
// left behind for a later report about something else.
TEST_F(renderContextTest, aRefusalCarriesItsOwnReason) {
    render.memory = fixedFreeMemory;
    freeBytes = 3670016;
    const std::string shortOfMemory = outOfMemoryText(3670016);
    struct refusalCase {
        const char* name;
        bool allocates;
        uint64_t count;
        std::string reason;
    };
    // 1 << 20 samples take 4194304 bytes, more than the 3670016 reported free. The rows past a WAV
    // file are short of memory as well, yet must give the length as the reason.
    const refusalCase cases[] = {
        {"grow past the memory", false, 1 << 20, shortOfMemory},
        {"grow past a WAV file", false, maxSampleCount + 1, tooLongText},
        {"allocate past the memory", true, 1 << 20, shortOfMemory},
        {"allocate past a WAV file", true, maxSampleCount + 1, tooLongText},
    };
    for (const refusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        sampleBuffer buffer = {1.0f};
        const result<void> refused =
            c.allocates ? render.allocate(buffer, c.count) : render.grow(buffer, c.count);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, c.reason);
        EXPECT_EQ(buffer, sampleBuffer{1.0f});
        EXPECT_TRUE(messages.shown.empty());
        // Memory found short afterwards is reported as such, whatever the refusal before.
        EXPECT_FALSE(render.reportOutOfMemory());
        // The one message is about memory in the rows refused for length too, so the earlier
        // reason has not leaked into it.
        EXPECT_EQ(messages.texts(), std::vector<std::string>{shortOfMemory});
    }
}

// Room is taken without touching the sound; a length no WAV file holds is refused, not thrown.
TEST_F(renderContextTest, reservingKeepsTheSoundAndRefusesTheTooLong) {
    struct reserveCase {
        const char* name;
        uint64_t count;
        bool taken;
    };
    const reserveCase cases[] = {
        {"more room", 64, true},
        {"less than it has", 1, true},
        {"above the longest sound", maxSampleCount + 1, false},
    };
    for (const reserveCase& c : cases) {
        SCOPED_TRACE(c.name);
        sampleBuffer buffer = {1.0f, -2.0f, 3.0f};
        // Read from the buffer, since the capacity after an initializer list is the library's
        // choice.
        const size_t capacityBefore = buffer.capacity();
        EXPECT_EQ(reserveBuffer(buffer, c.count), c.taken);
        EXPECT_EQ(buffer, (sampleBuffer{1.0f, -2.0f, 3.0f}));
        // Reserving takes exactly the room asked for and never gives any back: 64 raises the
        // capacity to 64, while 1 leaves it alone.
        EXPECT_EQ(buffer.capacity(), c.taken ? std::max<size_t>(capacityBefore, c.count) : capacityBefore);
    }
}

TEST_F(renderContextTest, theContextGrowsAgainstItsOwnProbe) {
    sampleBuffer buffer = {1.0f, 2.0f};
    render.memory = fixedFreeMemory;
    // Growing from 2 to 9 samples needs 36 bytes for the new block and 8 for the old one. 43 are
    // refused, and the one byte added below makes it 44.
    freeBytes = (9 + 2) * sizeof(float) - 1;
    EXPECT_FALSE(render.grow(buffer, 9));
    EXPECT_EQ(buffer, (sampleBuffer{1.0f, 2.0f}));
    freeBytes += 1;
    EXPECT_TRUE(render.grow(buffer, 9));
    EXPECT_EQ(buffer.size(), 9u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(renderContextTest, allocatingReplacesTheSoundByZeros) {
    sampleBuffer buffer = {7.0f, 8.0f, 9.0f};
    ASSERT_TRUE(allocateBuffer(buffer, 2, systemFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f}));

    // 12 bytes hold 3 samples but not 4. They are enough even though the buffer already holds a
    // sample, because allocating keeps no old sound and adds nothing for it, unlike growing past
    // the capacity.
    freeBytes = 3 * sizeof(float);
    buffer = {7.0f};
    EXPECT_FALSE(allocateBuffer(buffer, 4, fixedFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{7.0f}));
    EXPECT_TRUE(allocateBuffer(buffer, 3, fixedFreeMemory));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));

    // The context allocates against its own probe.
    render.memory = fixedFreeMemory;
    // Puts a sound back in, so that the refusal below can be seen to leave it alone.
    buffer = {7.0f};
    EXPECT_FALSE(render.allocate(buffer, 4));
    EXPECT_EQ(buffer, (sampleBuffer{7.0f}));
    EXPECT_TRUE(render.allocate(buffer, 3));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));

    // More than a WAV file's header can count, whatever the memory.
    freeBytes = UINT64_MAX;
    EXPECT_FALSE(render.allocate(buffer, maxSampleCount + 1));
    EXPECT_EQ(buffer, (sampleBuffer{0.0f, 0.0f, 0.0f}));
}

struct shrinkCase {
    const char* name;
    size_t size, capacity;
    uint64_t freeMemory;
    size_t capacityAfter;
};

// Trimming copies the sound into a block of its size while the old block lives; without room for
// both it leaves the buffer as it is, the same sound either way.
TEST_F(renderContextTest, shrinkingTrimsOnlyWhenTheCopyFits) {
    // Trimming 3 samples out of a block of 10 needs 12 + 40 = 52 bytes; with 51 the capacity stays
    // at 10. The last two rows have nothing to copy, so they succeed with no memory free at all.
    const std::vector<shrinkCase> cases = {
        {"room for both blocks", 3, 10, (3 + 10) * sizeof(float), 3},
        {"a byte short", 3, 10, (3 + 10) * sizeof(float) - 1, 10},
        {"already trimmed", 3, 3, 0, 3},
        {"an empty buffer is freed", 0, 10, 0, 0},
    };
    render.memory = fixedFreeMemory;
    for (const shrinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        sampleBuffer buffer;
        buffer.reserve(c.capacity);
        for (size_t i = 0; i < c.size; ++i)
            buffer.push_back(float(i) + 0.25f);
        const sampleBuffer before = buffer;
        freeBytes = c.freeMemory;
        render.shrink(buffer);
        // The sound must be the same whether or not the trim took place; only the capacity tells
        // the two apart.
        EXPECT_EQ(buffer, before);
        EXPECT_EQ(buffer.capacity(), c.capacityAfter);
    }
}

} // namespace

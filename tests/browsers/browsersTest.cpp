// The project and WAV browsers: what they list and in which order, the second rows, what taps on
// names and play squares ask of the program, and the WAV browser's choice for an effect.

#include "browserTestSupport.h"
#include "browsers/screenProjectOpen.h"
#include "browsers/screenWavOpen.h"
#include "effects/effectWavFile.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace browserTesting;

namespace {

// The magic, the version and the two counts that the probe reads, and nothing of the tracks.
std::vector<unsigned char> headOnlyProject(uint32_t trackCount, uint32_t effectCount) {
    // Builds the head byte by byte: the magic, one byte of version, then each count as four bytes
    // with the lowest first, so 3 tracks become 03 00 00 00. The file ends right after the counts,
    // which is enough to be listed but not to be loaded.
    std::vector<unsigned char> bytes(projectMagic, projectMagic + sizeof projectMagic);
    bytes.push_back(projectVersion);
    for (uint32_t value : {trackCount, effectCount})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    return bytes;
}

// Runs the project browser against the scratch folder. Files must be written before open(),
// because the tests read the list straight after construction, without a paint, and later changes
// to the folder do not reach a browser already built.
class projectBrowserTest : public browserTest {
protected:
    // The one ui object is passed twice, once as the screen context and once as the project
    // browser's own, so everything the browser asks for ends up in the same recorder.
    std::unique_ptr<screenProjectOpen> open() {
        return std::make_unique<screenProjectOpen>(ui, ui, folder.string());
    }
    // The folder's first project is drawn below "Другая папка..." when nothing was opened before.
    static constexpr size_t firstProject = 1;
};

// Fixes both the filter and the order. Letter case is ignored, digits compare as numbers (2 before
// 10), Latin comes before Cyrillic, and ё sorts beside е although its code point lies after я. The
// files are written out of order, so creation order cannot pass for sorting.
TEST_F(projectBrowserTest, listsTheProjectFilesByNameAsAPersonReadsThem) {
    writeProject("zeta.vlm", 1, 1);
    writeProject("Alpha.vlm", 1, 1);
    writeProject("beta 10.vlm", 1, 1);
    writeProject("beta 2.vlm", 1, 1);
    writeProject("a.b.vlm", 1, 1);
    writeProject("Song.VLM", 1, 1);
    writeProject("ёжик.vlm", 1, 1);
    writeProject("Еда.vlm", 1, 1);
    writeProject("яблоко.vlm", 1, 1);
    // The target's own extension keeps it off the list, so the single "link" entry can only come
    // from the symbolic link, which is listed under its own name.
    writeProject("linked target.project", 1, 1);
    makeLink("link.vlm", path("linked target.project"));
    // The promised 3 tracks and 4 effects are absent, yet the file is listed: listing looks at the
    // head alone, and the body matters only when the file is opened.
    writeFile("broken.vlm", headOnlyProject(3, 4));
    // Left out: another extension, none, a wrong magic, a hidden file, a directory, a FIFO, links to
    // a device and to nothing.
    writeProject("other.wav", 1, 1);
    writeProject("noextension", 1, 1);
    writeFile("wrong.vlm", std::vector<unsigned char>(64, 'x'));
    writeProject(".hidden.vlm", 1, 1);
    std::filesystem::create_directory(path("folder.vlm"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a browser that opened
    // each entry without checking its type would hang here instead of failing.
    makeFifo("pipe.vlm");
    makeLink("device.vlm", "/dev/zero");
    makeLink("dangling.vlm", path("nowhere.vlm"));

    auto browser = open();
    EXPECT_EQ(labels(*browser), (std::vector<std::string>{"a.b", "Alpha", "beta 2", "beta 10", "broken",
                                                          "link", "Song", "zeta", "Еда", "ёжик", "яблоко"}));
    // Index 6 counts file lines only: a.b, Alpha, beta 2, beta 10, broken, link, Song. The label
    // drops the extension, while fileName keeps the spelling on disk that later opens the file.
    EXPECT_EQ(lineAt(*browser, 6).fileName, "Song.VLM");
    EXPECT_TRUE(messages.shown.empty());
}

// A missing folder and a folder holding only a WAV file look the same to the user: the same two
// lines and no error message.
TEST_F(projectBrowserTest, aFolderWithoutProjectsOrOneThatCannotBeReadListsNothing) {
    writeWav("sound.wav", 22050, 100);
    const std::vector<std::string> nothing = {"Другая папка...", "Нет проектов"};
    // The temporary browser lives to the end of the full expression, and allTexts returns copies,
    // so nothing refers to it afterwards. lineAt and fileLines hand out references into the
    // browser and need it kept in a variable.
    EXPECT_EQ(allTexts(*open()), nothing);
    auto missing = std::make_unique<screenProjectOpen>(ui, ui, path("missing"));
    EXPECT_EQ(allTexts(*missing), nothing);
    // The heading of an empty folder takes no tap.
    tapLine(*missing, 1, textX());
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_EQ(ui.otherFolderOpens, 0);
}

// The line for another folder is no file line and has no play square of its own: a tap at either x
// asks for the other folder, hence two requests from two taps.
TEST_F(projectBrowserTest, theFirstLineOpensAProjectOfAnotherFolder) {
    writeProject("tune.vlm", 1, 1);
    auto browser = open();
    ASSERT_EQ(allTexts(*browser), (std::vector<std::string>{"Другая папка...", "tune"}));
    for (int32_t x : {textX(), playX()})
        tapLine(*browser, 0, x);
    EXPECT_EQ(ui.otherFolderOpens, 2);
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(ui.playedProjects.empty());
}

TEST_F(projectBrowserTest, theRecentProjectsComeFirstWhereverTheyLie) {
    // The rows show local time, so the zone is fixed before the browser is built; otherwise the
    // expected text would depend on the machine.
    timeZone utc("UTC");
    // writeProject saves in the scratch folder and then renames the file to its final place, so
    // the subfolder has to exist first.
    std::filesystem::create_directory(path("elsewhere"));
    writeProject("elsewhere/far.vlm", 3, 1);
    // The time is set after writing, since writing the file would stamp it with the current time
    // again.
    setModified("elsewhere/far.vlm", utcTime(2009, 3, 5, 7, 4, 9));
    writeProject("near.vlm", 1, 2);
    writeFile("elsewhere/notProject.vlm", std::vector<unsigned char>(64, 'x'));
    // Most recent first; gone, unreadable or no project: left out.
    ui.recent = {path("elsewhere/far.vlm"), path("elsewhere/gone.vlm"), path("elsewhere/notProject.vlm"),
                 path("near.vlm"), path("elsewhere")};
    auto browser = open();
    // Five recent paths leave two entries: one file is gone, one has a wrong magic and one path is
    // a directory. near.vlm appears twice, as a recent project and as a file of the folder,
    // because the two sections do not exclude each other.
    EXPECT_EQ(allTexts(*browser), (std::vector<std::string>{"Другая папка...", "Недавние", "far", "near",
                                                            "Папка проектов", "near"}));
    EXPECT_EQ(infos(*browser)[0], "05.03.2009  07:04:09   3 дор, 3 эф");

    // Rows count every line, headings included: 0 is the other folder, 1 the heading of the recent
    // ones, 2 far, 3 near, 4 the folder's heading, 5 near again.
    tapLine(*browser, 2, textX());
    tapLine(*browser, 3, playX());
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].path, path("elsewhere/far.vlm"));
    EXPECT_EQ(ui.opened[0].trackCount, 3u);
    ASSERT_EQ(ui.playedProjects.size(), 1u);
    EXPECT_EQ(ui.playedProjects[0].name, "near");
    // The headings take no tap.
    tapLine(*browser, 1, textX());
    tapLine(*browser, 4, textX());
    EXPECT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.otherFolderOpens, 0);
    EXPECT_TRUE(messages.shown.empty());
}

// The effect count is the total over all tracks, not the number per track: 2 tracks with 3 effects
// each give 6. Day 5 of month 3 shows that the day comes first and that single digits are padded;
// a project without effects still gets its count.
TEST_F(projectBrowserTest, theSecondRowShowsTheDateDayFirstAndTheCounts) {
    timeZone utc("UTC");
    writeProject("one.vlm", 2, 3);
    setModified("one.vlm", utcTime(2009, 3, 5, 7, 4, 9));
    writeProject("two.vlm", 1, 0);
    setModified("two.vlm", utcTime(2024, 12, 31, 23, 59, 58));
    EXPECT_EQ(infos(*open()), (std::vector<std::string>{"05.03.2009  07:04:09   2 дор, 6 эф",
                                                        "31.12.2024  23:59:58   1 дор, 0 эф"}));
}

// writeProject names every project "written" before saving, so the names "a.b" and "Song" can only
// come from the file names. Only the last extension is cut, and the path keeps its upper case VLM,
// which matters where file names are case sensitive.
TEST_F(projectBrowserTest, aTapOnANameOpensThatProjectUnderItsRealName) {
    writeProject("a.b.vlm", 2, 1);
    writeProject("Song.VLM", 3, 1);
    auto browser = open();

    tapLine(*browser, firstProject, textX());
    tapLine(*browser, firstProject + 1, textX());
    // An ASSERT rather than an EXPECT, because the lines below index into the vector and would
    // read past its end if a tap had asked for nothing.
    ASSERT_EQ(ui.opened.size(), 2u);
    EXPECT_EQ(ui.opened[0].name, "a.b");
    EXPECT_EQ(ui.opened[0].path, path("a.b.vlm"));
    EXPECT_EQ(ui.opened[0].trackCount, 2u);
    EXPECT_EQ(ui.opened[1].name, "Song");
    EXPECT_EQ(ui.opened[1].path, path("Song.VLM"));
    EXPECT_EQ(ui.opened[1].trackCount, 3u);
    EXPECT_TRUE(ui.playedProjects.empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(projectBrowserTest, aTapOnThePlaySquarePlaysTheProjectWithoutOpeningIt) {
    writeProject("tune.vlm", 2, 1);
    auto browser = open();
    tapLine(*browser, firstProject, playX());
    ASSERT_EQ(ui.playedProjects.size(), 1u);
    EXPECT_EQ(ui.playedProjects[0].name, "tune");
    EXPECT_EQ(ui.playedProjects[0].trackCount, 2u);
    EXPECT_TRUE(ui.opened.empty());
    // The context holds no project unless a test puts one there, so null here means that playing
    // left the open project alone.
    EXPECT_EQ(ui.project(), nullptr);
    EXPECT_EQ(labels(*browser), std::vector<std::string>{"tune"});
}

// The counterpart of reading only the head when listing: the damage shows up when a tap loads the
// whole file. Opening and playing both have to report it, ask nothing of the program and leave the
// list as it was.
TEST_F(projectBrowserTest, aListedFileWithABrokenBodyFailsWhenTappedAndTheBrowserStays) {
    writeFile("broken.vlm", headOnlyProject(3, 4));
    auto browser = open();
    ASSERT_EQ(labels(*browser), std::vector<std::string>{"broken"});
    // Only the end of the row is compared, since the file was written just now and its date
    // differs with each run.
    EXPECT_TRUE(infos(*browser)[0].ends_with("   3 дор, 4 эф")) << infos(*browser)[0];

    for (int32_t x : {textX(), playX()}) {
        // Cleared for each tap, so that the comparison below shows exactly one message per tap and
        // not the sum of both.
        messages.shown.clear();
        tapLine(*browser, firstProject, x);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Ошибка формата файла!"}) << x;
    }
    EXPECT_TRUE(ui.opened.empty());
    EXPECT_TRUE(ui.playedProjects.empty());
    EXPECT_EQ(labels(*browser), std::vector<std::string>{"broken"});
}

// The type is checked again at the tap, because the list may be out of date by then. Without that
// check, opening the FIFO would block the program waiting for a writer, and this test would never
// end.
TEST_F(projectBrowserTest, aFileReplacedByAFifoAfterListingIsNotWaitedOn) {
    writeProject("tune.vlm", 1, 1);
    auto browser = open();
    std::filesystem::remove(path("tune.vlm"));
    makeFifo("tune.vlm");
    tapLine(*browser, firstProject, textX());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Ошибка открытия файла проекта!\n" +
                                                         path("tune.vlm") + ": это не обычный файл"});
    EXPECT_TRUE(ui.opened.empty());
}

// A byte that is not valid UTF-8, a line break and an escape character each become one replacement
// character in the label. The label is therefore no key to the file: two different names could
// look alike, and opening goes by the original bytes.
TEST_F(projectBrowserTest, namesThatAreNoProperTextAreShownSafely) {
    writeProject("bad\xff name.vlm", 1, 1);
    writeProject("two\nlines\x1b.vlm", 1, 1);
    auto browser = open();
    EXPECT_EQ(labels(*browser), (std::vector<std::string>{"bad\uFFFD name", "two\uFFFDlines\uFFFD"}));
    // Opened by the bytes it has.
    tapLine(*browser, firstProject, textX());
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0].path, path("bad\xff name.vlm"));
}

// Runs the WAV browser on behalf of one effect in an open project. A choice changes that effect,
// and the tests compare against its first file name, "old", to see whether anything was stored.
class wavBrowserTest : public browserTest {
protected:
    // Order matters: the base class sets up the scratch folder that path() refers to, and the
    // effect must be inside its track before target is taken. ui.held owns the effect; target is a
    // plain pointer that is valid only while that project exists.
    void SetUp() override {
        browserTest::SetUp();
        ui.held = std::make_unique<soundProject>();
        auto track = newTrack();
        track->effects.push_back(std::make_unique<effectWavFile>(0, "old"));
        ui.held->tracks.push_back(std::move(track));
        target = static_cast<effectWavFile*>(ui.held->tracks[0]->effects[0].get());
        cache.emplace("XDG_CACHE_HOME", path("cache"));
    }
    // Restores the environment variable before the base class tears down, the reverse of the order
    // in SetUp.
    void TearDown() override {
        cache.reset();
        browserTest::TearDown();
    }
    // The browser is given the pointer to the effect it chooses for, so the project that owns the
    // effect has to outlive the browser or be kept by the test.
    std::unique_ptr<screenWavOpen> open() {
        return std::make_unique<screenWavOpen>(ui, ui, folder.string(), target);
    }
    // A tone of durationMs written by libsndfile in its format (SF_FORMAT_...) with the channels.
    void writeSound(const std::string& name, int format, uint32_t rate, int channels, uint32_t durationMs) {
        // Zeroed first; for writing, libsndfile takes the rate, the channel count and the format
        // from this structure.
        SF_INFO info{};
        info.samplerate = int(rate);
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // A frame is one sample for every channel. The product is formed in 64 bits and the
        // division rounds down: 250 ms at 22050 Hz give 5512 frames, not 5512.5.
        const size_t frames = size_t(uint64_t(rate) * durationMs / 1000);
        std::vector<float> samples(frames * size_t(channels));
        // Samples are interleaved, so the integer division i / channels gives the frame, and both
        // channels of a stereo file carry the same value at the same moment.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i / size_t(channels)) / rate));
        // sf_writef_float counts in frames, not in samples; passing samples.size() for a stereo
        // file would read twice as far as the buffer reaches.
        EXPECT_EQ(sf_writef_float(file, samples.data(), sf_count_t(frames)), sf_count_t(frames));
        // The close is checked as well, since data may still be written out at that point.
        EXPECT_EQ(sf_close(file), 0);
    }

    effectWavFile* target = nullptr;
    // Sounds of other kinds are decoded into the scratch folder, never into the user's cache.
    std::optional<scopedVariable> cache;
};

// The extension in any letter case puts a regular file, or a link to one, on the list; its
// contents decide only whether it is readable. So a WAV file named other.vlm is missing, while
// garbage.wav is listed.
TEST_F(wavBrowserTest, listsTheWavFilesTheProgramReadsByName) {
    writeWav("drum.wav", 22050, 500);
    writeWav("Bell.WAV", 44100, 500);
    writeWav("clap.Wav", 11025, 500);
    makeLink("link.wav", path("drum.wav"));
    writeFile("garbage.wav", std::vector<unsigned char>(100, 'g'));
    // Four bytes are the start of a RIFF header and nothing more, so the reader meets the end of
    // the file inside the header.
    writeFile("short.wav", {'R', 'I', 'F', 'F'});
    writeWav("other.vlm", 22050, 500);
    std::filesystem::create_directory(path("folder.wav"));
    makeFifo("pipe.wav");
    makeLink("device.wav", "/dev/zero");

    auto browser = open();
    // Files that are no sound are listed too, grey, with the reason in their second row.
    EXPECT_EQ(labels(*browser),
              (std::vector<std::string>{"Bell", "clap", "drum", "garbage", "link", "short"}));
    std::vector<bool> readable;
    for (const fileLine* line : fileLines(*browser))
        readable.push_back(line->readable);
    // In label order: Bell, clap and drum can be read, garbage cannot, link can through its
    // target, and short cannot.
    EXPECT_EQ(readable, (std::vector<bool>{true, true, true, false, true, false}));
    EXPECT_TRUE(screenWavOpen::folderHasWavFiles(folder.string()));
}

// Covers the kinds that are decoded by libsndfile. Three files share the label "tone", so their
// order is told from the other columns: the rate singles out the AIFF file, and only the kind
// separates FLAC from OGG, whose second rows are identical.
TEST_F(wavBrowserTest, listsEverySoundFileWithItsKindAndTheUnreadableWithTheReason) {
    timeZone utc("UTC");
    writeSound("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 1500);
    writeSound("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, 250);
    writeSound("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 1000);
    writeSound("tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 1000);
    writeSound("tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 2000);
    writeFile("text.flac", std::vector<unsigned char>(200, 't'));
    for (const char* name : {"stereo.wav", "float.wav", "tone.flac", "tone.ogg", "tone.aiff", "text.flac"})
        setModified(name, utcTime(2009, 3, 5, 7, 4, 9));
    writeProject("project.vlm", 1, 1); // no sound file

    auto browser = open();
    EXPECT_EQ(labels(*browser),
              (std::vector<std::string>{"float", "stereo", "text", "tone", "tone", "tone"}));
    // The duration is worked out from the frames in the file and cut to whole milliseconds: 5512 /
    // 22050 s is 249.98 ms and shows as 0.249, although 250 ms were asked for.
    EXPECT_EQ(infos(*browser), (std::vector<std::string>{
                                   "05.03.2009  07:04:09   0.249 сек, 22050 Гц",
                                   "05.03.2009  07:04:09   1.500 сек, 48000 Гц",
                                   "05.03.2009  07:04:09   формат не поддерживается",
                                   "05.03.2009  07:04:09   2.000 сек, 8000 Гц",
                                   "05.03.2009  07:04:09   1.000 сек, 44100 Гц",
                                   "05.03.2009  07:04:09   1.000 сек, 44100 Гц",
                               }));
    std::vector<std::string> kinds;
    for (const fileLine* line : fileLines(*browser))
        kinds.push_back(line->kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"WAV 32 бит float", "WAV 24 бит", "", "AIFF 16 бит", "FLAC",
                                               "OGG Vorbis"}));
    EXPECT_FALSE(lineAt(*browser, 2).readable);

    // The kind at the right end of the name's row, in the second row's colour; the name left of it.
    paint(*browser);
    // The play square is as wide as the row is high, so the text part ends at u - r. The kind is
    // right-aligned there, and its left edge follows from its width in the same font.
    const int32_t r = browser->rowHeight, u = browser->usableWidth();
    deviceContext measure(picture);
    measure.selectFont(browser->normalFont);
    const int32_t kindLeft = u - r - measure.textExtent("WAV 32 бит float").width;
    // Row 0 is "float". Only the upper half is searched, since the lower half holds the date and
    // the rate in the same colour and would satisfy the count by itself.
    EXPECT_GT(uiTesting::countOf(picture, {kindLeft, 0, u - r, r / 2}, fileInfoColour), 0);
    EXPECT_EQ(uiTesting::countOf(picture, {10, 0, kindLeft, r / 2}, fileInfoColour), 0);
}

// An unreadable file is shown but inert: a tap on the name and one on the play square both give
// the reason. The second half compares pixels with a bare line bar drawn by the same skin.
TEST_F(wavBrowserTest, aFileTheProgramCannotReadSaysWhyAndIsNeitherChosenNorPlayed) {
    writeFile("text.flac", std::vector<unsigned char>(200, 't'));
    auto browser = open();
    ASSERT_EQ(labels(*browser), std::vector<std::string>{"text"});
    for (int32_t x : {textX(), playX()}) {
        messages.shown.clear();
        tapLine(*browser, 0, x);
        EXPECT_EQ(messages.texts(),
                  std::vector<std::string>{"Файл text не читается: формат не поддерживается"});
    }
    EXPECT_EQ(target->fileName, std::optional<std::string>("old"));
    EXPECT_TRUE(ui.playedWavs.empty());
    EXPECT_EQ(ui.changes, 0);
    EXPECT_EQ(ui.childCloses, 0);
    // The file is listed, yet the folder does not count as having WAV files, because that question
    // is about files that can be chosen.
    EXPECT_FALSE(screenWavOpen::folderHasWavFiles(folder.string())) << "nothing there to choose";

    // Drawn grey, without the play square.
    paint(*browser);
    const int32_t r = browser->rowHeight, u = browser->usableWidth();
    bitmap bar(u, r, uiTesting::untouched);
    {
        deviceContext dc(bar);
        browser->activeSkin->drawLineBar(dc, u, r, lineBar::whole);
    }
    const rect text{10, 0, u - r, r};
    EXPECT_GT(uiTesting::countOf(picture, text, greyedColour), 0);
    // The skin's bar may contain black pixels itself, so the count is compared with that of the
    // bare bar instead of with zero.
    EXPECT_EQ(uiTesting::countOf(picture, text, black), uiTesting::countOf(bar, text, black)) << "black text";
    EXPECT_EQ(uiTesting::countOf(picture, text, fileInfoColour), 0);
    auto play = browser->activeSkin->playBitmap.get();
    ASSERT_NE(play, nullptr);
    const rect square = fileLine::playSquare(ui.metrics, u, r);
    // Counts the pixels of the play picture, those in the key colour aside, that turn up in the
    // row. The offset of 1 skips the picture's first column and row. Some pixels of the bar may
    // match by chance, so up to a tenth of the square is tolerated.
    int32_t shown = 0;
    for (int32_t y = 0; y < square.height(); ++y)
        for (int32_t x = 0; x < square.width(); ++x)
            shown += play->pixel(1 + x, 1 + y) != skinKeyColour &&
                     picture.pixel(square.left + x, square.top + y) == play->pixel(1 + x, 1 + y);
    EXPECT_LT(shown, square.width() * square.height() / 10) << "the play square is drawn";
}

// The effect's length follows the file chosen while it is the program's own: a new effect's, or
// the one the last choice gave; a length the user set stays.
TEST_F(wavBrowserTest, choosingAFileGivesTheEffectItsDurationWhenTheLengthWasNotTheUsers) {
    // Both durations give whole numbers of samples, 17640 and 55125, so the files measure exactly
    // 800 and 1250 ms and no rounding blurs the comparison of lengths.
    writeWav("old.wav", 22050, 800);
    writeSound("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1250);
    struct lengthCase {
        const char* what;
        std::optional<std::string> before;
        int32_t lengthMs, fileStartMs, expected;
    };
    // The length counts as the program's own if there was no file before, or if it equals the old
    // file's duration less the start: 700 = 800 - 100, so the new length is 1250 - 100 = 1150. A
    // length of 1234 fits no such sum and stays. A start of 2000 lies past 1250 and leaves nothing
    // to play, and a missing old file cannot be measured, so both keep their length.
    const lengthCase cases[] = {
        {"a new effect", std::nullopt, 3000, 0, 1250},
        {"a new effect starting into the file", std::nullopt, 3000, 250, 1000},
        {"a new effect starting past the file's end", std::nullopt, 3000, 2000, 3000},
        {"the length the last file gave", "old.wav", 800, 0, 1250},
        {"the last file's length from the start", "old.wav", 700, 100, 1150},
        {"a length the user set", "old.wav", 1234, 0, 1234},
        {"a last file that is gone", "gone.wav", 800, 0, 800},
    };
    for (const lengthCase& c : cases) {
        // All three fields are set anew for each case, because the tap of the case before has
        // changed the file name and perhaps the length.
        target->fileName = c.before;
        target->lengthMs = c.lengthMs;
        target->fileStartMs = c.fileStartMs;
        auto browser = open();
        ASSERT_EQ(labels(*browser), (std::vector<std::string>{"old", "tone"}));
        tapLine(*browser, 1, textX());
        EXPECT_EQ(target->fileName, std::optional<std::string>("tone.flac")) << c.what;
        EXPECT_EQ(target->lengthMs, c.expected) << c.what;
    }
}

// The path handed over is not that of the FLAC file but of a decoded WAV file, which
// wavFile::probe can read. Rate and duration have to survive the conversion: 16000 frames at 32000
// Hz are 500 ms.
TEST_F(wavBrowserTest, thePlaySquareOfAnotherKindPlaysItAsTheSixteenBitSoundItIsReadAs) {
    writeSound("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 32000, 2, 500);
    auto browser = open();
    tapLine(*browser, 0, playX());
    ASSERT_EQ(ui.playedWavs.size(), 1u);
    EXPECT_NE(ui.playedWavs[0], path("tone.flac"));
    uint32_t rate = 0, durationMs = 0;
    EXPECT_TRUE(wavFile::probe(ui.playedWavs[0], rate, durationMs)) << ui.playedWavs[0];
    EXPECT_EQ(rate, 32000u);
    EXPECT_EQ(durationMs, 500u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(wavBrowserTest, theSecondRowShowsTheDateTheDurationAndTheRate) {
    timeZone utc("UTC");
    struct wavCase {
        const char* name;
        uint32_t rate;
        uint32_t durationMs;
        const char* expected;
    };
    // The edges of the format: below one second the leading zero stays, 61 seconds are not turned
    // into minutes, and a file without any samples is still listed, with a duration of zero.
    const wavCase cases[] = {
        {"a.wav", 22050, 2500, "05.03.2009  07:04:09   2.500 сек, 22050 Гц"},
        {"b.wav", 8000, 999, "05.03.2009  07:04:09   0.999 сек, 8000 Гц"},
        {"c.wav", 11025, 61000, "05.03.2009  07:04:09   61.000 сек, 11025 Гц"},
        {"d.wav", 44100, 0, "05.03.2009  07:04:09   0.000 сек, 44100 Гц"},
    };
    std::vector<std::string> expected;
    for (const wavCase& c : cases) {
        writeWav(c.name, c.rate, c.durationMs);
        setModified(c.name, utcTime(2009, 3, 5, 7, 4, 9));
        expected.push_back(c.expected);
    }
    EXPECT_EQ(infos(*open()), expected);
}

// The effect keeps the name the folder has, extension and letter case included, so that the file
// chosen is the file that plays: "Drum.WAV" is no "Drum.wav".
TEST_F(wavBrowserTest, aTapOnANameGivesTheEffectTheRealFileNameAndGoesBack) {
    writeWav("a.b.wav", 22050, 100);
    writeWav("Drum.WAV", 22050, 100);
    struct choice {
        size_t row;
        const char* stored;
    };
    for (choice c : {choice{0, "a.b.wav"}, choice{1, "Drum.WAV"}}) {
        auto browser = open();
        // The recorder keeps counting through the loop, so each choice is measured against the
        // counts just before it: one change and one step back per tap.
        int changes = ui.changes, closes = ui.childCloses;
        tapLine(*browser, c.row, textX());
        EXPECT_EQ(target->fileName, std::optional<std::string>(c.stored));
        EXPECT_EQ(target->fileInFolder(), c.stored);
        EXPECT_EQ(ui.changes, changes + 1);
        EXPECT_EQ(ui.childCloses, closes + 1);
    }
    EXPECT_TRUE(ui.playedWavs.empty());
}

// A 16-bit WAV file is played from where it lies, unlike the other kinds. Listening is no choice:
// the effect keeps its file, and the browser stays open.
TEST_F(wavBrowserTest, aTapOnThePlaySquarePlaysTheFileByItsFullRealPath) {
    writeWav("Drum.WAV", 22050, 100);
    auto browser = open();
    tapLine(*browser, 0, playX());
    EXPECT_EQ(ui.playedWavs, std::vector<std::string>{path("Drum.WAV")});
    EXPECT_EQ(target->fileName, std::optional<std::string>("old"));
    EXPECT_EQ(ui.changes, 0);
    EXPECT_EQ(ui.childCloses, 0);
}

// The row still says the file is readable, so the tap has to look again. A FIFO in its place must
// be turned down without waiting for a writer.
TEST_F(wavBrowserTest, aFileSpoiledAfterListingIsNotPlayed) {
    writeWav("drum.wav", 22050, 100);
    auto browser = open();
    std::filesystem::remove(path("drum.wav"));
    makeFifo("drum.wav");
    tapLine(*browser, 0, playX());
    EXPECT_TRUE(ui.playedWavs.empty());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Неверный формат WAV файла"});
}

// Playing needs only the path, which can hold any bytes, so the odd name is no obstacle there.
// Storing it in the project is refused with a message, and the browser stays so that another file
// can be chosen.
TEST_F(wavBrowserTest, aNameThatIsNoTextIsPlayedButNotStoredInTheProject) {
    writeWav("bad\xff.wav", 22050, 100);
    auto browser = open();
    EXPECT_EQ(labels(*browser), std::vector<std::string>{"bad\uFFFD"});
    tapLine(*browser, 0, playX());
    EXPECT_EQ(ui.playedWavs, std::vector<std::string>{path("bad\xff.wav")});
    tapLine(*browser, 0, textX());
    EXPECT_EQ(target->fileName, std::optional<std::string>("old"));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Недопустимое имя WAV файла!"});
    EXPECT_EQ(ui.childCloses, 0);
}

TEST_F(wavBrowserTest, aChoiceForAnEffectNoLongerInTheOpenProjectOnlyGoesBack) {
    writeWav("drum.wav", 22050, 100);
    auto browser = open();
    // Moving the project out makes ui.project() null while the local variable keeps the effect
    // alive. Letting the project be destroyed instead would leave target dangling, and the check
    // of its file name below would read freed memory.
    auto closed = std::move(ui.held); // the shell closed the project beneath the browser
    tapLine(*browser, 0, textX());
    EXPECT_EQ(target->fileName, std::optional<std::string>("old"));
    EXPECT_EQ(ui.changes, 0);
    EXPECT_EQ(ui.childCloses, 1);
}

TEST_F(wavBrowserTest, escapeOrATapOnAnEmptyListGoesBackUnchanged) {
    writeWav("drum.wav", 22050, 100);
    auto full = open();
    full->key(keyEscape);
    EXPECT_EQ(ui.childCloses, 1);
    // Return does nothing in this browser, so the count stays at the 1 that Escape brought.
    full->key(keyReturn);
    EXPECT_EQ(ui.childCloses, 1);

    std::filesystem::remove(path("drum.wav"));
    auto empty = open();
    ASSERT_TRUE(empty->lines.empty());
    // Painted first because a tap relies on what the last paint stored. With no lines, a tap on
    // the list goes back just as Escape does.
    paint(*empty);
    empty->tap(10, 10);
    EXPECT_EQ(ui.childCloses, 2);
    EXPECT_EQ(target->fileName, std::optional<std::string>("old"));
    EXPECT_EQ(ui.changes, 0);
}

TEST_F(wavBrowserTest, theFolderHoldsWavFilesOnlyWhenOneWouldBeListed) {
    EXPECT_FALSE(screenWavOpen::folderHasWavFiles(folder.string()));
    // None of these may count, not even garbage.wav, which the browser does list but in grey. The
    // hidden file and sound.vlm hold good sound and fail by their names alone.
    writeFile("garbage.wav", std::vector<unsigned char>(100, 'g'));
    makeFifo("pipe.wav");
    makeLink("device.wav", "/dev/zero");
    std::filesystem::create_directory(path("folder.wav"));
    writeWav(".hidden.wav", 22050, 100);
    writeWav("sound.vlm", 22050, 100);
    EXPECT_FALSE(screenWavOpen::folderHasWavFiles(folder.string()));
    EXPECT_FALSE(screenWavOpen::folderHasWavFiles(path("missing")));
    writeWav("Real.WAV", 22050, 100);
    EXPECT_TRUE(screenWavOpen::folderHasWavFiles(folder.string()));
}

// ---- a folder with nothing to list

// The box around the pixels of the picture that are not the background stripes.
rect drawnOverBackground(const bitmap& picture) {
    // The stripes repeat from the top left corner, so each pixel is compared with the tile at its
    // position modulo the tile's size.
    auto stripes = loadResourceBitmap(137);
    // Starts inside out, with left and top at the far edges and right and bottom at zero, so the
    // first differing pixel sets all four sides. If nothing differs, left stays greater than
    // right, which callers use to tell an empty picture. Right and bottom are exclusive.
    rect box{picture.width(), picture.height(), 0, 0};
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != stripes->pixel(x % stripes->width(), y % stripes->height()))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
}

TEST_F(wavBrowserTest, anEmptyBrowserSaysThatThereIsNothingToList) {
    // Holds a function rather than a finished browser, since the browser has to be built after
    // useDisplay has set the metrics for the size under test.
    struct emptyCase {
        const char* said;
        std::function<std::unique_ptr<fileBrowser>()> make;
    };
    // The project browser says it on a line of its own, below "Другая папка...".
    const emptyCase cases[] = {
        {"Нет WAV файлов", [&] { return std::make_unique<screenWavOpen>(ui, ui, folder.string(), target); }},
    };
    for (const auto& size : {uiTesting::smallDisplay, uiTesting::largeDisplay}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.said) + " at " + std::to_string(size.width));
            useDisplay(size);
            auto browser = c.make();
            ASSERT_TRUE(browser->lines.empty());
            EXPECT_EQ(browser->emptyText, c.said);
            // paint() replaces the picture only when its size differs from the display's, so an
            // empty bitmap forces a fresh one without remains of an earlier paint.
            picture = bitmap();
            paint(*browser);
            // The words in black in the middle of the first row, in the bold font.
            deviceContext measure(picture);
            measure.selectFont(browser->boldFont);
            const size2d words = measure.textExtent(c.said);
            const rect box = drawnOverBackground(picture);
            ASSERT_LT(box.left, box.right) << "nothing but the background";
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.bottom, int32_t(browser->rowHeight));
            // A box centred on the display has left + right equal to the width. The tolerance of 3
            // allows for the inked pixels being slightly narrower than the measured text, as in
            // the width check below.
            EXPECT_NEAR(box.left + box.right, size.width, 3);
            EXPECT_NEAR(box.width(), words.width, 3);
            EXPECT_GT(uiTesting::countOf(picture, box, black), 0);
        }
    }
}

TEST_F(wavBrowserTest, aBrowserWithFilesDrawsThemAndNotTheEmptyText) {
    writeProject("tune.vlm", 1, 1);
    writeWav("drum.wav", 22050, 100);
    std::vector<std::unique_ptr<fileBrowser>> browsers;
    browsers.push_back(std::make_unique<screenProjectOpen>(ui, ui, folder.string()));
    browsers.push_back(std::make_unique<screenWavOpen>(ui, ui, folder.string(), target));
    for (auto& browser : browsers) {
        ASSERT_EQ(labels(*browser).size(), 1u);
        picture = bitmap();
        // The project browser has two lines here, its first one and the project, and the WAV
        // browser has one. The exclusive bottom of the box is therefore exactly the lines times
        // the row height; an empty text drawn lower down would push it further.
        paint(*browser);
        // Only the lines' two rows each; below them the stripes alone.
        EXPECT_EQ(drawnOverBackground(picture).bottom, int32_t(browser->lines.size() * browser->rowHeight));
    }
}

// ---- a list longer than the screen

// Eight files: one more than the seven whole lines that fit, on either screen size.
constexpr int listedFiles = 8;

TEST_F(wavBrowserTest, theListKeysScrollTheWavBrowserAsTheyScrollTheProjectBrowser) {
    // The names are padded to two digits, 00 to 19, and both browsers come to 20 lines so that one
    // table of keys fits both.
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d", i);
        writeWav(std::string(name) + ".wav", 22050, 100);
        // Twenty lines in each: the project browser's first is "Другая папка...".
        if (i < 19)
            writeProject(std::string(name) + ".vlm", 1, 1);
    }
    // Seven lines fit a page: page down moves by seven while more than a page remains, End shows
    // the last full page.
    struct keyCase {
        int key;
        uint32_t topLine;
    };
    const keyCase cases[] = {
        {keyUp, 0},   {keyDown, 1},      {keyDown, 2},  {keyPageDown, 9}, {keyPageUp, 2}, {keyUp, 1},
        {keyEnd, 13}, {keyPageDown, 13}, {keyDown, 14}, {keyHome, 0},     {keyPageUp, 0}, {keyPageDown, 7},
    };
    std::vector<std::unique_ptr<fileBrowser>> browsers;
    browsers.push_back(std::make_unique<screenProjectOpen>(ui, ui, folder.string()));
    browsers.push_back(open());
    for (auto& browser : browsers) {
        ASSERT_EQ(browser->lines.size(), 20u);
        // The scroll bar's width is checked only after a paint, and each key is followed by
        // another, as in the running program.
        paint(*browser);
        ASSERT_NE(browser->scrollBarWidth, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            browser->key(cases[i].key);
            paint(*browser);
            EXPECT_EQ(browser->topLine, cases[i].topLine) << "key " << i;
        }
    }
    EXPECT_EQ(ui.childCloses, 0) << "no scrolling key leaves the browser";
}

// The second row with the scroll bar showing: what the file holds is drawn whole at the right end
// of the text part (left of the play square), the date from the left edge in what remains.
TEST_F(wavBrowserTest, theSecondRowKeepsTheRateWholeBesideTheScrollBar) {
    timeZone utc("UTC");
    for (int i = 0; i < listedFiles; ++i) {
        const std::string name = std::to_string(i) + ".wav";
        writeWav(name, 22050, 2500);
        setModified(name, utcTime(2009, 3, 5, 7, 4, 9));
    }
    for (const auto& size : {uiTesting::smallDisplay, uiTesting::largeDisplay}) {
        SCOPED_TRACE(size.width);
        useDisplay(size);
        auto browser = open();
        picture = bitmap();
        paint(*browser);
        ASSERT_NE(browser->scrollBarWidth, 0);
        const int32_t u = browser->usableWidth(), r = browser->rowHeight;

        // The first line's bar alone, and that bar with only "2.500 сек, 22050 Гц" drawn where it
        // belongs.
        // A line draws on a fresh buffer: black pen, white brush, transparent text.
        auto fresh = [](deviceContext& dc) {
            dc.selectPen(blackPen());
            dc.selectBrush(whiteBrush());
            dc.setBackgroundMode(backgroundMode::transparent);
        };
        // Two references for the first line: the bare bar, to find where anything was drawn, and
        // the bar with the expected text, to compare the browser's pixels with.
        bitmap bar(u, r, uiTesting::untouched), held(u, r, uiTesting::untouched);
        for (bitmap* each : {&bar, &held}) {
            deviceContext dc(*each);
            fresh(dc);
            browser->activeSkin->drawLineBar(dc, u, r, lineBar::whole);
        }
        deviceContext dc(held);
        fresh(dc);
        dc.selectFont(browser->normalFont);
        dc.setTextColour(fileInfoColour);
        const std::string rate = "2.500 сек, 22050 Гц";
        // Right-aligned to u - r, the edge of the play square, in the lower half of the row. Font,
        // colour and rectangle have to match the browser's own drawing, as the comparison is pixel
        // by pixel.
        dc.drawText(rate, {10, r / 2, u - r, r + 1}, textRight | textTop | textSingleLine);
        const int32_t rateLeft = u - r - dc.textExtent(rate).width;

        // differing must be zero for the text to be whole, but that would also hold if nothing had
        // been drawn in either picture; inked rules this out by showing that the reference does
        // contain text.
        int32_t differing = 0, inked = 0, dateInk = 0;
        for (int32_t y = r / 2; y < r; ++y) {
            for (int32_t x = rateLeft; x < u - r; ++x) {
                differing += picture.pixel(x, y) != held.pixel(x, y);
                inked += held.pixel(x, y) != bar.pixel(x, y);
            }
            // Stops halfway to the rate, so that ink found here belongs to the date and not to the
            // text at the right end.
            for (int32_t x = 10; x < rateLeft / 2; ++x)
                dateInk += picture.pixel(x, y) != bar.pixel(x, y);
        }
        EXPECT_GT(inked, 0);
        EXPECT_EQ(differing, 0) << "the duration and the rate are not drawn whole at the right end";
        EXPECT_GT(dateInk, 0) << "no date at the left";
    }
}

} // namespace

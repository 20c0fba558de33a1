/*
 * Checks how projects are saved, loaded, closed and probed, both against bytes built by hand and
 * by round trips. byteWriter spells out the expected file without the saver, so an error that
 * saver and loader share would still be seen. The tests work in the fixture's folder, queue the
 * user's answers in messages.answers before a call and read what was shown from messages.shown.
 * What might hang, hit a size limit or be killed runs in a child process, and there the verdict
 * comes back as an exit code or is read from the files left behind.
 */
#include "engine/projectFile.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/binaryIo.h"
#include "engine/childProcess.h"
#include "engine/projectContext.h"
#include "engine/safeFile.h"
#include "engine/soundProject.h"
#include "testSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using byteVector = std::vector<unsigned char>;

// Builds the expected bytes of a file field by field, little-endian.
struct byteWriter {
    // The writing methods append here and return the writer, so a chain of calls reads in the
    // order of the file.
    byteVector bytes;

    byteWriter& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    byteWriter& u32(uint32_t v) {
        // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    // The conversion keeps the bit pattern, so -2 is stored as FE FF FF FF.
    byteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    byteWriter& u16(uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        return *this;
    }
    byteWriter& curve(const formCurve& c) {
        for (int16_t v : c)
            u16(static_cast<uint16_t>(v));
        return *this;
    }
    // Writes the UTF-16 units alone; a caller adds the count before them and the closing zero
    // after them where the layout has these.
    byteWriter& text(const std::u16string& s) {
        for (char16_t unit : s)
            u16(unit);
        return *this;
    }
    byteWriter& raw(const byteVector& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // 31 characters and the NUL make the 32 bytes that the assertion holds fixed; the offsets used
    // in the tests below count on them.
    byteWriter& magic() {
        const char text[] = "VELMO sound project file format";
        static_assert(sizeof text == 32);
        bytes.insert(bytes.end(), text, text + sizeof text); // with its NUL
        return *this;
    }
    // Magic, version and the two counts.
    byteWriter& header(uint32_t tracks, uint32_t effects, uint8_t version = 1) {
        // 32 bytes of magic, 1 of version and two counts of 4 make 41 bytes. The second count is
        // the total of effects over all the tracks, not that of one track.
        return magic().u8(version).u32(tracks).u32(effects);
    }
};

// Relies on the program's own fillFormCurve, so bytes expected from it check how a curve is
// stored, not its shape. distinctCurve gives points that do not depend on it.
formCurve shaped(char code) {
    formCurve c;
    fillFormCurve(c, code);
    return c;
}

formCurve distinctCurve() {
    formCurve c;
    // Runs from -16000 to 1023 * 31 - 16000 = 15713, within 16 bits and with no value twice, so a
    // swapped, shifted or dropped point changes the result.
    for (int i = 0; i < formCurveSize; ++i)
        c[i] = static_cast<int16_t>(i * 31 - 16000);
    return c;
}

byteVector generatorPayload(int32_t start, int32_t length, int32_t strength, int32_t frequency,
                            const formCurve& curve) {
    // Four fields of 4 bytes and 1024 points of 2 bytes: 16 + 2048 = 2064 bytes.
    return byteWriter().i32(start).i32(length).i32(strength).i32(frequency).curve(curve).bytes;
}

// An enabled default generator as the loader expects it after its type byte.
byteVector defaultGeneratorRecord() {
    // 0x80 is the enabled bit over type code 0, the generator. With its type byte the record takes
    // 2065 bytes.
    return byteWriter().u8(0x80).raw(generatorPayload(0, 3000, 100, 1000, shaped('s'))).bytes;
}

// Every stored field of an effect, whatever its class.
struct effectState {
    uint8_t typeCode = 0xFF;
    bool enabled = false;
    std::vector<int32_t> numbers;
    std::optional<formCurve> curve;
    std::optional<std::string> name;
    bool operator==(const effectState&) const = default;
};

void PrintTo(const effectState& s, std::ostream* os) {
    *os << "type " << int(s.typeCode) << (s.enabled ? " on" : " off") << " numbers";
    for (int32_t n : s.numbers)
        *os << ' ' << n;
    // Two points from the start and the last one are enough to recognise a curve in a failure
    // message without printing all 1024.
    if (s.curve)
        *os << " curve " << (*s.curve)[0] << ',' << (*s.curve)[1] << ",..," << (*s.curve)[1023];
    if (s.name)
        *os << " name '" << *s.name << "'";
}

// Finds the class by trying the casts in turn. The amplifier and the acceleration both end in the
// envelopeEffect branch and are told apart by typeCode alone. A class that no branch knows fails
// the test instead of comparing equal with too few fields, so a new effect with new fields needs a
// branch here.
effectState stateOf(const soundEffect& e) {
    effectState s{e.typeCode, e.enabled, {e.lengthMs}, {}, {}};
    if (auto* g = dynamic_cast<const effectGenerate*>(&e)) {
        s.numbers.insert(s.numbers.end(), {g->startMs, g->strength, g->frequencyHz});
        s.curve = g->curve;
    } else if (auto* v = dynamic_cast<const envelopeEffect*>(&e)) {
        s.numbers.insert(s.numbers.end(), {v->startMs, v->strength});
        s.curve = v->curve;
    } else if (auto* r = dynamic_cast<const effectRepeat*>(&e)) {
        s.numbers.insert(s.numbers.end(), {r->count, r->periodMs, r->strength});
    } else if (auto* n = dynamic_cast<const effectNoise*>(&e)) {
        s.numbers.insert(s.numbers.end(), {n->startMs, n->strength});
    } else if (auto* b = dynamic_cast<const effectReverse*>(&e)) {
        s.numbers.push_back(b->startMs);
    } else if (auto* w = dynamic_cast<const effectWavFile*>(&e)) {
        s.numbers.insert(s.numbers.end(), {w->startMs, w->fileStartMs});
        s.name = w->fileName;
    } else if (auto* c = dynamic_cast<const effectRecord*>(&e)) {
        s.numbers.push_back(c->startMs);
    } else if (auto* q = dynamic_cast<const effectEqualizer*>(&e)) {
        s.numbers.insert(s.numbers.end(), {q->startMs, q->strength});
        s.curve = q->curve;
    } else {
        ADD_FAILURE() << "unknown effect class for type " << int(e.typeCode);
    }
    return s;
}

// One effect of each type with values that differ from its defaults, and its payload.
struct effectCase {
    const char* label;
    std::function<std::unique_ptr<soundEffect>()> make;
    bool enabled;
    uint8_t typeByte;
    byteVector payload;
};

// The cases stand in the order of the type codes 0 to 8, and three of them, with codes 1, 4 and 7,
// are disabled so that both states of the flag are stored. In the payloads that have a length, it
// is the number given to the constructor.
std::vector<effectCase> everyEffect() {
    std::vector<effectCase> cases;
    cases.push_back({"generator",
                     [] {
                         auto e = std::make_unique<effectGenerate>(1200);
                         e->startMs = 250;
                         e->strength = -75;
                         e->frequencyHz = 440;
                         e->curve = shaped('q');
                         return e;
                     },
                     true, 0x80, generatorPayload(250, 1200, -75, 440, shaped('q'))});
    cases.push_back({"amplifier",
                     [] {
                         auto e = std::make_unique<effectAmplify>(20);
                         e->startMs = 10;
                         e->strength = 333;
                         e->curve = shaped('m');
                         return e;
                     },
                     false, 0x01, byteWriter().i32(10).i32(20).i32(333).curve(shaped('m')).bytes});
    // Takes the curve with distinct points and a negative strength, so that neither the order of
    // the points nor the sign can be lost unseen.
    cases.push_back({"acceleration",
                     [] {
                         auto e = std::make_unique<effectAcceleraton>(900);
                         e->startMs = 7;
                         e->strength = -1000;
                         e->curve = distinctCurve();
                         return e;
                     },
                     true, 0x82, byteWriter().i32(7).i32(900).i32(-1000).curve(distinctCurve()).bytes});
    // The payload is the count, the 125 given to the constructor and the strength, with no start
    // among them. A count of 0 must be stored as it is.
    cases.push_back({"repeat",
                     [] {
                         auto e = std::make_unique<effectRepeat>(125);
                         e->count = 0;
                         e->strength = 70;
                         return e;
                     },
                     true, 0x83, byteWriter().i32(0).i32(125).i32(70).bytes});
    cases.push_back({"noise",
                     [] {
                         auto e = std::make_unique<effectNoise>(4000);
                         e->startMs = 5;
                         e->strength = 12;
                         return e;
                     },
                     false, 0x04, byteWriter().i32(5).i32(4000).i32(12).bytes});
    cases.push_back({"reverse",
                     [] {
                         auto e = std::make_unique<effectReverse>(200);
                         e->startMs = 100;
                         return e;
                     },
                     true, 0x85, byteWriter().i32(100).i32(200).bytes});
    // The file start is stored before the length here. The name is counted in UTF-16 units with
    // its closing zero: the six characters make 7 units.
    cases.push_back({"wavFile",
                     [] {
                         auto e = std::make_unique<effectWavFile>(2500, "звук 2");
                         e->startMs = 30;
                         e->fileStartMs = 1500;
                         return e;
                     },
                     true, 0x86,
                     byteWriter().i32(30).i32(1500).i32(2500).u32(7).text(u"звук 2").u16(0).bytes});
    cases.push_back({"record",
                     [] {
                         auto e = std::make_unique<effectRecord>(6000);
                         e->startMs = 40;
                         return e;
                     },
                     false, 0x07, byteWriter().i32(40).i32(6000).bytes});
    cases.push_back({"equalizer",
                     [] {
                         auto e = std::make_unique<effectEqualizer>(22);
                         e->startMs = 11;
                         e->strength = -5;
                         e->curve = shaped('P');
                         return e;
                     },
                     true, 0x88, byteWriter().i32(11).i32(22).i32(-5).curve(shaped('P')).bytes});
    return cases;
}

class projectFileTest : public engineTest {
protected:
    // A project holding one track with every effect of the table, in table order.
    void fillWithEveryEffect(soundProject& project) {
        // Tests find the saved project under this name, as all.vlm.
        project.name = "all";
        auto track = newTrack();
        for (auto& c : everyEffect()) {
            auto effect = c.make();
            effect->enabled = c.enabled;
            track->effects.push_back(std::move(effect));
        }
        project.tracks.push_back(std::move(track));
    }

    // The tests compare the whole listing and not just the file they expect, so that a leftover
    // file of any name is seen. Subfolders are listed by name but not entered.
    std::set<std::string> filesInFolder() const {
        std::set<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The ASSERT ends only this helper, not the test that called it; a caller that goes on to read
    // messages.shown[0] has to check for itself that it exists.
    void expectOnlyMessage(const std::string& text, messageIcon icon = messageIcon::error) {
        ASSERT_EQ(messages.shown.size(), 1u) << (messages.shown.empty() ? "" : messages.shown[0].text);
        EXPECT_EQ(messages.shown[0].text, text);
        EXPECT_EQ(messages.shown[0].icon, icon);
        EXPECT_EQ(messages.shown[0].caption, textOf(textId::programTitle));
    }
};

// ---- saving ----

TEST_F(projectFileTest, newProjectIsSavedFieldByField) {
    soundProject project;
    newProject(project, projects);
    ASSERT_EQ(project.tracks[0]->number, 1);
    // Set by hand, so that the save has a flag to clear.
    project.modified = true;

    ASSERT_TRUE(saveProject(project, projects));
    EXPECT_FALSE(project.modified);
    byteVector expected = byteWriter().header(1, 1).u8(1).u32(1).raw(defaultGeneratorRecord()).bytes;
    // Header 41, track number and effect count 5, type byte 1, four numbers 16 and curve 2048:
    // 2111 bytes in all.
    ASSERT_EQ(expected.size(), 41u + 5 + 1 + 16 + 2048);
    EXPECT_EQ(readFile(path("Новый звук.vlm")), expected);
    // Nothing else may remain in the folder, such as a file used while saving.
    EXPECT_EQ(filesInFolder(), std::set<std::string>{"Новый звук.vlm"});
}

TEST_F(projectFileTest, enabledFlagIsBitSevenOfTheTypeByte) {
    soundProject project;
    project.name = "amp";
    auto track = newTrack();
    track->effects.push_back(createEffect(typeGenerate, 0));
    track->effects.push_back(createEffect(typeAmplify, 0));
    // back() is the first amplifier at this point; it has to be disabled before the second one is
    // added.
    track->effects.back()->enabled = false;
    track->effects.push_back(createEffect(typeAmplify, 0));
    project.tracks.push_back(std::move(track));
    ASSERT_TRUE(saveProject(project, projects));

    byteVector file = readFile(path("amp.vlm"));
    // The first amplifier begins after the header, the track's 5 bytes and the generator's type
    // byte and payload, at 2111. Its own record is a type byte, three numbers and a curve, 1 + 12
    // + 2048 = 2061 bytes, which puts the second one at 4172.
    const size_t firstAmplifier = 41 + 5 + 1 + 2064;
    const size_t amplifierRecord = 1 + 2060;
    ASSERT_EQ(file.size(), firstAmplifier + 2 * amplifierRecord);
    EXPECT_EQ(file[firstAmplifier], 0x01);
    EXPECT_EQ(file[firstAmplifier + amplifierRecord], 0x81);
}

TEST_F(projectFileTest, everyEffectPayloadHasItsLayout) {
    soundProject project;
    fillWithEveryEffect(project);
    ASSERT_TRUE(saveProject(project, projects));
    byteVector file = readFile(path("all.vlm"));

    auto cases = everyEffect();
    // The count stands twice: in the header for the whole project and in the track for its own
    // effects. With a single track the two are equal.
    byteVector head = byteWriter().header(1, uint32_t(cases.size())).u8(1).u32(uint32_t(cases.size())).bytes;
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(byteVector(file.begin(), file.begin() + head.size()), head);

    // Walks the file record by record with the length of each expected payload. The size checks
    // are ASSERTs because the ranges taken after them would otherwise run past the end of the
    // file.
    size_t at = head.size();
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LT(at, file.size());
        EXPECT_EQ(file[at], c.typeByte);
        ++at;
        ASSERT_LE(at + c.payload.size(), file.size());
        EXPECT_EQ(byteVector(file.begin() + at, file.begin() + at + c.payload.size()), c.payload);
        at += c.payload.size();
    }
    // The last payload must end with the file, so nothing may follow it.
    EXPECT_EQ(at, file.size());
}

TEST_F(projectFileTest, everyEffectSurvivesARoundTrip) {
    soundProject saved;
    fillWithEveryEffect(saved);
    ASSERT_TRUE(saveProject(saved, projects));

    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, "all", projects));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(loaded.name, "all");
    EXPECT_FALSE(loaded.modified);
    ASSERT_EQ(loaded.tracks.size(), 1u);
    auto& effects = loaded.tracks[0]->effects;
    auto cases = everyEffect();
    ASSERT_EQ(effects.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        // Compared with the effects that were saved rather than with the byte tables; the layout
        // is the matter of the test before.
        EXPECT_EQ(stateOf(*effects[i]), stateOf(*saved.tracks[0]->effects[i]));
        // isSource has no place in the stored layouts, so loading has to restore it in another
        // way.
        EXPECT_EQ(effects[i]->isSource, saved.tracks[0]->effects[i]->isSource);
    }
}

TEST_F(projectFileTest, trackNumbersSurviveARoundTrip) {
    soundProject saved;
    saved.name = "numbers";
    // Numbers with gaps, so that a loader which counted its tracks 1, 2 instead of reading the
    // stored numbers would fail.
    for (uint8_t number : {3, 7}) {
        auto track = newTrack();
        track->number = number;
        track->effects.push_back(createEffect(typeGenerate, 0));
        saved.tracks.push_back(std::move(track));
    }
    saved.tracks[1]->expanded = false;
    ASSERT_TRUE(saveProject(saved, projects));

    soundProject loaded;
    ASSERT_TRUE(loadProject(loaded, "numbers", projects));
    ASSERT_EQ(loaded.tracks.size(), 2u);
    EXPECT_EQ(loaded.tracks[0]->number, 3);
    EXPECT_EQ(loaded.tracks[1]->number, 7);
    // Not stored: every loaded track starts expanded.
    EXPECT_TRUE(loaded.tracks[1]->expanded);
}

TEST_F(projectFileTest, failedSaveLeavesTheOldFileAlone) {
    soundProject project;
    newProject(project, projects);
    ASSERT_TRUE(saveProject(project, projects));
    byteVector before = readFile(path("Новый звук.vlm"));

    // A WAV-file effect without a chosen file cannot be saved.
    project.tracks[0]->effects.push_back(std::make_unique<effectWavFile>(0));
    // A failed save must keep the flag up, or the user could close the project later without being
    // asked to save it.
    project.modified = true;
    EXPECT_FALSE(saveProject(project, projects));
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(readFile(path("Новый звук.vlm")), before);
    EXPECT_EQ(filesInFolder(), std::set<std::string>{"Новый звук.vlm"});
    // saveProject reports a failure by its result only; the message to the user comes from
    // closeProject, as closeTest shows.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(projectFileTest, projectWithTheLongestFileNameSavesBack) {
    // 123 Cyrillic letters take 246 bytes; with ".vlm" the name is 250 bytes, within the 255 a folder
    // entry may hold.
    std::string name;
    for (int i = 0; i < 123; ++i)
        name += "ж";
    // Written directly, so that the long name is first met when loading. Saving under it has to
    // manage with the 5 bytes left of the 255: a temporary name that added more to the whole name
    // would be refused by the file system.
    writeFile(name + ".vlm", byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes);
    soundProject project;
    ASSERT_TRUE(loadProject(project, name, projects));
    // at() throws when a track or effect is absent, which fails the test instead of reading beyond
    // the vector.
    auto* g = dynamic_cast<effectGenerate*>(project.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(g, nullptr);
    g->frequencyHz = 440;
    project.modified = true;

    EXPECT_TRUE(saveProject(project, projects));
    EXPECT_FALSE(project.modified);
    EXPECT_EQ(filesInFolder(), std::set<std::string>{name + ".vlm"});
    soundProject again;
    ASSERT_TRUE(loadProject(again, name, projects));
    auto* reloaded = dynamic_cast<effectGenerate*>(again.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->frequencyHz, 440);
}

TEST_F(projectFileTest, saveIntoMissingFolderFails) {
    projects.prjPath = path("gone") + "/";
    soundProject project;
    newProject(project, projects);
    project.modified = true;
    EXPECT_FALSE(saveProject(project, projects));
    EXPECT_TRUE(project.modified);
    // The save must not create the folder on its own.
    EXPECT_FALSE(std::filesystem::exists(path("gone")));
}

// ---- saving over what the user has ----

std::filesystem::perms permissionsOf(const std::string& p) {
    // symlink_status does not follow a link: given the name of a link it would tell of the link
    // itself. The tests pass the path of the real file.
    return std::filesystem::symlink_status(p).permissions();
}

enum class existing { plainFile, mode600, mode640, link, linkChain, readOnly, readOnlyThroughLink };

// The two flags name two different causes of failure. With writable false the project itself
// cannot be written; with writable true and saves false the state of the existing file is what
// forbids the save.
struct saveSituation {
    const char* label;
    existing file;
    bool writable = true; // the new project can be written at all
    bool saves = true;
};

void PrintTo(const saveSituation& c, std::ostream* os) {
    *os << c.label;
}

class saveSituationTest : public projectFileTest, public ::testing::WithParamInterface<saveSituation> {
protected:
    // The project's frequency as stored in the file at p.
    int storedFrequency(const std::string& p) {
        soundProject loaded;
        if (!loadProject(loaded, p, projects))
            return -1;
        auto* g = dynamic_cast<effectGenerate*>(loaded.tracks.at(0)->effects.at(0).get());
        return g ? g->frequencyHz : -1;
    }
};

// Saves once at 440 Hz to get an existing file, arranges that file as the case asks, saves again
// at 880 Hz and compares. What must hold is the same for success and failure: the mode and the
// links are as before; only the content depends on the outcome.
TEST_P(saveSituationTest, keepsWhatTheUserSetOnTheFile) {
    const saveSituation& c = GetParam();
    soundProject project;
    newProject(project, projects);
    project.name = "bell";
    auto* g = dynamic_cast<effectGenerate*>(project.tracks[0]->effects[0].get());
    ASSERT_NE(g, nullptr);

    // The old file where the user keeps it, and the name the project is saved under.
    std::filesystem::create_directories(folder / "kept");
    const std::string name = path("bell.vlm");
    const bool linked =
        c.file == existing::link || c.file == existing::linkChain || c.file == existing::readOnlyThroughLink;
    const std::string real = linked ? path("kept/real.vlm") : name;
    g->frequencyHz = 440;
    ASSERT_TRUE(saveProject(project, projects));
    if (linked) {
        // The file is moved away first, so that its name is free for the link.
        std::filesystem::rename(name, real);
        if (c.file == existing::linkChain) {
            // A relative target is looked up from the folder the link is in, so these links lead
            // from bell.vlm over middle.vlm to kept/real.vlm inside the test's folder.
            std::filesystem::create_symlink("kept/real.vlm", path("middle.vlm"));
            std::filesystem::create_symlink("middle.vlm", name);
        } else {
            std::filesystem::create_symlink("kept/real.vlm", name);
        }
    }
    using std::filesystem::perms;
    std::optional<perms> mode;
    // Modes are set on the real file after the first save, which would otherwise have been the one
    // refused.
    if (c.file == existing::mode600)
        mode = perms::owner_read | perms::owner_write;
    else if (c.file == existing::mode640)
        mode = perms::owner_read | perms::owner_write | perms::group_read;
    else if (c.file == existing::readOnly || c.file == existing::readOnlyThroughLink)
        mode = perms::owner_read | perms::group_read | perms::others_read;
    if (mode)
        std::filesystem::permissions(real, *mode);
    // Both are taken after the mode is set and before the save under test, so any difference later
    // comes from that save.
    const perms modeBefore = permissionsOf(real);
    const byteVector before = readFile(real);

    g->frequencyHz = 880;
    // An effect that cannot be saved comes after one that can, so the failure does not rest on the
    // first effect of the track.
    if (!c.writable)
        project.tracks[0]->effects.push_back(std::make_unique<effectWavFile>(0));
    project.modified = true;
    EXPECT_EQ(saveProject(project, projects), c.saves);
    EXPECT_EQ(project.modified, !c.saves);

    if (c.saves) {
        EXPECT_EQ(storedFrequency(real), 880);
    } else {
        EXPECT_EQ(readFile(real), before);
    }
    EXPECT_EQ(permissionsOf(real), modeBefore);
    // Putting a new file at the name itself would replace the link by a plain file and leave the
    // real one old; both checks would notice.
    if (linked) {
        EXPECT_TRUE(std::filesystem::is_symlink(name));
        EXPECT_EQ(std::filesystem::canonical(name), std::filesystem::canonical(real));
    }
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
}

// The read-only rows expect the saver to refuse by itself: renaming a new file over a read-only
// one needs write permission only on the folder, so the system would not stop it.
INSTANTIATE_TEST_SUITE_P(
    projectFile, saveSituationTest,
    ::testing::Values(saveSituation{"plainFile", existing::plainFile},
                      saveSituation{"mode600", existing::mode600},
                      saveSituation{"mode640", existing::mode640},
                      saveSituation{"linkIsFollowedAndStays", existing::link},
                      saveSituation{"chainOfLinks", existing::linkChain},
                      saveSituation{"readOnlyIsRefused", existing::readOnly, true, false},
                      saveSituation{"readOnlyTargetOfALink", existing::readOnlyThroughLink, true, false},
                      saveSituation{"writeFailureKeepsTheOldFile", existing::plainFile, false, false},
                      saveSituation{"writeFailureThroughALink", existing::link, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A project of about 300 KB: one track of 150 generators at the given frequency.
void fillLargeProject(soundProject& project, trackNumbers& numbers, int32_t frequency) {
    // 150 records of 2065 bytes and 46 bytes before them make 309796 bytes. Frequencies run from
    // the given one to 149 above it; for 440 and 880 the ranges do not meet, so the two versions
    // differ in each of their effects.
    project.name = "large";
    auto track = std::make_unique<soundTrack>(numbers);
    for (int i = 0; i < 150; ++i) {
        auto g = std::make_unique<effectGenerate>(1000);
        g->frequencyHz = frequency + i;
        track->effects.push_back(std::move(g));
    }
    project.tracks.push_back(std::move(track));
}

TEST_F(projectFileTest, fullDiskLeavesTheOldFileAndNoTemporary) {
    soundProject project;
    fillLargeProject(project, numbers, 440);
    ASSERT_TRUE(saveProject(project, projects));
    const byteVector before = readFile(path("large.vlm"));
    // Makes sure that the file is well beyond the 64 KB allowed below, so that the limit strikes
    // in the middle of the save.
    ASSERT_GT(before.size(), 256u * 1024);

    // Changed before the fork, so the child saves the new state while the file on disk holds the
    // old one.
    dynamic_cast<effectGenerate&>(*project.tracks[0]->effects[0]).frequencyHz = 880;
    // The disk "fills" at 64 KB: the save fails in its writing, flushing or syncing.
    EXPECT_EQ(runWithFileSizeLimit(64 * 1024, [&] { return saveProject(project, projects) ? 1 : 0; }), 0);
    EXPECT_EQ(readFile(path("large.vlm")), before);
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
}

TEST_F(projectFileTest, killedSavesLeaveACompleteProjectAndTheSweepTheirTemporaries) {
    soundProject versions[2];
    fillLargeProject(versions[0], numbers, 440);
    fillLargeProject(versions[1], numbers, 880);
    const std::string file = path("large.vlm");
    // The second version is saved first and the first one last, so that the bytes of both are
    // known and the file exists before the first kill.
    ASSERT_TRUE(saveProject(versions[1], projects));
    const byteVector second = readFile(file);
    auto started = std::chrono::steady_clock::now();
    // Only this save is timed; the span of the random delays follows from it.
    ASSERT_TRUE(saveProject(versions[0], projects));
    auto oneSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const byteVector first = readFile(file);
    ASSERT_NE(first, second);

    // Kills land anywhere in the first few saves of each child.
    auto maxDelay = std::clamp(3 * oneSave, std::chrono::microseconds(500), std::chrono::microseconds(20000));
    // Only counted for the report. Whether a kill lands inside a save depends on the machine, so
    // no number is demanded.
    int leftBehind = 0;
    // Each child works on its own copy of turn, which the parent never advances. It therefore
    // starts with versions[0] and alternates from there, so its saves after the first replace one
    // version by the other.
    int rounds = killRepeatedly(
        300, maxDelay, [&, turn = 0]() mutable { (void)saveProject(versions[turn++ % 2], projects); },
        [&](int round) {
            // The file must be one version or the other as a whole. A cut file or a mixture of the
            // two equals neither.
            const byteVector now = readFile(file);
            EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
            soundProject loaded;
            EXPECT_TRUE(loadProject(loaded, "large", projects)) << "round " << round;
            // A kill inside a save leaves its temporary file, which the sweep removes.
            leftBehind += temporariesIn(folder).empty() ? 0 : 1;
            sweepStaleTemporaries(folder.string());
            EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{}) << "round " << round;
            // Ends the rounds at the first failure, so the folder and the round number in the
            // message belong to the round that failed.
            return !HasFailure();
        });
    RecordProperty("rounds", rounds);
    RecordProperty("roundsThatLeftATemporary", leftBehind);
    EXPECT_TRUE(messages.shown.empty());
}

// ---- loading ----

const char* const openError = "Ошибка открытия файла проекта!";
// Ends the second line of the open error, after the path and a colon. The first line is openError
// alone.
const char* const corruptReason = "неверный формат файла (он обрезан или испорчен)";

// The name given without a path is looked for in the project folder with .vlm added, and the
// message shows that full path. The project takes the name even though nothing was loaded.
TEST_F(projectFileTest, missingFileCannotBeOpened) {
    soundProject project;
    EXPECT_FALSE(loadProject(project, "nothing", projects));
    expectOnlyMessage(std::string(openError) + "\n" + path("nothing.vlm") + ": " + std::strerror(ENOENT));
    EXPECT_EQ(project.name, "nothing");
    EXPECT_TRUE(project.tracks.empty());
}

struct openFailure {
    const char* label;
    std::function<void(const std::string& p)> make; // puts the unopenable thing at the path
    std::string reason;
    bool needsUser = false; // a permission the superuser passes by
};

TEST_F(projectFileTest, openErrorNamesTheFileAndTheCause) {
    byteVector good = byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes;
    // Makes a function that writes the given bytes to the path it is handed; the bytes are
    // captured by value, so they last as long as the case does.
    auto bytes = [](const byteVector& b) {
        return [b](const std::string& p) {
            std::FILE* f = std::fopen(p.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
            std::fclose(f);
        };
    };
    // The corrupt file lacks its last 100 bytes, which belong to the generator's curve, so its
    // header and counts are still whole.
    const std::vector<openFailure> cases = {
        {"missing", [](const std::string&) {}, std::strerror(ENOENT)},
        {"noPermission",
         [&](const std::string& p) {
             bytes(good)(p);
             std::filesystem::permissions(p, std::filesystem::perms::none);
         },
         std::strerror(EACCES), true},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, std::strerror(EISDIR)},
        {"corrupt", bytes(byteVector(good.begin(), good.end() - 100)), corruptReason},
    };
    for (const openFailure& c : cases) {
        SCOPED_TRACE(c.label);
        // The superuser may read a file without permissions, so for root this case would load
        // instead of failing.
        if (c.needsUser && geteuid() == 0)
            continue;
        messages.shown.clear();
        // Each case gets its own file name, since the folder and files of earlier cases remain
        // until the test ends.
        const std::string name = std::string("cause-") + c.label;
        c.make(path(name + ".vlm"));
        soundProject project;
        EXPECT_FALSE(loadProject(project, name, projects));
        expectOnlyMessage(std::string(openError) + "\n" + path(name + ".vlm") + ": " + c.reason);
        // The first line stays as it always was, for whoever looks for it.
        ASSERT_FALSE(messages.shown.empty());
        // Holds the part before the line break by itself to the bare text.
        EXPECT_EQ(messages.shown[0].text.substr(0, messages.shown[0].text.find('\n')), openError);
    }
}

struct versionCase {
    const char* label;
    messageAnswer answer;
    bool opens;
};

void PrintTo(const versionCase& c, std::ostream* os) {
    *os << c.label;
}

class versionTest : public projectFileTest, public ::testing::WithParamInterface<versionCase> {};

TEST_P(versionTest, otherVersionOpensOnlyWhenTheUserAgrees) {
    // The numbers and the curve differ from those of a default generator, so a loader that fell
    // back to defaults would not pass.
    writeFile("v2.vlm", byteWriter()
                            .header(1, 1, 2)
                            .u8(9)
                            .u32(1)
                            .u8(0x80)
                            .raw(generatorPayload(12, 345, 67, 890, distinctCurve()))
                            .bytes);
    // Queued before the load, because the question is asked while loadProject runs.
    messages.answers.push_back(GetParam().answer);

    soundProject project;
    EXPECT_EQ(loadProject(project, "v2", projects), GetParam().opens);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Не совпадает версия формата файла, открыть все равно?");
    EXPECT_EQ(messages.shown[0].buttons, messageButtons::yesNo);
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    if (!GetParam().opens) {
        // A refusal must leave no partly loaded tracks, and no further message may follow the
        // question.
        EXPECT_TRUE(project.tracks.empty());
        return;
    }
    // Read with the same layout.
    ASSERT_EQ(project.tracks.size(), 1u);
    EXPECT_EQ(project.tracks[0]->number, 9);
    ASSERT_EQ(project.tracks[0]->effects.size(), 1u);
    auto* g = dynamic_cast<effectGenerate*>(project.tracks[0]->effects[0].get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->startMs, 12);
    EXPECT_EQ(g->lengthMs, 345);
    EXPECT_EQ(g->strength, 67);
    EXPECT_EQ(g->frequencyHz, 890);
    EXPECT_EQ(g->curve, distinctCurve());
}

INSTANTIATE_TEST_SUITE_P(projectFile, versionTest,
                         ::testing::Values(versionCase{"yes", messageAnswer::yes, true},
                                           versionCase{"no", messageAnswer::no, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// One damaged file and what the user is told. In these cases damage to the magic, the counts or a
// type byte gives formatError, and damage inside an effect's payload gives openError, to which the
// test adds the path and the reason.
struct refusedProject {
    const char* label;
    byteVector bytes;
    const char* message;
    std::vector<uint8_t> keptTracks; // numbers of the tracks completed before the failure
};

void PrintTo(const refusedProject& c, std::ostream* os) {
    *os << c.label;
}

const char* const formatError = "Ошибка формата файла!";

// A WAV-file record whose name length is given, followed by some bytes.
byteVector wavFileRecord(uint32_t units, size_t bytesAfter) {
    // An enabled WAV-file effect, type code 6, of start 0, file start 0 and length 3000. units
    // need not fit bytesAfter; the cases below set them against each other.
    return byteWriter().u8(0x86).i32(0).i32(0).i32(3000).u32(units).raw(byteVector(bytesAfter, 'a')).bytes;
}

std::vector<refusedProject> refusedProjects() {
    // The offsets the cases rely on: magic 0 to 31, version 32, track count 33, effect total 37,
    // track number 41, its effect count 42, type byte 46, payload from 47.
    byteVector good = byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes;
    byteVector track3 = byteWriter().u8(3).u32(1).raw(defaultGeneratorRecord()).bytes;
    std::vector<refusedProject> cases;

    byteVector wrongMagic = good;
    wrongMagic[0] = 'v';
    cases.push_back({"wrongMagic", wrongMagic, formatError, {}});
    byteVector magicWithoutNul = good;
    // Byte 31 is the NUL that belongs to the magic; the 31 visible characters alone are not
    // enough.
    magicWithoutNul[31] = ' ';
    cases.push_back({"magicWithoutNul", magicWithoutNul, formatError, {}});
    cases.push_back({"shorterThanMagic", byteVector(good.begin(), good.begin() + 20), formatError, {}});
    cases.push_back({"emptyFile", {}, formatError, {}});
    // 36 bytes end within the track count, of which three of four bytes are there.
    cases.push_back({"countsCut", byteVector(good.begin(), good.begin() + 36), formatError, {}});

    // The known codes end at 8. Code 9 is tried with and without the enabled bit, so that the bit
    // is taken off before the code is judged; 0x7F is the highest code the byte can hold.
    for (uint8_t tag : {0x09, 0x89, 0x7F}) {
        byteVector bad = good;
        bad[46] = tag;
        cases.push_back({tag == 0x09   ? "typeCode9"
                         : tag == 0x89 ? "enabledTypeCode9"
                                       : "typeCode127",
                         bad,
                         formatError,
                         {}});
    }
    // Loses the end of the curve. The type byte is valid, so this is a failure of the payload and
    // has the other message.
    cases.push_back({"truncatedPayload", byteVector(good.begin(), good.end() - 100), openError, {}});

    // Counts no file of this size could hold are refused before anything is built for them.
    cases.push_back(
        {"hugeTrackCount", byteWriter().header(0xFFFFFFFF, 1).raw(track3).bytes, formatError, {}});
    // 1000 tracks need at least 5 bytes each for number and effect count, 5000 in all, but the
    // file has 2111.
    cases.push_back(
        {"trackCountBeyondTheFile", byteWriter().header(1000, 1).raw(track3).bytes, formatError, {}});
    // The header is sound here; it is the track's own effect count that no file of this size could
    // hold.
    cases.push_back({"hugeEffectCount",
                     byteWriter().header(1, 1).u8(3).u32(0xFFFFFFFF).raw(defaultGeneratorRecord()).bytes,
                     formatError,
                     {}});
    // Twice this number of units does not fit 32 bits, so a byte length computed in 32 bits would
    // wrap round.
    cases.push_back({"hugeWavNameLength",
                     byteWriter().header(1, 1).u8(3).u32(1).raw(wavFileRecord(0xFFFFFFFF, 64)).bytes,
                     openError,
                     {}});
    // 257 units take 514 bytes and 600 follow, so the file is long enough: it must be the limit of
    // 256 units that refuses the name.
    cases.push_back({"wavNameLongerThanAnyName",
                     byteWriter().header(1, 1).u8(3).u32(1).raw(wavFileRecord(257, 600)).bytes,
                     openError,
                     {}});
    // Here 200 units are within the limit, but they need 400 bytes and only 10 follow.
    cases.push_back({"wavNameLongerThanTheFile",
                     byteWriter().header(1, 1).u8(3).u32(1).raw(wavFileRecord(200, 10)).bytes,
                     openError,
                     {}});

    // Failures in the second track keep the first one.
    byteVector two = byteWriter().header(2, 2).raw(track3).bytes;
    // Gives only two of the four bytes of the second track's effect count.
    cases.push_back({"secondTrackCut", byteWriter().raw(two).u8(7).u16(1).bytes, formatError, {3}});
    cases.push_back(
        {"secondTrackTypeCode9", byteWriter().raw(two).u8(7).u32(1).u8(0x89).i32(0).bytes, formatError, {3}});
    byteVector second = byteWriter().raw(two).u8(7).u32(1).raw(defaultGeneratorRecord()).bytes;
    // A single byte short, the last one of the last curve point.
    cases.push_back({"secondTrackPayloadCut", byteVector(second.begin(), second.end() - 1), openError, {3}});
    // The track claims two effects but the file ends after the first, where the type byte of the
    // second would stand. That is a formatError, not a payload failure.
    cases.push_back({"secondTrackEffectMissing",
                     byteWriter().raw(two).u8(7).u32(2).raw(defaultGeneratorRecord()).bytes,
                     formatError,
                     {3}});
    return cases;
}

class refusedProjectTest : public projectFileTest, public ::testing::WithParamInterface<refusedProject> {};

TEST_P(refusedProjectTest, failsWithItsMessage) {
    writeFile("bad.vlm", GetParam().bytes);
    soundProject project;
    EXPECT_FALSE(loadProject(project, "bad", projects));
    std::string expected = GetParam().message;
    // The case table cannot hold this part, because the path depends on the folder of the running
    // test.
    if (expected == openError)
        expected += "\n" + path("bad.vlm") + ": " + corruptReason;
    expectOnlyMessage(expected);
    EXPECT_EQ(project.name, "bad");
    // Tells which tracks were kept: a track in which the failure happened must not be among them,
    // even with its number already read.
    std::vector<uint8_t> numbers;
    for (auto& track : project.tracks)
        numbers.push_back(track->number);
    EXPECT_EQ(numbers, GetParam().keptTracks);
}

// The cases are built when the tests are registered, before any fixture exists, so the functions
// that build them cannot use its folder.
INSTANTIATE_TEST_SUITE_P(projectFile, refusedProjectTest, ::testing::ValuesIn(refusedProjects()),
                         [](const auto& info) { return std::string(info.param.label); });

struct specialProject {
    const char* label;
    std::function<void(const std::string& p)> make;
    bool loads = false;
};

void PrintTo(const specialProject& c, std::ostream* os) {
    *os << c.label;
}

std::vector<specialProject> specialProjects() {
    // Makes a valid small project and stretches it with zeros to the given size. Only the size can
    // then be the reason for a refusal, and the longest one allowed loads although bytes follow
    // its last effect.
    auto sized = [](uint64_t size) {
        return [size](const std::string& p) {
            byteVector good = byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes;
            std::FILE* f = std::fopen(p.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::fwrite(good.data(), 1, good.size(), f), good.size());
            std::fclose(f);
            std::filesystem::resize_file(p, size); // sparse: costs no disk space
        };
    };
    // The two sizes stand on either side of the limit: 67108864 bytes still load, 67108865 do not.
    return {
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"linkToDevZero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"largerThan64MB", sized((uint64_t(64) << 20) + 1)},
        {"of64MB", sized(uint64_t(64) << 20), true},
    };
}

class specialProjectTest : public projectFileTest, public ::testing::WithParamInterface<specialProject> {};

// Only a regular file of a size a project could have is read; nothing waits on a FIFO or reads a
// device without end.
TEST_P(specialProjectTest, isReadOnlyWhenARegularFileOfProjectSize) {
    GetParam().make(path("odd.vlm"));
    // Messages shown in the child stay in the child's memory, so they are judged there. It answers
    // 1 for a correct load, 0 for a refusal with the right message, 2 for wrong messages, 3 when
    // loading and probing disagree, 4 for a load with a wrong result.
    std::optional<int> outcome = runInChild([this] {
        soundProject project;
        uint32_t tracks = 0, effects = 0;
        bool loaded = loadProject(project, "odd", projects);
        bool probed = probeProjectFile(path("odd.vlm"), tracks, effects);
        if (loaded != probed)
            return 3;
        if (loaded)
            return project.tracks.size() == 1 && messages.shown.empty() ? 1 : 4;
        // The text must start with this and go on, so that some reason is given; which one depends
        // on the kind of file.
        const std::string named = std::string(openError) + "\n" + path("odd.vlm") + ": ";
        return messages.shown.size() == 1 && messages.shown[0].text.rfind(named, 0) == 0 &&
                       messages.shown[0].text.size() > named.size()
                   ? 0
                   : 2;
    });
    // A child that hung was killed and gives no value, which equals neither number.
    EXPECT_EQ(outcome, GetParam().loads ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(projectFile, specialProjectTest, ::testing::ValuesIn(specialProjects()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(projectFileTest, longestWavNameLoads) {
    // 255 characters and the closing zero are the 256 units stored below, the most that a name may
    // have; 257 are refused above.
    std::string name(255, 'w');
    std::u16string units(255, u'w');
    writeFile("long.vlm", byteWriter()
                              .header(1, 1)
                              .u8(3)
                              .u32(1)
                              .u8(0x86)
                              .i32(1)
                              .i32(2)
                              .i32(3)
                              .u32(256)
                              .text(units)
                              .u16(0)
                              .bytes);
    soundProject project;
    ASSERT_TRUE(loadProject(project, "long", projects));
    auto* w = dynamic_cast<effectWavFile*>(project.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fileName, name);
    // The stored numbers 1, 2, 3 are start, file start and length; reading 3 here shows that the
    // loader keeps that order.
    EXPECT_EQ(w->lengthMs, 3);
}

struct pathName {
    const char* file;
    const char* name;
};

void PrintTo(const pathName& c, std::ostream* os) {
    *os << c.file;
}

class fullPathTest : public projectFileTest, public ::testing::WithParamInterface<pathName> {};

TEST_P(fullPathTest, namesTheProjectAfterTheFile) {
    // The folder has a dot in its name, so the extension must be looked for in the file name only:
    // in sub.d/plain the last dot belongs to the folder.
    std::filesystem::create_directories(folder / "sub.d");
    std::string p = writeFile(std::string("sub.d/") + GetParam().file,
                              byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes);
    soundProject project;
    ASSERT_TRUE(loadProject(project, p, projects));
    EXPECT_EQ(project.name, GetParam().name);
    EXPECT_EQ(project.tracks.size(), 1u);
}

// Tests are named by index, because dots and Cyrillic letters are not allowed in a test's name.
// two.dots.vlm checks that just the last extension is taken off.
INSTANTIATE_TEST_SUITE_P(projectFile, fullPathTest,
                         ::testing::Values(pathName{"bell.vlm", "bell"}, pathName{"two.dots.vlm", "two.dots"},
                                           pathName{"Колокол.vlm", "Колокол"}, pathName{"plain", "plain"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Saving through the project context goes by the project's name, not by where it was loaded from:
// the result is a new Колокол.vlm in the project folder, and the file opened stays as it was.
TEST_F(projectFileTest, projectOpenedByPathIsSavedIntoTheProjectFolder) {
    std::filesystem::create_directories(folder / "elsewhere");
    std::string outside = writeFile(
        "elsewhere/Колокол.vlm", byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes);
    byteVector outsideBefore = readFile(outside);

    soundProject project;
    ASSERT_TRUE(loadProject(project, outside, projects));
    auto* g = dynamic_cast<effectGenerate*>(project.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(g, nullptr);
    g->frequencyHz = 440;
    ASSERT_TRUE(saveProject(project, projects));

    EXPECT_EQ(readFile(outside), outsideBefore);
    soundProject again;
    // Loaded by name alone, which looks in the project folder.
    ASSERT_TRUE(loadProject(again, "Колокол", projects));
    auto* reloaded = dynamic_cast<effectGenerate*>(again.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->frequencyHz, 440);
}

TEST_F(projectFileTest, aProjectIsSavedAtThePathGivenWhereverItIs) {
    std::filesystem::create_directories(folder / "elsewhere");
    std::string outside = writeFile(
        "elsewhere/Колокол.vlm", byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes);
    soundProject project;
    ASSERT_TRUE(loadProject(project, outside, projects));
    dynamic_cast<effectGenerate&>(*project.tracks.at(0)->effects.at(0)).frequencyHz = 440;
    project.modified = true;

    // Given a path instead of the context, saveProject writes to that very file, so the project
    // folder must stay without a copy.
    ASSERT_TRUE(saveProject(project, outside));
    EXPECT_FALSE(project.modified);
    EXPECT_FALSE(std::filesystem::exists(path("Колокол.vlm"))) << "nothing in the project folder";
    soundProject again;
    ASSERT_TRUE(loadProject(again, outside, projects));
    EXPECT_EQ(dynamic_cast<effectGenerate&>(*again.tracks.at(0)->effects.at(0)).frequencyHz, 440);

    // A path that cannot be written is a failure that keeps the project modified.
    project.modified = true;
    // The folder missing does not exist. The flag was raised again just before, since the
    // successful save had cleared it.
    EXPECT_FALSE(saveProject(project, path("missing/Колокол.vlm")));
    EXPECT_TRUE(project.modified);
}

// A WAV file with the header the program writes for `claimed` samples, holding `held` of them.
byteVector renderedWav(uint32_t claimed, uint32_t held, uint32_t rate = 22050) {
    // The sizes in the header follow claimed: for 100 samples the data size is 200 and the RIFF
    // size 236. held decides how many samples follow, so the header may promise more than there
    // is. The format is 16-bit mono PCM, hence two bytes a sample and a byte rate of twice the
    // sample rate.
    byteWriter w;
    w.bytes = {'R', 'I', 'F', 'F'};
    w.u32(36 + 2 * claimed).raw({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}).u32(16).u16(1).u16(1);
    w.u32(rate).u32(rate * 2).u16(2).u16(16).raw({'d', 'a', 't', 'a'}).u32(2 * claimed);
    // The product is cut to 16 bits, which gives varied samples for any count.
    for (uint32_t i = 0; i < held; ++i)
        w.u16(static_cast<uint16_t>(i * 977));
    return w.bytes;
}

// A WAV file beside a project file, however complete, may be the sound of an older state of the
// project or of another project of that name: a loaded project is always to be rendered.
struct staleCase {
    const char* label;
    bool byPath;
    std::function<void(const std::string& wavPath)> make; // nothing made: no file
};

void PrintTo(const staleCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<staleCase> staleCases() {
    auto bytes = [](byteVector content) {
        return [content](const std::string& wavPath) {
            std::ofstream out(wavPath, std::ios::binary);
            out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
            EXPECT_TRUE(out.good());
        };
    };
    // The header alone takes 44 bytes; 30 of them break off within the format fields.
    byteVector cutHeader = renderedWav(100, 0);
    cutHeader.resize(30);
    // Complete, empty, damaged and absent WAV files must lead to the same answer, as must one at
    // another sample rate. The FIFO has no writer, so opening it to read would wait for ever.
    return {
        {"byNameWithout", false, [](const std::string&) {}},
        {"byNameComplete", false, bytes(renderedWav(100, 100))},
        {"byNameCompleteAt44100", false, bytes(renderedWav(300, 300, 44100))},
        {"byNameNoSamples", false, bytes(renderedWav(0, 0))},
        {"byNameHeaderCut", false, bytes(cutHeader)},
        {"byNameFifo", false,
         [](const std::string& wavPath) { ASSERT_EQ(mkfifo(wavPath.c_str(), 0644), 0); }},
        {"byPathWithout", true, [](const std::string&) {}},
        {"byPathComplete", true, bytes(renderedWav(100, 100))},
    };
}

class wavStaleTest : public projectFileTest, public ::testing::WithParamInterface<staleCase> {};

TEST_P(wavStaleTest, aLoadedProjectIsNeverTakenAsRendered) {
    const staleCase& c = GetParam();
    std::string dir = c.byPath ? "other/" : "";
    std::filesystem::create_directories(folder / "other");
    std::string p = writeFile(dir + "bell.vlm",
                              byteWriter().header(1, 1).u8(3).u32(1).raw(defaultGeneratorRecord()).bytes);
    // Made before the load, which is the moment at which wavStale is decided.
    c.make(path(dir + "bell.wav"));
    // Nor does one in the other folder count.
    writeFile((c.byPath ? "" : "other/") + std::string("bell.wav"), renderedWav(100, 100));

    // In a child: a load that waited on the FIFO would hang the test.
    std::optional<int> stale = runInChild([&] {
        soundProject project;
        // 1 is stale and 0 is taken as rendered; 2 keeps a failed load apart from both.
        return loadProject(project, c.byPath ? p : "bell", projects) ? int(project.wavStale) : 2;
    });
    EXPECT_EQ(stale, 1);
}

INSTANTIATE_TEST_SUITE_P(projectFile, wavStaleTest, ::testing::ValuesIn(staleCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- closing ----

TEST_F(projectFileTest, closingAnUnmodifiedProjectAsksNothing) {
    soundProject project;
    newProject(project, projects);
    closeProject(project, projects);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(project.tracks.empty());
    EXPECT_TRUE(filesInFolder().empty());
}

struct closeCase {
    const char* label;
    messageAnswer answer;
    bool saveFails;
    bool closes; // false: the project stays as it was, changes and all
};

void PrintTo(const closeCase& c, std::ostream* os) {
    *os << c.label;
}

class closeTest : public projectFileTest, public ::testing::WithParamInterface<closeCase> {};

TEST_P(closeTest, modifiedProjectAsksOnce) {
    const closeCase& c = GetParam();
    soundProject project;
    newProject(project, projects);
    auto* g = dynamic_cast<effectGenerate*>(project.tracks[0]->effects[0].get());
    ASSERT_NE(g, nullptr);
    // A value other than the default, by which the checks below know this project again.
    g->frequencyHz = 333;
    // Without a chosen file this effect cannot be saved, which makes the answer yes fail in its
    // saving.
    if (c.saveFails)
        project.tracks[0]->effects.push_back(std::make_unique<effectWavFile>(0));
    project.modified = true;
    messages.answers.push_back(c.answer);

    EXPECT_EQ(closeProject(project, projects), c.closes);
    ASSERT_GE(messages.shown.size(), 1u);
    const shownMessage& question = messages.shown[0];
    EXPECT_EQ(question.text, "Изменения не были сохранены, сохранить?");
    EXPECT_EQ(question.caption, "Новый звук");
    EXPECT_EQ(question.icon, messageIcon::warning);
    EXPECT_EQ(question.buttons, messageButtons::yesNoCancel);
    EXPECT_TRUE(question.foreground);
    EXPECT_EQ(project.tracks.empty(), c.closes);
    // g points into the project and may be read only here, where the project kept its tracks;
    // after a close its effect is gone.
    if (!c.closes) {
        EXPECT_TRUE(project.modified);
        EXPECT_EQ(project.name, "Новый звук");
        EXPECT_EQ(g->frequencyHz, 333);
    }

    // Of the four cases just one leaves a file: the answer yes with a save that works.
    bool saved = c.answer == messageAnswer::yes && !c.saveFails;
    if (c.answer == messageAnswer::yes && c.saveFails) {
        // The question comes first and the error second. The save error has the program's title as
        // its caption, while the question has the project's name.
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].text, "Ошибка при сохранении файла!");
        EXPECT_EQ(messages.shown[1].icon, messageIcon::error);
        EXPECT_EQ(messages.shown[1].caption, textOf(textId::programTitle));
    } else {
        EXPECT_EQ(messages.shown.size(), 1u);
    }
    if (!saved) {
        // Neither discarding, cancelling nor a failed save may leave a file, not even an
        // incomplete one.
        EXPECT_TRUE(filesInFolder().empty());
        return;
    }
    EXPECT_EQ(filesInFolder(), std::set<std::string>{"Новый звук.vlm"});
    soundProject reloaded;
    ASSERT_TRUE(loadProject(reloaded, "Новый звук", projects));
    auto* r = dynamic_cast<effectGenerate*>(reloaded.tracks.at(0)->effects.at(0).get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->frequencyHz, 333);
}

INSTANTIATE_TEST_SUITE_P(projectFile, closeTest,
                         ::testing::Values(closeCase{"yesSaves", messageAnswer::yes, false, true},
                                           closeCase{"noDiscards", messageAnswer::no, false, true},
                                           closeCase{"cancelKeeps", messageAnswer::cancel, false, false},
                                           closeCase{"yesButSaveFailsKeeps", messageAnswer::yes, true,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- probing ----

TEST_F(projectFileTest, probeReadsTheCounts) {
    soundProject project;
    newProject(project, projects);
    // The new project brings one track with one effect; this second track adds two, so the header
    // must say 2 and 3.
    project.tracks.push_back(newTrack());
    project.tracks[1]->effects.push_back(createEffect(typeGenerate, 0));
    project.tracks[1]->effects.push_back(createEffect(typeReverse, 0));
    ASSERT_TRUE(saveProject(project, projects));

    uint32_t tracks = 0, effects = 0;
    ASSERT_TRUE(probeProjectFile(path("Новый звук.vlm"), tracks, effects));
    EXPECT_EQ(tracks, 2u);
    EXPECT_EQ(effects, 3u);
}

TEST_F(projectFileTest, probeReadsPastAnyVersion) {
    // The file ends after the header although it promises 4 tracks and 11 effects. Probing reads
    // the counts alone and does not compare them with the size, as loading does; nor does it ask
    // about version 7.
    std::string p = writeFile("v7.vlm", byteWriter().header(4, 11, 7).bytes);
    uint32_t tracks = 0, effects = 0;
    ASSERT_TRUE(probeProjectFile(p, tracks, effects));
    EXPECT_EQ(tracks, 4u);
    EXPECT_EQ(effects, 11u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(projectFileTest, probeRefusesWhatIsNoProjectFile) {
    byteVector wrongMagic = byteWriter().header(1, 1).bytes;
    // Changes the sixth character, the space after the first word, so a comparison of just the
    // first five would let it through.
    wrongMagic[5] = 'x';
    byteVector cut = byteWriter().header(1, 1).bytes;
    // 38 bytes hold the whole track count but only one byte of the effect total.
    cut.resize(38);
    for (auto& [name, bytes] : std::vector<std::pair<std::string, byteVector>>{
             {"wrongMagic.vlm", wrongMagic}, {"cut.vlm", cut}, {"empty.vlm", {}}}) {
        SCOPED_TRACE(name);
        uint32_t tracks = 0, effects = 0;
        EXPECT_FALSE(probeProjectFile(writeFile(name, bytes), tracks, effects));
    }
    uint32_t tracks = 0, effects = 0;
    EXPECT_FALSE(probeProjectFile(path("missing.vlm"), tracks, effects));
    // Probing is silent whatever it finds; the caller learns it from the result.
    EXPECT_TRUE(messages.shown.empty());
}

// ---- field input and output ----

TEST(binaryIoTest, fieldsAreLittleEndianAndShortReadsFail) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Covers a small negative number, one whose two bytes differ and the lowest value: FE FF, 34
    // 12 and 00 80 in the file.
    const int16_t values[3] = {-2, 0x1234, -32768};
    ASSERT_TRUE(writeU8(f, 0xA5));
    ASSERT_TRUE(writeU16(f, 0xBEEF));
    ASSERT_TRUE(writeU32(f, 0x01020304));
    ASSERT_TRUE(writeI32(f, -2));
    ASSERT_TRUE(writeI16Array(f, values, 3));
    std::fflush(f);
    // 1 + 2 + 4 + 4 + 3 * 2 = 17 bytes, with no padding between the fields.
    EXPECT_EQ(std::ftell(f), 17);

    std::rewind(f);
    unsigned char raw[17];
    // Reads the bytes without the functions under test; a byte order turned round in both writing
    // and reading would pass the second half of this test.
    ASSERT_EQ(std::fread(raw, 1, sizeof raw, f), sizeof raw);
    const unsigned char expected[17] = {0xA5, 0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
                                        0xFF, 0xFF, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80};
    EXPECT_EQ(std::vector<unsigned char>(raw, raw + 17), std::vector<unsigned char>(expected, expected + 17));

    std::rewind(f);
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    int32_t d = 0;
    int16_t e[3] = {};
    // Asking must not move the position, since the reads that follow start at the first field.
    EXPECT_EQ(bytesLeft(f), 17u);
    ASSERT_TRUE(readU8(f, a) && readU16(f, b) && readU32(f, c) && readI32(f, d) && readI16Array(f, e, 3));
    EXPECT_EQ(a, 0xA5);
    EXPECT_EQ(b, 0xBEEF);
    EXPECT_EQ(c, 0x01020304u);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(std::vector<int16_t>(e, e + 3), std::vector<int16_t>(values, values + 3));
    EXPECT_EQ(bytesLeft(f), 0u);

    // Two bytes left: a 32-bit field cannot be read from them.
    std::fseek(f, 15, SEEK_SET);
    EXPECT_EQ(bytesLeft(f), 2u);
    EXPECT_FALSE(readU32(f, c));
    std::fclose(f);
}

// A pipe has no size to ask for. Eight bytes wait in it, yet the answer has to be 0, so that a
// count checked against bytesLeft is refused rather than believed.
TEST(binaryIoTest, nothingIsLeftInAStreamOfUnknownSize) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write(fds[1], "abcdefgh", 8), 8);
    EXPECT_EQ(bytesLeft(f), 0u);
    // Closes fds[0] as well, since the stream took it over; only the writing end is left to close.
    std::fclose(f);
    close(fds[1]);
}

// A WAV-file name the loader takes is one the saver writes so that it loads again; one it could
// not write so is refused when loading, with the loader's message.
TEST_F(projectFileTest, aLoadedWavNameSavesSoThatTheProjectOpensAgain) {
    struct storedName {
        const char* what;
        // The count stored before the name, given apart from the text because a name may come with
        // or without its closing zero.
        uint32_t units;
        std::u16string text;
        bool loads;
    };
    std::u16string withEarlyZero(256, u'e');
    // A zero among the first characters, while the count still covers all 256 units.
    withEarlyZero[10] = u'\0';
    // The saver stores a closing zero within the count. 255 units without one therefore still fit
    // when saved, as 256, but 256 without one would become 257, which the loader refuses.
    for (const storedName& c :
         {storedName{"255 units and the zero", 256, std::u16string(255, u'n') + u'\0', true},
          storedName{"256 units without a zero", 256, std::u16string(256, u'n'), false},
          storedName{"a zero early in 256 units", 256, withEarlyZero, true},
          storedName{"255 units without a zero", 255, std::u16string(255, u'n'), true}}) {
        SCOPED_TRACE(c.what);
        // The cases share one list, and the checks below expect only the messages of their own
        // case.
        messages.shown.clear();
        writeFile("named.vlm", byteWriter()
                                   .header(1, 1)
                                   .u8(3)
                                   .u32(1)
                                   .u8(0x86)
                                   .i32(1)
                                   .i32(2)
                                   .i32(3)
                                   .u32(c.units)
                                   .text(c.text)
                                   .bytes);
        soundProject project;
        ASSERT_EQ(loadProject(project, "named", projects), c.loads);
        if (!c.loads) {
            expectOnlyMessage(std::string(openError) + "\n" + path("named.vlm") + ": " + corruptReason);
            continue;
        }
        // Saved under the same name over the file made by hand, so the second load reads what the
        // saver wrote.
        ASSERT_TRUE(saveProject(project, projects));
        soundProject again;
        ASSERT_TRUE(loadProject(again, "named", projects));
        EXPECT_TRUE(messages.shown.empty());
        // Compares the two loaded names with each other, not with the text stored at first: what
        // matters is that saving and loading again changes nothing more.
        EXPECT_EQ(stateOf(*again.tracks.at(0)->effects.at(0)).name,
                  stateOf(*project.tracks.at(0)->effects.at(0)).name);
    }
}

} // namespace

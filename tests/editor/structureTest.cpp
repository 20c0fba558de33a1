// The project editor built from a project: which lines each track and effect gets, in which
// order, pointing at which fields; and the five structural operations, each of which marks the
// project (modified and stale, its WAV file left on disk) and asks for a new editor instead of
// deleting the shown one, whose line and menu may still be on the stack.

#include "editorTestSupport.h"

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "platform/bitmap.h"
#include "ui/skin.h"

using namespace editorTesting;

namespace {

// A project and its editor on a test editor context of the 480-pixel screen, without a window.
class structureTest : public engineTest {
protected:
    // The context is made for the 480-pixel metrics, so the rows and tap positions used by the
    // menu test belong to that screen size.
    structureTest() : context(displayMetrics::forScreenWidth(480), messages, projects) {}

    // The base fixture is set up first, then a fresh project. The name matters later, because
    // rendered() builds the WAV file name from it.
    void SetUp() override {
        engineTest::SetUp();
        context.held = std::make_unique<soundProject>();
        context.held->name = "проба";
    }

    // The editor goes before the project, since its lines hold raw pointers to the project's
    // tracks, effects and fields. The base fixture is torn down last, in the reverse order of
    // SetUp.
    void TearDown() override {
        context.editor.reset();
        context.held.reset();
        engineTest::TearDown();
    }

    // Valid only between SetUp and TearDown, as it dereferences the held project without a check.
    soundProject& project() { return *context.held; }

    // Fills the project directly instead of through addTrack and addEffect, so the setup neither
    // marks the project nor asks for a rebuild. An empty list gives a track with no effects.
    soundTrack& addTrackWith(std::initializer_list<uint8_t> types, uint32_t lengthMs = 1000) {
        auto track = newTrack();
        for (uint8_t type : types)
            track->effects.push_back(createEffect(type, lengthMs));
        project().tracks.push_back(std::move(track));
        // The project holds its tracks by pointer, so this reference stays good while more tracks
        // are added and ends when the tracks are cleared.
        return *project().tracks.back();
    }

    // A new editor of the project as the shown one, its first line relabelled so that a rebuild
    // shows.
    void showEditor() {
        // Tracks must be in place before this call, because the lines are built from the project
        // as it stands now.
        context.editor = makeProjectEditor(context, context, project());
        // No built line carries this text, so finding it later proves that the lines were not
        // rebuilt. An editor without lines would make at(0) throw.
        context.editor->lines.at(0)->text = "old editor";
        // Kept beside the owning pointer so that rebuilt() can tell whether another editor has
        // taken its place.
        shownEditor = context.editor.get();
        // Drops any request left from an earlier step, so that a later one can only come from the
        // operation under test.
        context.rebuildAsked = false;
    }
    // Null until showEditor() has run. Fetch it again after each rebuild instead of keeping the
    // pointer.
    screenProjectEditor* editor() const { return context.editor.get(); }

    // True when the operation asked for a new editor, which it then builds as the program does
    // once the event has returned. Either way the operation must have left the shown editor alone.
    bool rebuilt() {
        // Only addresses are compared here, so the remembered editor is not dereferenced. After a
        // rebuild that address is out of date, so showEditor() must run again before the next
        // call, as the deleteTrack test does. After a false result nothing was replaced and the
        // call can be repeated.
        EXPECT_EQ(context.editor.get(), shownEditor) << "the shown editor was replaced at once";
        // Catches an editor that kept its address but had its lines refilled or emptied by the
        // operation.
        EXPECT_TRUE(editor() && !editor()->lines.empty() && editor()->lines[0]->text == "old editor");
        return context.runRebuild();
    }

    // The project as just rendered, its WAV file on disk.
    std::string rendered() {
        // The tests only ask whether the file exists, so three arbitrary bytes are enough.
        std::string wav = writeFile(project().name + ".wav", {1, 2, 3});
        // Both flags are cleared so that finding them set afterwards shows the operation's own
        // marking. Call this after the setup and just before the operation.
        project().modified = false;
        project().wavStale = false;
        return wav;
    }

    static bool exists(const std::string& file) { return std::filesystem::exists(file); }

    // Lists the type codes in chain order, so one comparison checks the count, the kinds and the
    // order of the effects. A bad track index throws.
    std::vector<uint8_t> typesOf(size_t trackIndex) {
        std::vector<uint8_t> types;
        for (auto& effect : project().tracks.at(trackIndex)->effects)
            types.push_back(effect->typeCode);
        return types;
    }

    testEditorContext context;
    // Does not own the editor; it serves only for the comparison in rebuilt().
    screenProjectEditor* shownEditor = nullptr;
};

// ---- the lines of each effect type

enum class lineClass { number, form, wavFile };

// One expected parameter line. The class picks which line type is looked for and which of its
// pointers is compared.
struct parameterLine {
    const char* label;
    lineClass cls;
    numberKind kind; // number lines only
    // Gives the address of the field the line must edit. Returning it as an untyped pointer lets
    // numbers, curves and file names share one table.
    std::function<const void*(soundEffect&)> field;
};

// The parameters are listed in the order in which the lines must appear under the effect's own
// line.
struct typeCase {
    uint8_t type;
    const char* label;
    std::vector<parameterLine> parameters;
};

// Turns a member pointer into a function that finds that member in a given effect. For
// field(&effectAmplify::strength) the effect is cast to effectAmplify and the address of its
// strength is returned. The cast is unchecked, so a table row must name only members of the class
// that its type code creates, or of soundEffect itself, as with lengthMs.
template <class effect, class value> std::function<const void*(soundEffect&)> field(value effect::*member) {
    return [member](soundEffect& e) -> const void* { return &(static_cast<effect&>(e).*member); };
}

const std::vector<typeCase>& lineTable() {
    // Built on first use and then shared. The order of the rows fixes the order of the tracks in
    // the test below. Form and file rows carry kindTime merely to fill the column, as the kind is
    // compared for number lines alone.
    static const std::vector<typeCase> table = {
        {typeGenerate,
         "Генератор",
         {{"Частота", lineClass::number, kindFrequency, field(&effectGenerate::frequencyHz)},
          {"Сила", lineClass::number, kindPercent, field(&effectGenerate::strength)},
          {"Форма", lineClass::form, kindTime, field(&effectGenerate::curve)},
          {"Начало", lineClass::number, kindTime, field(&effectGenerate::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeAmplify,
         "Усиление",
         {{"Сила", lineClass::number, kindPercent, field(&effectAmplify::strength)},
          {"Форма", lineClass::form, kindTime, field(&effectAmplify::curve)},
          {"Начало", lineClass::number, kindTime, field(&effectAmplify::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeAcceleration,
         "Ускорение",
         {{"Сила", lineClass::number, kindPercent, field(&effectAcceleraton::strength)},
          {"Форма", lineClass::form, kindTime, field(&effectAcceleraton::curve)},
          {"Начало", lineClass::number, kindTime, field(&effectAcceleraton::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeRepeat,
         "Повтор",
         {{"Количество", lineClass::number, kindCount, field(&effectRepeat::count)},
          {"Период", lineClass::number, kindTime, field(&effectRepeat::periodMs)},
          {"Сила", lineClass::number, kindPercent, field(&effectRepeat::strength)}}},
        {typeNoise,
         "Зашумление",
         {{"Сила", lineClass::number, kindPercent, field(&effectNoise::strength)},
          {"Начало", lineClass::number, kindTime, field(&effectNoise::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeReverse,
         "Разворот",
         {{"Начало", lineClass::number, kindTime, field(&effectReverse::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeWavFile,
         "WAV файл",
         {{"Файл", lineClass::wavFile, kindTime, field(&effectWavFile::fileName)},
          {"Начало", lineClass::number, kindTime, field(&effectWavFile::startMs)},
          {"Начало в файле", lineClass::number, kindTime, field(&effectWavFile::fileStartMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeRecord,
         "Звукозапись",
         {{"Начало", lineClass::number, kindTime, field(&effectRecord::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
        {typeEqualizer,
         "Эквалайзер",
         {{"Форма", lineClass::form, kindTime, field(&effectEqualizer::curve)},
          {"Начало", lineClass::number, kindTime, field(&effectEqualizer::startMs)},
          {"Длина", lineClass::number, kindTime, field(&soundEffect::lengthMs)}}},
    };
    return table;
}

TEST_F(structureTest, eachEffectTypeGetsItsLineAndParameterLinesInOrder) {
    // One track for each row, so that track t holds exactly the effect described by row t.
    for (const auto& c : lineTable())
        addTrackWith({c.type});
    auto built = makeProjectEditor(context, context, project());

    size_t expectedCount = 0;
    // Each track takes a header, the effect's own line and its parameters. The nine rows have 30
    // parameters between them, which makes 18 + 30 = 48 lines.
    for (const auto& c : lineTable())
        expectedCount += 2 + c.parameters.size();
    // Must stop the test on a mismatch, since the loop below indexes the lines without checking
    // the range.
    ASSERT_EQ(built->lines.size(), expectedCount);

    // Runs on through all tracks without a reset, so one line too many or in the wrong place
    // upsets the checks that follow it.
    size_t index = 0;
    for (size_t t = 0; t < lineTable().size(); ++t) {
        const typeCase& c = lineTable()[t];
        soundEffect& effect = *project().tracks[t]->effects[0];
        SCOPED_TRACE(c.label);
        EXPECT_NE(dynamic_cast<headerLine*>(built->lines[index++].get()), nullptr);

        scrLine& head = *built->lines[index++];
        auto* asEffect = dynamic_cast<effectLine*>(&head);
        // The remaining checks read the line through head, so this one settles that it really is
        // an effect line and not just one with the right label.
        ASSERT_NE(asEffect, nullptr);
        EXPECT_EQ(head.text, c.label);
        EXPECT_TRUE(head.isEffectLine);
        EXPECT_EQ(head.groupMark, ' ');
        EXPECT_EQ(head.lineEffect(), &effect);
        EXPECT_EQ(head.owner, built.get());

        for (const auto& p : c.parameters) {
            scrLine& line = *built->lines[index++];
            SCOPED_TRACE(p.label);
            EXPECT_EQ(line.text, p.label);
            EXPECT_EQ(line.groupMark, ' ');
            EXPECT_FALSE(line.isEffectLine);
            EXPECT_EQ(line.owner, built.get());
            // Each case first settles the line's class and then compares addresses, not values. A
            // line pointing at a copy, or at another field that happens to hold the same value,
            // would fail.
            switch (p.cls) {
            case lineClass::number: {
                auto* number = dynamic_cast<numberLine*>(&line);
                ASSERT_NE(number, nullptr);
                EXPECT_EQ(number->kind, p.kind);
                EXPECT_EQ(static_cast<const void*>(number->value), p.field(effect));
                break;
            }
            case lineClass::form: {
                auto* form = dynamic_cast<formLine*>(&line);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(static_cast<const void*>(form->curve), p.field(effect));
                // A form line must know its effect as well as the curve it shows.
                EXPECT_EQ(form->effect, &effect);
                break;
            }
            case lineClass::wavFile: {
                auto* file = dynamic_cast<wavFileLine*>(&line);
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(static_cast<const void*>(file->value), p.field(effect));
                // The line's effect pointer is converted to the base class so that both sides
                // compare as the same type.
                EXPECT_EQ(static_cast<soundEffect*>(file->effect), &effect);
                break;
            }
            }
        }
    }
}

TEST_F(structureTest, anEffectOfAnUnknownTypeGetsNoLineAndTheChainGoesOn) {
    // The codes are tried one at a time, each on a fresh single track, so the expected line
    // numbers are the same in every round.
    for (uint8_t odd : {uint8_t(9), uint8_t(127), uint8_t(200), uint8_t(255)}) {
        project().tracks.clear();
        numbers.trackCounter = 0;
        soundTrack& track = addTrackWith({typeGenerate});
        track.effects.push_back(createEffect(typeReverse, 0));
        // The effect is created as a valid one and only its code is changed afterwards, so what is
        // tested is the editor's choice by type code and not createEffect.
        track.effects.back()->typeCode = odd;
        track.effects.push_back(createEffect(typeNoise, 0));
        auto built = makeProjectEditor(context, context, project());
        // Header, the generator and its five, the noise and its three.
        ASSERT_EQ(built->lines.size(), 1u + 6u + 4u) << int(odd);
        EXPECT_EQ(built->lines[7]->text, "Зашумление") << int(odd);
        // The odd effect is still in the chain at index 1; it merely has no line. The noise
        // therefore stays effects[2].
        EXPECT_EQ(built->lines[7]->lineEffect(), track.effects[2].get()) << int(odd);
    }
}

TEST_F(structureTest, headersNameTheTrackNumberWithThreeDigits) {
    struct headerCase {
        // One byte wide, so the cases 0 and 255 are the ends of the range and three digits are
        // always enough.
        uint8_t number;
        bool expanded;
        const char* label;
        char mark;
    };
    const std::vector<headerCase> cases = {
        {1, true, "Дорожка 001", '-'},
        {42, false, "Дорожка 042", '+'},
        {255, true, "Дорожка 255", '-'},
        {0, false, "Дорожка 000", '+'},
    };
    for (const auto& c : cases) {
        soundTrack& track = addTrackWith({});
        // Overwrites the number that newTrack gave, so the labels can be checked apart from the
        // numbering.
        track.number = c.number;
        track.expanded = c.expanded;
    }
    auto built = makeProjectEditor(context, context, project());
    ASSERT_EQ(built->lines.size(), cases.size()); // empty tracks: headers only
    for (size_t i = 0; i < cases.size(); ++i) {
        auto* header = dynamic_cast<headerLine*>(built->lines[i].get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->text, cases[i].label);
        // An expanded track shows the mark for folding it and a folded one the mark for unfolding
        // it.
        EXPECT_EQ(header->groupMark, cases[i].mark);
        EXPECT_FALSE(header->isEffectLine);
        // The index is the track's place in the project, not its number: the track numbered 255
        // comes third and has index 2.
        EXPECT_EQ(header->trackIndex, int(i));
        EXPECT_EQ(header->track, project().tracks[i].get());
    }
    EXPECT_EQ(built->topLine, 0);
    EXPECT_EQ(built->rowHeight, row);
}

TEST_F(structureTest, anEmptyProjectGetsTheOneLineThatAddsATrack) {
    showEditor();
    ASSERT_EQ(editor()->lines.size(), 1u);
    scrLine& add = *editor()->lines[0];
    // The class has to be checked here, because showEditor() has already replaced the label of
    // this line.
    ASSERT_NE(dynamic_cast<addTrackLine*>(&add), nullptr);
    const std::string wav = rendered();
    add.tap(10);
    ASSERT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(project().tracks[0]->number, 1);
    // The tap creates more than an empty track: it comes with a generator in it and takes number
    // 1.
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    EXPECT_TRUE(project().modified);
    EXPECT_TRUE(project().wavStale);
    EXPECT_TRUE(exists(wav));
    // A second tap before the new editor is shown adds nothing more.
    add.tap(10);
    // The old line can still be tapped until the rebuild, so it has to notice by itself that the
    // project already has a track.
    EXPECT_EQ(project().tracks.size(), 1u);
    // From here on the reference add must not be used, since the editor it belongs to has been
    // replaced.
    ASSERT_TRUE(rebuilt());
    // The header, then the generator's own line with its five parameters.
    ASSERT_EQ(editor()->lines.size(), 6u + 1u);
    EXPECT_EQ(editor()->lines[0]->text, "Дорожка 001");
    for (auto& line : editor()->lines)
        EXPECT_EQ(dynamic_cast<addTrackLine*>(line.get()), nullptr)
            << "a project with a track has no such line";
}

TEST_F(structureTest, theEditorsFontsFollowTheScreenAndTheSkin) {
    struct fontCase {
        int32_t screenWidth;
        uint32_t skin;
        int32_t height;
        bool smooth;
    };
    // The height follows the width, 14 pixels at 240 and 28 at 480, while the edges follow the
    // skin: plain for skin 0, smooth for the others tried, 1 and 3.
    for (const auto& c : std::vector<fontCase>{
             {240, 0, 14, false}, {240, 1, 14, true}, {480, 0, 28, false}, {480, 3, 28, true}}) {
        // Each case needs its own context, because the metrics are fixed when it is constructed.
        // The project is the fixture's empty one, as the fonts do not depend on tracks.
        testEditorContext sized(displayMetrics::forScreenWidth(c.screenWidth), messages, projects);
        // Set before the editor is made, since the skin and the fonts are chosen while it is being
        // built.
        sized.skin = c.skin;
        auto built = makeProjectEditor(sized, sized, project());
        for (auto& [f, weight] : {std::pair{built->boldFont, 700}, std::pair{built->normalFont, 400}}) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->request().face, "Tahoma");
            EXPECT_EQ(f->request().pixelHeight, c.height) << c.screenWidth;
            EXPECT_EQ(f->request().weight, weight);
            EXPECT_EQ(f->request().edges == fontEdges::smooth, c.smooth) << "skin " << c.skin;
        }
        // Both sides are truth values, so this demands skinStandart for skin 0 and also forbids it
        // for any other skin in the table.
        EXPECT_EQ(dynamic_cast<skinStandart*>(built->activeSkin.get()) != nullptr, c.skin == 0);
        EXPECT_EQ(built->rowHeight, sized.metrics.lineHeight) << c.screenWidth;
    }
}

// ---- the structural operations

TEST_F(structureTest, addTrackAppendsANewlyNumberedEmptyExpandedTrack) {
    addTrackWith({typeGenerate});
    showEditor();
    const std::string wav = rendered();
    // newTrack hands out the number and addTrack only appends, so the track arrives already
    // numbered 2.
    addTrack(context, project(), newTrack());
    ASSERT_EQ(project().tracks.size(), 2u);
    EXPECT_EQ(project().tracks[1]->number, 2);
    EXPECT_TRUE(project().tracks[1]->effects.empty());
    EXPECT_TRUE(project().tracks[1]->expanded);
    ASSERT_TRUE(rebuilt());
    ASSERT_EQ(editor()->lines.size(), 8u);
    EXPECT_EQ(editor()->lines[7]->text, "Дорожка 002");
    EXPECT_TRUE(project().modified);
    EXPECT_TRUE(project().wavStale);
    EXPECT_TRUE(exists(wav)) << "structural changes leave the WAV file to the next rendering";
}

TEST_F(structureTest, deleteTrackGivesBackTheHighestNumberOnly) {
    addTrackWith({typeGenerate});
    addTrackWith({typeNoise});
    addTrackWith({typeRecord});
    showEditor();
    // Index 2 is the track numbered 3, the last number given out, so the counter steps back from 3
    // to 2.
    deleteTrack(context, project(), 2);
    EXPECT_EQ(numbers.trackCounter, 2);
    ASSERT_TRUE(rebuilt());
    // The rebuild has replaced the editor, so it must be recorded and relabelled again before the
    // next operation is checked.
    showEditor();
    // Index 0 holds number 1 while the counter stands at 2. Taking the counter back here would let
    // a new track repeat the number of the one that remains.
    deleteTrack(context, project(), 0);
    EXPECT_EQ(numbers.trackCounter, 2) << "track 1 was not the last numbered";
    ASSERT_EQ(project().tracks.size(), 1u);
    // Remaining tracks are not renumbered, so from here the track at index 0 bears the number 2.
    EXPECT_EQ(project().tracks[0]->number, 2);
    ASSERT_TRUE(rebuilt());
    auto* header = dynamic_cast<headerLine*>(editor()->lines.at(0).get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text, "Дорожка 002");
    EXPECT_EQ(header->trackIndex, 0);
    EXPECT_EQ(editor()->lines.at(1)->text, "Зашумление");
}

TEST_F(structureTest, aTrackIndexOutsideTheProjectChangesNothing) {
    addTrackWith({typeGenerate});
    showEditor();
    const std::string wav = rendered();
    // With one track the only valid index is 0. The cases are a negative index, the first one past
    // the end and one well beyond it.
    for (int index : {-1, 1, 7}) {
        deleteTrack(context, project(), index);
        addEffect(context, project(), index, createEffect(typeNoise, 0));
        EXPECT_EQ(project().tracks.size(), 1u) << index;
        EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate}) << index;
        // With no request the shown editor stays in place, so all three rounds can use the same
        // one.
        EXPECT_FALSE(rebuilt()) << index;
        EXPECT_FALSE(project().modified) << index;
        EXPECT_FALSE(project().wavStale) << index;
    }
    EXPECT_TRUE(exists(wav));
}

TEST_F(structureTest, addEffectAppendsToTheChainOfThatTrackAndShowsItFirst) {
    addTrackWith({typeGenerate});
    addTrackWith({typeNoise});
    showEditor();
    auto amplify = createEffect(typeAmplify, 500);
    // Taken before the move, which leaves amplify empty. The effect itself stays at the same
    // address, so the chain and the new line can be checked for this very object.
    const soundEffect* added = amplify.get();
    addEffect(context, project(), 0, std::move(amplify));
    EXPECT_EQ(typesOf(0), (std::vector<uint8_t>{typeGenerate, typeAmplify}));
    EXPECT_EQ(typesOf(1), (std::vector<uint8_t>{typeNoise}));
    EXPECT_EQ(project().tracks[0]->effects[1].get(), added);
    EXPECT_EQ(context.shownAfterRebuild, added);
    ASSERT_TRUE(rebuilt());
    EXPECT_EQ(editor()->lines.at(7)->lineEffect(), added);
    EXPECT_EQ(editor()->topLine, 7);
}

TEST_F(structureTest, deleteEffectFindsTheEffectInAnyTrack) {
    addTrackWith({typeGenerate});
    addTrackWith({typeNoise, typeReverse, typeAmplify});
    showEditor();
    // Only the effect is passed, without a track index, so the operation has to search all chains.
    // The pointer is dead after the deletion and is not used again.
    const soundEffect* reverse = project().tracks[1]->effects[1].get();
    EXPECT_TRUE(deleteEffect(context, project(), reverse));
    EXPECT_EQ(typesOf(1), (std::vector<uint8_t>{typeNoise, typeAmplify}));
    EXPECT_TRUE(rebuilt());
}

TEST_F(structureTest, deleteEffectOfAnotherProjectChangesNothing) {
    addTrackWith({typeGenerate});
    showEditor();
    const std::string wav = rendered();
    // It has the same type as the effect in the project, so a search by type instead of by address
    // would delete the wrong one and fail here.
    auto stranger = createEffect(typeGenerate, 0);
    EXPECT_FALSE(deleteEffect(context, project(), stranger.get()));
    EXPECT_EQ(typesOf(0), (std::vector<uint8_t>{typeGenerate}));
    EXPECT_FALSE(rebuilt());
    EXPECT_FALSE(project().modified);
    EXPECT_FALSE(project().wavStale);
    EXPECT_TRUE(exists(wav));
}

// When moved is false, after repeats the starting chain, so the same checks serve refused and
// successful moves.
struct moveCase {
    size_t position;
    direction way;
    bool moved;
    std::vector<uint8_t> after;
};

TEST_F(structureTest, moveEffectExchangesNeighboursWithinTheChain) {
    const std::vector<uint8_t> start = {typeGenerate, typeAmplify, typeNoise};
    const std::vector<moveCase> cases = {
        {0, direction::up, false, start},
        {2, direction::down, false, start},
        {1, direction::up, true, {typeAmplify, typeGenerate, typeNoise}},
        {1, direction::down, true, {typeGenerate, typeNoise, typeAmplify}},
        {0, direction::down, true, {typeAmplify, typeGenerate, typeNoise}},
        {2, direction::up, true, {typeGenerate, typeNoise, typeAmplify}},
    };
    // The first two cases are refused at the ends of the chain. The others cover both directions
    // from the middle and a move inwards from each end.
    for (const auto& c : cases) {
        const bool up = c.way == direction::up;
        project().tracks.clear();
        numbers.trackCounter = 0;
        addTrackWith({typeGenerate, typeAmplify, typeNoise});
        addTrackWith({typeRecord}); // effects never move into another track
        showEditor();
        const std::string wav = rendered();
        const soundEffect* moving = project().tracks[0]->effects[c.position].get();
        SCOPED_TRACE(std::to_string(c.position) + (up ? " up" : " down"));
        // The return value has to agree with the effects: a refused move returns false, asks for
        // no editor and leaves both flags clear.
        EXPECT_EQ(moveEffect(context, project(), moving, c.way), c.moved);
        EXPECT_EQ(typesOf(0), c.after);
        EXPECT_EQ(typesOf(1), (std::vector<uint8_t>{typeRecord}));
        EXPECT_EQ(rebuilt(), c.moved);
        EXPECT_EQ(project().modified, c.moved);
        EXPECT_EQ(project().wavStale, c.moved);
        EXPECT_TRUE(exists(wav));
        // The guard also protects the index: for position 0 and up, c.position - 1 would wrap
        // round to a huge unsigned value.
        if (c.moved) {
            // Looks for the same object and not just the same type, so the effects must change
            // places rather than be made anew.
            EXPECT_EQ(project().tracks[0]->effects[up ? c.position - 1 : c.position + 1].get(), moving);
        }
    }
}

TEST_F(structureTest, everyOperationMarksTheProjectKeepsItsWavFileAndAsksForANewEditor) {
    struct operation {
        const char* name;
        std::function<void(soundProject&)> run;
        // Where the new editor starts: the added or moved effect's line, else the top.
        uint16_t topLine;
    };
    const std::vector<operation> operations = {
        {"add track", [this](soundProject& p) { addTrack(context, p, newTrack()); }, 0},
        {"delete track", [this](soundProject& p) { deleteTrack(context, p, 1); }, 0},
        {"add effect", [this](soundProject& p) { addEffect(context, p, 1, createEffect(typeReverse, 0)); },
         17},
        {"delete effect",
         [this](soundProject& p) { deleteEffect(context, p, p.tracks[0]->effects[1].get()); }, 0},
        {"move effect",
         [this](soundProject& p) { moveEffect(context, p, p.tracks[0]->effects[1].get(), direction::up); },
         1},
    };
    for (const auto& op : operations) {
        // Each operation starts from the same two tracks, numbered 1 and 2 again, whatever the one
        // before it did.
        project().tracks.clear();
        numbers.trackCounter = 0;
        addTrackWith({typeGenerate, typeAmplify});
        addTrackWith({typeNoise});
        showEditor();
        const std::string wav = rendered();
        op.run(project());
        EXPECT_TRUE(project().modified) << op.name;
        EXPECT_TRUE(project().wavStale) << op.name;
        EXPECT_TRUE(exists(wav)) << op.name;
        // The program's projectChanged deletes the WAV file: the operations mark the project themselves.
        EXPECT_EQ(context.changes, 0) << op.name;
        // Must come before the check of the top line, because this call puts the new editor in
        // place.
        EXPECT_TRUE(rebuilt()) << op.name;
        EXPECT_EQ(editor()->topLine, op.topLine) << op.name;
    }
}

// ---- chosen from the menus

// The editor painted on the 480 x 536 client area, as the window shows it before a tap.
void paintEditor(screenProjectEditor& editor) {
    // The picture is thrown away afterwards; what counts is the layout that painting leaves in the
    // editor and its popup, such as the size of the menu.
    bitmap picture(clientWidth, clientHeight, rgb(1, 2, 3));
    deviceContext dc(picture);
    dc.selectBrush(lightGreyBrush());
    dc.setBackgroundMode(backgroundMode::transparent);
    editor.paint(dc, clientWidth, clientHeight);
}

TEST_F(structureTest, aStructuralMenuChoiceLeavesTheEditorToTheEndOfTheTap) {
    struct menuChoice {
        const char* name;
        int32_t shownRow; // the line whose menu opens
        // Counted from 0 at the top of the menu.
        int32_t item;
        // Runs after the rebuild, so editor() inside it is the new editor. A failed ASSERT there
        // leaves only the check, not the whole test.
        std::function<void()> check; // the project and the new editor
    };
    // Rows: 0 "Дорожка 001", 1 "Генератор", 7 "Усиление", 12 "Дорожка 002", 13 "Зашумление".
    const std::vector<menuChoice> cases = {
        {"delete an effect", 7, 0,
         [this] {
             EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
             // The first track has shrunk to its header and the generator's six lines, so the
             // second header moves up from 12 to 7.
             EXPECT_EQ(editor()->lines.at(7)->text, "Дорожка 002");
         }},
        {"move an effect up", 7, 2,
         [this] {
             EXPECT_EQ(typesOf(0), (std::vector<uint8_t>{typeAmplify, typeGenerate}));
             EXPECT_EQ(editor()->lines.at(1)->text, "Усиление");
         }},
        {"create a track", 0, 0,
         [this] {
             ASSERT_EQ(project().tracks.size(), 3u);
             EXPECT_EQ(editor()->lines.back()->text, "Дорожка 003");
         }},
        {"delete a track", 12, 1, // asked first, as the track holds an effect; answered Yes
         [this] {
             ASSERT_EQ(project().tracks.size(), 1u);
             // Only the first track is left: 1 header, 6 lines for the generator and 5 for the
             // amplifier.
             EXPECT_EQ(editor()->lines.size(), 12u);
             EXPECT_EQ(messages.texts(), std::vector<std::string>{"Удалить дорожку и все её эффекты?"});
         }},
        {"add an effect", 12, 8, // "Разворот"
         [this] {
             EXPECT_EQ(typesOf(1), (std::vector<uint8_t>{typeNoise, typeReverse}));
             EXPECT_EQ(editor()->topLine, 17);
             EXPECT_EQ(editor()->lines.at(17)->lineEffect(), project().tracks[1]->effects[1].get());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project().tracks.clear();
        numbers.trackCounter = 0;
        addTrackWith({typeGenerate, typeAmplify});
        addTrackWith({typeNoise});
        showEditor();
        // Questions recorded in an earlier case must not count in the check of the texts, and each
        // case starts with a single Yes ready.
        messages.shown.clear();
        messages.answers = {messageAnswer::yes};
        paintEditor(*editor());
        // The first tap lands on the chosen line and opens its menu; rowY turns the line's index
        // into a height on the screen.
        editor()->tap(200, uint16_t(rowY(c.shownRow)));
        auto* menu = dynamic_cast<menuWindow*>(editor()->currentPopup());
        ASSERT_NE(menu, nullptr);
        paintEditor(*editor()); // the menu takes its size
        // Aims a little inside the left edge and at the middle of the item's row: item 2 is tapped
        // two and a half rows below the top of the menu.
        editor()->tap(uint16_t(menu->x + 5), uint16_t(menu->y + c.item * row + row / 2));
        EXPECT_EQ(editor()->currentPopup(), nullptr);
        // Also checks that the old editor outlived the tap in which its own menu made the change,
        // since the rebuild happens only inside this call.
        ASSERT_TRUE(rebuilt());
        c.check();
    }
}

} // namespace

// The editor's structure and curve lines as the user works them on the window: the track header
// (expand box, track menu), the effect line (its menu, the disabled mark), the form line (menu,
// thumbnail, plot) and the text lines. Rows of the new project: 0 the header, 1 "Генератор",
// 2 to 6 its parameters ("Форма" in row 4).

#include "editorTestSupport.h"

#include "browsers/screenWavOpen.h"
#include "editor/screenFormEditor.h"
#include "effects/effectRepeat.h"
#include "effects/effectWavFile.h"

#include <algorithm>

using namespace editorTesting;

namespace {

constexpr int32_t headerRow = 0, generatorRow = 1, formRow = 4;
constexpr int32_t menuX = 200; // right of the expand box

// The tests work on the running program: they shape the project, tap rows, choose from the pop-up
// and then look at the project, the editor and the rendered file. Two kinds of change are told
// apart throughout. A change of structure rebuilds the editor, sets wavStale and leaves the
// rendered file in place; a change of a parameter keeps the editor and deletes the file.
class editorLinesTest : public appTest {
protected:
    // An editor context of another screen size, for lines drawn outside the program's editor.
    std::unique_ptr<testEditorContext> sizedContext(int32_t screenWidth) {
        // The context shares the fixture's messages and projects and differs in its metrics. It
        // must outlive the screen built on it, so the tests keep it in a local declared before
        // that screen.
        return std::make_unique<testEditorContext>(displayMetrics::forScreenWidth(screenWidth), messages,
                                                   projects);
    }

    // Relabels the editor's first line so that a rebuild shows.
    void markEditor() { editor()->lines.at(0)->text = "old editor"; }
    bool rebuilt() const { return editor() && editor()->lines.at(0)->text != "old editor"; }

    // The type codes in chain order, so that one comparison covers which effects are there and how
    // they are arranged.
    std::vector<uint8_t> typesOf(size_t trackIndex) {
        std::vector<uint8_t> types;
        for (auto& effect : track(trackIndex).effects)
            types.push_back(effect->typeCode);
        return types;
    }

    // The line drawn alone at y 0 on a picture one line high.
    bitmap drawn(scrLine& line) {
        // The ground colour is close to black but not equal to it, so a pixel that the line leaves
        // alone is not taken for black ink.
        bitmap picture(clientWidth, row, rgb(1, 2, 3));
        deviceContext dc(picture);
        dc.selectBrush(lightGreyBrush());
        dc.setBackgroundMode(backgroundMode::transparent);
        line.draw(dc, 0);
        return picture;
    }
};

// ---- the header line

TEST_F(editorLinesTest, aTapLeftOfTwoLineHeightsCollapsesAndExpandsTheTrackWithoutMarking) {
    // With a row height of 36 the box reaches to x 71, the last column left of 2 * 36 = 72. The
    // menu test below taps 72 itself.
    for (int32_t x : {0, 10, 71}) {
        // Folding is a matter of view: the project stays unmodified and the rendered file has to
        // survive both taps.
        const std::string wav = pretendRendered();
        tapRow(headerRow, x);
        EXPECT_FALSE(track(0).expanded) << x;
        EXPECT_EQ(editor()->lines.at(0)->groupMark, '+') << x;
        // visibleLines holds indices into lines. A collapsed track leaves its header, index 0; the
        // expanded one shows all seven lines of the new project.
        EXPECT_EQ(editor()->visibleLines, std::vector<uint32_t>{0}) << x;
        tapRow(headerRow, x);
        EXPECT_TRUE(track(0).expanded) << x;
        EXPECT_EQ(editor()->lines.at(0)->groupMark, '-') << x;
        EXPECT_EQ(editor()->visibleLines.size(), 7u) << x;
        EXPECT_FALSE(project().modified) << x;
        EXPECT_TRUE(exists(wav)) << x;
        EXPECT_EQ(popup(), nullptr) << x;
    }
}

TEST_F(editorLinesTest, theExpandBoxShowsAPlusForACollapsedTrack) {
    // On the small screen the plus adds the stroke from (15, 5) to (15, 12), the end excluded,
    // across the minus at y 8.
    auto small = sizedContext(240);
    // The header is drawn without the running program, so the owner gets its width by hand on the
    // next line.
    screenProjectEditor owner(*small, *small);
    owner.width = 240;
    headerLine header(&owner, "Дорожка 001", 0, &track(0));
    auto paint = [&header](char mark) {
        header.groupMark = mark;
        bitmap picture(240, 18, rgb(1, 2, 3));
        deviceContext dc(picture);
        header.draw(dc, 0);
        return picture;
    };
    const bitmap minus = paint('-'), plus = paint('+');
    // The two pictures are compared over the whole line: they may differ in the seven pixels of
    // the added stroke and nowhere else.
    for (int32_t y = 0; y < 18; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            if (x == 15 && y >= 5 && y <= 11) {
                EXPECT_EQ(plus.pixel(x, y), black) << x << "," << y;
            } else {
                EXPECT_EQ(plus.pixel(x, y), minus.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // The comparison above would also hold if neither picture had a minus, so two points of its
    // stroke, left and right of x 15, are checked by themselves.
    EXPECT_EQ(minus.pixel(12, 8), black);
    EXPECT_EQ(minus.pixel(18, 8), black);
}

TEST_F(editorLinesTest, aTapFurtherRightOpensTheElevenItemTrackMenuBelowTheTap) {
    tapRow(headerRow, 2 * row);
    menuWindow* menu = popupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(popupTexts(), (std::vector<std::string>{"Создать дорожку", "Удалить дорожку", "Генератор",
                                                      "WAV файл", "Звукозапись", "Шум", "Усилить", "Ускорить",
                                                      "Разворот", "Повторить", "Эквалайзер"}));
    EXPECT_EQ(menu->itemCount, 11);
    std::vector<int> commands;
    for (const menuItem& item : menu->items.items)
        commands.push_back(item.command);
    // The commands are listed in the same order as the texts above, which ties each label to what
    // it does.
    EXPECT_EQ(commands, (std::vector<int>{commandAddTrack, commandDeleteTrack, addCommandOf(typeGenerate),
                                          addCommandOf(typeWavFile), addCommandOf(typeRecord),
                                          addCommandOf(typeNoise), addCommandOf(typeAmplify),
                                          addCommandOf(typeAcceleration), addCommandOf(typeReverse),
                                          addCommandOf(typeRepeat), addCommandOf(typeEqualizer)}));
    // The menu's left edge is the tapped x, and its top lies half a row down the header, at y 18.
    EXPECT_EQ(menu->x, 2 * row);
    EXPECT_EQ(menu->y, row / 2);
    EXPECT_TRUE(track(0).expanded);
    EXPECT_FALSE(project().modified);
}

// A new track is a change of structure: the sound is marked stale, but its file stays on the disk.
TEST_F(editorLinesTest, createTrackAppendsATrackAndMarksTheProject) {
    const std::string wav = pretendRendered();
    tapRow(headerRow, menuX);
    choosePopupCommand(commandAddTrack);
    ASSERT_EQ(project().tracks.size(), 2u);
    EXPECT_TRUE(track(1).effects.empty());
    EXPECT_EQ(editor()->lines.at(7)->text, "Дорожка 002");
    EXPECT_TRUE(project().modified);
    EXPECT_TRUE(project().wavStale);
    EXPECT_TRUE(exists(wav));
    EXPECT_EQ(popup(), nullptr);
}

// The last track is refused with a warning instead of the yes/no question, and nothing changes:
// neither the project, nor the editor, nor the rendered file.
TEST_F(editorLinesTest, theOnlyTrackCannotBeDeletedAndTheUserIsToldWhy) {
    const std::string wav = pretendRendered();
    markEditor();
    tapRow(headerRow, menuX);
    choosePopupCommand(commandDeleteTrack);
    EXPECT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    EXPECT_FALSE(rebuilt());
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Нельзя удалить единственную дорожку проекта."});
    EXPECT_EQ(boxes()[0].icon, boxIcon::warning);
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));
    EXPECT_EQ(popup(), nullptr);
}

// A start on a file that is no project ("velmo rendr x.vlm" taken as a file name) leaves a
// project without tracks, whose editor offers the one line that adds a track.
class emptyProjectTest : public editorLinesTest {
protected:
    // The command line has to be in place before the base set-up, so that the program starts with
    // it.
    void SetUp() override {
        startCommandLine = "rendr x.vlm";
        editorLinesTest::SetUp();
    }
};

TEST_F(emptyProjectTest, aTapOnTheOnlyLineGivesTheProjectTheNewProjectsTrack) {
    ASSERT_TRUE(project().tracks.empty());
    ASSERT_EQ(editor()->lines.size(), 1u);
    EXPECT_EQ(editor()->lines[0]->text, "Добавить дорожку");
    // The failed start may already have shown a box. The count is kept so that the check at the
    // end sees just the boxes raised by the tap.
    const size_t loadBoxes = boxes().size();

    // Held down as long as a held arrow repeats: still one track, not folded by repeated taps on
    // its header, and no menu.
    win->injectStylusDown(labelX, rowY(0));
    win->advanceTime(1000);
    win->injectStylusUp(labelX, rowY(0));
    win->advanceTime(0);
    ASSERT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    // The expected length is read from a generator built here in the same way, so the test follows
    // the default instead of repeating its number.
    EXPECT_EQ(generator().lengthMs, effectGenerate(0).lengthMs) << "the generator of a new project";
    EXPECT_EQ(popup(), nullptr);
    EXPECT_TRUE(track(0).expanded);
    ASSERT_EQ(editor()->lines.size(), 7u);
    EXPECT_EQ(editor()->lines[0]->text, "Дорожка 001");
    EXPECT_EQ(editor()->lines[1]->text, "Генератор");
    EXPECT_TRUE(project().modified);
    EXPECT_EQ(boxes().size(), loadBoxes);
}

TEST_F(emptyProjectTest, theLineIsDrawnLikeATrackHeader) {
    const bitmap line = drawn(*editor()->lines.at(0));
    // The bold label from a seventh of the width, nothing in the expand box's place.
    int32_t leftmostInk = clientWidth;
    // The search starts from clientWidth, so a line without any black pixel fails the upper bound
    // below instead of passing unnoticed.
    for (int32_t y = 0; y < row; ++y)
        for (int32_t x = 0; x < clientWidth; ++x)
            if (line.pixel(x, y) == black)
                leftmostInk = std::min(leftmostInk, x);
    // 480 / 7 gives 68, so the first ink must lie in columns 68 to 75. The eight columns leave
    // room for the blank edge of the first letter.
    EXPECT_GE(leftmostInk, clientWidth / 7);
    EXPECT_LT(leftmostInk, clientWidth / 7 + 8);
}

// Deletes the second track and then, after adding it again, the first, so that a menu that took a
// fixed track instead of its own header's would fail in one of the rounds.
TEST_F(editorLinesTest, deleteTrackRemovesTheTrackOfThatHeader) {
    reshape([this](soundProject& p) {
        p.tracks.push_back(newProgramTrack());
        p.tracks.back()->effects.push_back(createEffect(typeNoise, 0));
    });
    // Rows 7 and 8: "Дорожка 002" and its noise.
    win->scriptAnswer(boxAnswer::yes);
    tapRow(7, menuX);
    choosePopupCommand(commandDeleteTrack);
    ASSERT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    // The counter goes back with the deleted track, so the track added next is again "Дорожка
    // 002", as the end of the test shows.
    EXPECT_EQ(app.projects().numbers.trackCounter, 1);

    reshape([this](soundProject& p) {
        p.tracks.push_back(newProgramTrack());
        p.tracks.back()->effects.push_back(createEffect(typeNoise, 0));
    });
    // The answer is scripted before the command is chosen, because the question comes up while the
    // command runs.
    win->scriptAnswer(boxAnswer::yes);
    tapRow(headerRow, menuX);
    choosePopupCommand(commandDeleteTrack);
    ASSERT_EQ(project().tracks.size(), 1u);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeNoise});
    // The remaining track is now the first but keeps its own number: the title does not follow the
    // position in the project.
    EXPECT_EQ(editor()->lines.at(0)->text, "Дорожка 002");
}

TEST_F(editorLinesTest, deletingATrackThatHoldsEffectsAsksFirst) {
    const std::string question = "Удалить дорожку и все её эффекты?";
    // The second track stays without effects. It makes the first one deletable and serves later as
    // the track that goes without a question.
    reshape([this](soundProject& p) { p.tracks.push_back(newProgramTrack()); });
    const std::string wav = pretendRendered();

    // No keeps the track, its effects and the sound.
    win->scriptAnswer(boxAnswer::no);
    tapRow(headerRow, menuX);
    choosePopupCommand(commandDeleteTrack);
    ASSERT_EQ(boxTexts(), std::vector<std::string>{question});
    EXPECT_EQ(boxes()[0].buttons, boxButtons::yesNo);
    EXPECT_EQ(project().tracks.size(), 2u);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));

    // An empty track has nothing to lose: it goes without a question.
    tapRow(7, menuX);
    // No answer is scripted here. The one box counted below is the question from the first
    // attempt.
    choosePopupCommand(commandDeleteTrack);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(project().tracks.size(), 1u);
    EXPECT_TRUE(project().modified);
}

// What the added effect must hold. A repeat has no length of its own here: it takes the track's
// output length as its period and keeps lengthMs at 0.
struct addCase {
    uint8_t type;
    int32_t lengthMs;
    int32_t periodMs; // repeats only
};

// The WAV file is left out of the table because its menu item needs a file to choose; it has a
// test of its own below.
TEST_F(editorLinesTest, theTrackMenuAddsEachEffectWithTheTracksOutputLength) {
    const std::vector<addCase> cases = {
        {typeGenerate, 1234, 0},     {typeRecord, 1234, 0},  {typeNoise, 1234, 0},  {typeAmplify, 1234, 0},
        {typeAcceleration, 1234, 0}, {typeReverse, 1234, 0}, {typeRepeat, 0, 1234}, {typeEqualizer, 1234, 0},
    };
    for (const auto& c : cases) {
        reshape([](soundProject& p) {
            p.tracks[0]->effects.resize(1); // the one added last time goes
            // 1234 differs from the default of 3000, so an effect that kept its default length
            // would be noticed.
            p.tracks[0]->effects[0]->lengthMs = 1234;
        });
        const std::string wav = pretendRendered();
        tapRow(headerRow, menuX);
        choosePopupCommand(addCommandOf(c.type));
        ASSERT_EQ(track(0).effects.size(), 2u) << int(c.type);
        soundEffect& added = *track(0).effects[1];
        EXPECT_EQ(added.typeCode, c.type) << int(c.type);
        EXPECT_EQ(added.lengthMs, c.lengthMs) << int(c.type);
        if (c.type == typeRepeat) {
            EXPECT_EQ(static_cast<effectRepeat&>(added).periodMs, c.periodMs);
        }
        EXPECT_TRUE(project().modified) << int(c.type);
        EXPECT_TRUE(project().wavStale) << int(c.type);
        EXPECT_TRUE(exists(wav)) << int(c.type);
        // The added effect's title line follows the seven lines of header and generator, and it
        // must point to the very object in the chain.
        EXPECT_EQ(editor()->lines.at(7)->lineEffect(), &added) << int(c.type);
    }
}

TEST_F(editorLinesTest, theOutputLengthFoldsOverEveryEffectDisabledOnesIncluded) {
    reshape([](soundProject& p) {
        auto& chain = p.tracks[0]->effects;
        chain[0]->lengthMs = 1000;
        chain[0]->enabled = false;
        auto repeat = std::make_unique<effectRepeat>(500);
        repeat->count = 3;
        chain.push_back(std::move(repeat));
    });
    tapRow(headerRow, menuX);
    choosePopupCommand(addCommandOf(typeAmplify)); // "Усилить"
    ASSERT_EQ(track(0).effects.size(), 3u);
    // The result fits 1000 + (3 - 1) * 500 = 2000: the disabled generator still gives its 1000 ms,
    // and each copy after the first adds one period.
    EXPECT_EQ(track(0).effects[2]->lengthMs, 2000);
}

// A count of 0 means endless, which has no finite length to hand on. Taken as one copy it adds
// nothing to the generator's 3000 ms.
TEST_F(editorLinesTest, addingAnEffectCountsAnEndlessRepeatAsOneCopyAndKeepsItEndless) {
    reshape([](soundProject& p) {
        auto repeat = std::make_unique<effectRepeat>(500);
        repeat->count = 0;
        p.tracks[0]->effects.push_back(std::move(repeat));
    });
    tapRow(headerRow, menuX);
    choosePopupCommand(addCommandOf(typeReverse)); // "Разворот"
    ASSERT_EQ(track(0).effects.size(), 3u);
    // Working out the length must not write the assumed single copy back into the effect.
    EXPECT_EQ(effectAt<effectRepeat>(0, 1).count, 0);
    EXPECT_EQ(track(0).effects[2]->lengthMs, 3000);
}

// An empty track has no output length to pass on, so the generator falls back to 3000 ms instead
// of getting a length of 0.
TEST_F(editorLinesTest, aGeneratorOnAnEmptyTrackTakesItsDefaultLength) {
    reshape([this](soundProject& p) { p.tracks.push_back(newProgramTrack()); });
    tapRow(7, menuX); // "Дорожка 002"
    choosePopupCommand(addCommandOf(typeGenerate));
    ASSERT_EQ(track(1).effects.size(), 1u);
    EXPECT_EQ(track(1).effects[0]->typeCode, typeGenerate);
    EXPECT_EQ(track(1).effects[0]->lengthMs, 3000);
}

// A track long enough for the list to scroll: generator, amplify, acceleration, equalizer.
void makeLongTrack(soundProject& p) {
    auto& chain = p.tracks[0]->effects;
    chain.push_back(createEffect(typeAmplify, 3000));
    chain.push_back(createEffect(typeAcceleration, 3000));
    chain.push_back(createEffect(typeEqualizer, 3000));
}

TEST_F(editorLinesTest, theRebuiltEditorShowsTheAddedEffectFirst) {
    reshape(makeLongTrack);
    tapRow(headerRow, menuX);
    choosePopupCommand(addCommandOf(typeRepeat)); // "Повторить"
    ASSERT_EQ(track(0).effects.size(), 5u);
    ASSERT_NE(editor(), nullptr);
    // The list is scrolled so that the new effect's title is the top line; without that the user
    // would still see the header and not what was added.
    EXPECT_EQ(editor()->topLine, 21);
    EXPECT_EQ(editor()->lines.at(21)->lineEffect(), track(0).effects[4].get());
    EXPECT_EQ(editor()->lines.at(21)->text, "Повтор");
}

TEST_F(editorLinesTest, soundRecordingOnACollapsedTrackExpandsIt) {
    reshape(makeLongTrack);
    // The tap at x 10 falls into the expand box and folds the track, so the next one, further
    // right, opens the menu on a collapsed header.
    tapRow(headerRow, 10);
    ASSERT_FALSE(track(0).expanded);
    tapRow(headerRow, menuX);
    choosePopupCommand(addCommandOf(typeRecord)); // "Звукозапись"
    EXPECT_TRUE(track(0).expanded);
    ASSERT_EQ(track(0).effects.size(), 5u);
    EXPECT_EQ(track(0).effects[4]->typeCode, typeRecord);
    EXPECT_EQ(editor()->lines.at(0)->groupMark, '-');
    EXPECT_EQ(editor()->topLine, 21);
    EXPECT_EQ(editor()->lines.at(21)->text, "Звукозапись");
    // All lines show again: the 21 from before and the three of the recording, its title included.
    EXPECT_EQ(editor()->visibleLines.size(), 24u);
}

TEST_F(editorLinesTest, aWavFileWithoutWavFilesWarnsAddsNothingAndExpandsTheTrack) {
    const std::string wav = pretendRendered();
    // The track is folded first, so that the expansion checked below can come from nowhere but the
    // menu choice.
    tapRow(headerRow, 10);
    markEditor();
    tapRow(headerRow, menuX);
    choosePopupCommand(addCommandOf(typeWavFile)); // "WAV файл"
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "В каталоге нет wav фалов!");
    EXPECT_EQ(boxes()[0].icon, boxIcon::warning);
    EXPECT_EQ(boxes()[0].buttons, boxButtons::ok);
    EXPECT_EQ(typesOf(0), std::vector<uint8_t>{typeGenerate});
    EXPECT_TRUE(track(0).expanded);
    // The editor is the same one as before, so its fold mark and visible lines have been updated
    // in place. Expanding alone does not modify the project either.
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(editor()->lines.at(0)->groupMark, '-');
    EXPECT_EQ(editor()->visibleLines.size(), 7u);
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));
}

// ---- the effect line

TEST_F(editorLinesTest, disablingAnEffectMarksTheProjectWithoutARebuild) {
    const std::string wav = pretendRendered();
    // The label stays through both toggles: the menu's next text comes from the effect's state and
    // not from a rebuilt line.
    markEditor();
    tapRow(generatorRow, menuX);
    ASSERT_NE(popupMenu(), nullptr);
    EXPECT_EQ(popupTexts(),
              (std::vector<std::string>{"Удалить", "Отключить", "Сместить вверх", "Сместить вниз"}));
    // The generator's line begins at y 36, and the menu opens half a row further down, at 54.
    EXPECT_EQ(popupMenu()->y, row + row / 2);
    choosePopupCommand(commandToggleEffect);
    EXPECT_FALSE(generator().enabled);
    EXPECT_TRUE(project().modified);
    EXPECT_FALSE(exists(wav)) << "a parameter change deletes the rendered file";
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(popup(), nullptr);

    // At x 10 a track header would fold. An effect line has no box there and opens its menu at any
    // x.
    tapRow(generatorRow, 10); // anywhere on the line
    ASSERT_NE(popupMenu(), nullptr);
    EXPECT_EQ(popupTexts(),
              (std::vector<std::string>{"Удалить", "Включить", "Сместить вверх", "Сместить вниз"}));
    choosePopupCommand(commandToggleEffect);
    EXPECT_TRUE(generator().enabled);
    EXPECT_FALSE(rebuilt());
}

TEST_F(editorLinesTest, aDisabledEffectsLineAddsTheDisabledMark) {
    reshape([](soundProject& p) { p.tracks[0]->effects.push_back(createEffect(typeNoise, 0)); });
    auto* noiseLine = dynamic_cast<effectLine*>(editor()->lines.at(7).get());
    ASSERT_NE(noiseLine, nullptr);
    ASSERT_EQ(noiseLine->text, "Зашумление");
    const bitmap enabled = drawn(*noiseLine);
    // The flag is set past the menu, and the line's text stays "Зашумление", so the mark has to be
    // added while the line is drawn.
    noiseLine->effect->enabled = false;
    const bitmap disabled = drawn(*noiseLine);

    // The same as an enabled line whose label carries the mark.
    effectLine reference(editor(), "Зашумление (отключено)", &generator());
    EXPECT_TRUE(disabled == drawn(reference));
    EXPECT_FALSE(disabled == enabled);
}

// One choice from an effect's menu, the chain it must leave behind, and whether it counts as a
// change at all.
struct effectMenuCase {
    int32_t shownRow; // of the effect line: generator 1, amplify 7, noise 12
    int command;
    std::vector<uint8_t> after;
    bool changed;
};

TEST_F(editorLinesTest, theEffectMenuDeletesAndMovesEffects) {
    const std::vector<uint8_t> start = {typeGenerate, typeAmplify, typeNoise};
    // The effects differ in type, so the type codes alone show the order. The generator takes rows
    // 1 to 6 and amplify rows 7 to 11, which puts the noise at 12.
    const std::vector<effectMenuCase> cases = {
        {1, commandMoveEffectUp, start, false},                                   // the first one up
        {12, commandMoveEffectDown, start, false},                                // the last one down
        {7, commandMoveEffectUp, {typeAmplify, typeGenerate, typeNoise}, true},   // up
        {7, commandMoveEffectDown, {typeGenerate, typeNoise, typeAmplify}, true}, // down
        {1, commandDeleteEffect, {typeAmplify, typeNoise}, true},                 // delete
        {12, commandDeleteEffect, {typeGenerate, typeAmplify}, true},             // delete the last
    };
    for (const auto& c : cases) {
        // The chain is built anew for each case, since the case before may have moved or deleted
        // an effect and so shifted the rows.
        reshape([](soundProject& p) {
            p.tracks[0]->effects.clear();
            p.tracks[0]->effects.push_back(createEffect(typeGenerate, 3000));
            p.tracks[0]->effects.push_back(createEffect(typeAmplify, 3000));
            p.tracks[0]->effects.push_back(createEffect(typeNoise, 3000));
        });
        const std::string wav = pretendRendered();
        markEditor();
        tapRow(c.shownRow, menuX);
        choosePopupCommand(c.command);
        SCOPED_TRACE("row " + std::to_string(c.shownRow) + " command " + std::to_string(c.command));
        EXPECT_EQ(typesOf(0), c.after);
        EXPECT_EQ(rebuilt(), c.changed);
        // Moving the first effect up or the last one down must leave no trace: no mark, no stale
        // sound and no new editor.
        EXPECT_EQ(project().modified, c.changed);
        EXPECT_EQ(project().wavStale, c.changed);
        EXPECT_TRUE(exists(wav));
        EXPECT_EQ(popup(), nullptr);
    }
}

// A line that notes, as its editor deletes it, whether the editor still held its pop-up: it does
// while the menu's tap is on the stack.
class deletionWitness : public scrLine {
public:
    // The results go out through references because the object itself is gone when the test reads
    // them. Both flags therefore have to outlive the line.
    deletionWitness(screenWithLinesAndScrolling* owner, bool& deleted, bool& menuStillOpen)
        : scrLine(owner), deleted(deleted), menuStillOpen(menuStillOpen) {}
    ~deletionWitness() override {
        deleted = true;
        menuStillOpen = owner->currentPopup() != nullptr;
    }
    // The line draws nothing and ignores taps, so it adds no behaviour of its own to the editor it
    // is put into.
    void draw(deviceContext&, int32_t) override {}
    void tap(int32_t) override {}

private:
    bool& deleted;
    bool& menuStillOpen;
};

TEST_F(editorLinesTest, aStructuralChoiceReplacesTheEditorOnlyAfterTheMenusTapHasReturned) {
    // One case for each way in, the effect menu and the track menu. The check runs last, when the
    // new editor stands.
    struct choice {
        const char* item;
        int32_t shownRow;
        int command;
        std::function<void()> check; // the project and the new editor
    };
    const std::vector<choice> choices = {
        {"Удалить", generatorRow, commandDeleteEffect,
         [this] {
             EXPECT_TRUE(track(0).effects.empty());
             EXPECT_EQ(editor()->lines.size(), 1u); // the header alone
         }},
        {"Создать дорожку", headerRow, commandAddTrack,
         [this] {
             ASSERT_EQ(project().tracks.size(), 2u);
             ASSERT_EQ(editor()->lines.size(), 8u);
             EXPECT_EQ(editor()->lines[7]->text, "Дорожка 002");
         }},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.item);
        // Back to one track with one generator, because the first choice deletes the effect that
        // the rows of the second count on.
        reshape([](soundProject& p) {
            p.tracks.resize(1);
            p.tracks[0]->effects.clear();
            p.tracks[0]->effects.push_back(createEffect(typeGenerate, 3000));
        });
        bool deleted = false, menuStillOpen = false;
        // The witness goes to the end of the list, so the rows tapped below keep their places.
        editor()->lines.push_back(std::make_unique<deletionWitness>(editor(), deleted, menuStillOpen));
        tapRow(c.shownRow, menuX);
        ASSERT_NE(popupMenu(), nullptr);
        choosePopupCommand(c.command);
        // This check gives the next one its meaning: menuStillOpen starts as false and would also
        // be false if the line had not been deleted.
        EXPECT_TRUE(deleted) << "the old editor is replaced";
        EXPECT_FALSE(menuStillOpen) << "the editor went while its menu's tap was running";
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(popup(), nullptr);
        c.check();
    }
}

// ---- the form line

TEST_F(editorLinesTest, theFormMenuReplacesTheCurveByAStandardShape) {
    // The letters are the shape codes of fillFormCurve, which also makes the expected curve below.
    // Upper and lower case differ: 'p' rises and 'P' falls.
    const std::vector<std::pair<int, char>> cases = {{commandShapeSine, 's'},
                                                     {commandShapeSquare, 'm'},
                                                     {commandShapeSawUp, 'p'},
                                                     {commandShapeSawDown, 'P'}};
    for (const auto& [command, shape] : cases) {
        reshape([](soundProject& p) {
            // A constant curve equals none of the four shapes, so each choice has to replace it.
            dynamic_cast<effectGenerate&>(*p.tracks[0]->effects[0]).curve.fill(1000);
        });
        const std::string wav = pretendRendered();
        tapRow(formRow, 300);
        ASSERT_NE(popupMenu(), nullptr);
        EXPECT_EQ(popupTexts(),
                  (std::vector<std::string>{"Синусоида", "Меандр", "Пила /", "Пила \\", "Другая..."}));
        choosePopupCommand(command);
        formCurve expected;
        fillFormCurve(expected, shape);
        EXPECT_TRUE(generator().curve == expected) << shape;
        EXPECT_TRUE(project().modified) << shape;
        EXPECT_FALSE(exists(wav)) << shape;
        // The thumbnail is a copy made from the curve, so it has to be made anew when the curve
        // changes; otherwise the line would go on showing the flat shape.
        auto* line = dynamic_cast<formLine*>(editor()->lines.at(4).get());
        ASSERT_NE(line, nullptr);
        // Full scale down and up are 2 and 34 at a row height of 36, the values that the thumbnail
        // table below gives for -32767 and 32767.
        if (shape == 'm') {
            // A low block, then a high block, each half of the plot.
            for (size_t i = 0; i < 480; ++i)
                ASSERT_EQ(line->thumbnail[i], i < 240 ? 2 : 34) << i;
        }
        if (shape == 'p') {
            EXPECT_LT(line->thumbnail[0], line->thumbnail[479]);
        }
    }
}

TEST_F(editorLinesTest, anotherFormOpensTheFormEditorAndTheLabelDoesNothing) {
    const std::string wav = pretendRendered();
    const formCurve before = generator().curve;
    // The pointer is kept to show that closing the form editor leads back to the same project
    // editor and not to a new one.
    screen* projectEditor = app.currentScreen();
    tapRow(formRow, 300);
    choosePopupCommand(commandFormEditor); // "Другая..."
    auto* form = dynamic_cast<screenFormEditor*>(app.currentScreen());
    ASSERT_NE(form, nullptr);
    // The form editor works directly on the effect's curve and refers to the form line through a
    // weak reference, which does not keep the line alive.
    EXPECT_EQ(form->curve, &generator().curve);
    EXPECT_EQ(form->formLineRef.lock().get(),
              static_cast<screenProjectEditor*>(projectEditor)->lines.at(formRow).get());
    EXPECT_TRUE(generator().curve == before);
    EXPECT_EQ(popup(), nullptr);
    tap(clientWidth - 28, 28); // its check mark
    EXPECT_EQ(app.currentScreen(), projectEditor);
    EXPECT_TRUE(generator().curve == before);
    // Looked at and left unchanged: the rendered sound still holds.
    EXPECT_FALSE(project().modified);
    EXPECT_TRUE(exists(wav));

    // The paint count shows that a tap on the label does not even cause a redraw, beyond opening
    // no menu.
    const int paintsBefore = win->paintCount();
    for (int32_t x : {10, 224}) { // the label column ends where the plot column starts
        tapRow(formRow, x);
        EXPECT_EQ(popup(), nullptr) << x;
    }
    EXPECT_EQ(win->paintCount(), paintsBefore);
    // The plot column begins one pixel after 480 - 8 * 480 / 15 = 224, so 225 is the first x that
    // opens the menu.
    tapRow(formRow, 225);
    EXPECT_NE(popupMenu(), nullptr);
}

// R is the row height. The middle is R / 2, and larger curve values give larger numbers, so the
// thumbnail counts upwards while y on the screen runs down.
struct thumbnailCase {
    int32_t screenWidth; // 240: R = 18, 480: R = 36
    int16_t value;
    uint8_t thumbnail;
};

TEST_F(editorLinesTest, theThumbnailMapsTheCurveAroundTheLinesMiddle) {
    // At R = 18 full scale reaches 7 from the middle 9, to 16 and 2, and 4370 is one step away
    // from it on either side. At R = 36 it reaches 16 from 18. -32768 has no positive counterpart
    // and must give the same as -32767 instead of wrapping round.
    const std::vector<thumbnailCase> cases = {
        {240, 0, 9},  {240, 32767, 16}, {240, -32767, 2}, {240, 4370, 10},  {240, -4370, 8},
        {480, 0, 18}, {480, 32767, 34}, {480, -32767, 2}, {480, -32768, 2},
    };
    for (const auto& c : cases) {
        auto sized = sizedContext(c.screenWidth);
        // The owner needs no width here: the thumbnail is ready once the line is constructed, and
        // it has 480 columns on both screen sizes.
        screenProjectEditor owner(*sized, *sized);
        formCurve curve;
        curve.fill(c.value);
        formLine line(&owner, &generator(), "Форма", &curve);
        for (size_t i = 0; i < 480; ++i)
            ASSERT_EQ(line.thumbnail[i], c.thumbnail) << c.screenWidth << " " << c.value << " column " << i;
    }
}

// The checked columns fit index = column * 1024 / 480, rounded down: column 1 reads 2, column 478
// reads 1019 and column 479 reads 1021.
TEST_F(editorLinesTest, theThumbnailSamplesEveryColumnFromItsCurveIndex) {
    formCurve curve;
    curve.fill(0);
    curve[1021] = 32767; // the last index a column reads
    // The two indices behind the last one read hold the opposite extreme, so a column that reached
    // too far would show 2 instead of 34.
    curve[1022] = curve[1023] = -32767;
    curve[2] = 32767; // column 1 reads index 2
    formLine line(editor(), &generator(), "Форма", &curve);
    EXPECT_EQ(line.thumbnail[0], 18);
    EXPECT_EQ(line.thumbnail[1], 34);
    EXPECT_EQ(line.thumbnail[478], 18);
    EXPECT_EQ(line.thumbnail[479], 34);
}

TEST_F(editorLinesTest, aFullScaleCurvePlotsStrokesFromTheZeroLineUpToTheTop) {
    // On the small screen (R = 18, w = 240, plot column from x 113 to 237): strokes from y 8 up
    // to y 1, the end excluded; a zero curve draws nothing there.
    auto small = sizedContext(240);
    screenProjectEditor owner(*small, *small);
    // Drawing, unlike building the thumbnail, uses the owner's width, so it is set to match the
    // picture.
    owner.width = 240;
    formCurve zero, full;
    zero.fill(0);
    full.fill(32767);
    formLine flat(&owner, &generator(), "Форма", &zero);
    formLine high(&owner, &generator(), "Форма", &full);
    // Both lines are drawn on equal fresh pictures, so any difference between them comes from the
    // curve.
    auto paint = [](formLine& line) {
        bitmap picture(240, 18, rgb(1, 2, 3));
        deviceContext dc(picture);
        line.draw(dc, 0);
        return picture;
    };
    const bitmap a = paint(flat), b = paint(high);
    for (int32_t y = 0; y < 18; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            // The thumbnail values 9 and 16 fit these rows by y = 17 - value: the stroke starts at
            // 8 and ends before 1. For the zero curve both ends are 8, and nothing is drawn.
            const bool stroke = x >= 113 && x <= 237 && y >= 2 && y <= 8;
            if (stroke) {
                EXPECT_EQ(b.pixel(x, y), black) << x << "," << y;
            } else {
                // Outside the strokes the flat line serves as the reference, so the label and the
                // ground need no expected colours of their own.
                EXPECT_EQ(b.pixel(x, y), a.pixel(x, y)) << x << "," << y;
            }
        }
    }
}

// ---- the text lines

TEST_F(editorLinesTest, aFileLineShowsTheNameAndATapChoosesInsteadOfEditing) {
    reshape([](soundProject& p) {
        p.tracks[0]->effects.push_back(std::make_unique<effectWavFile>(1000, std::string("drum")));
    });
    // Row 7 "WAV файл", row 8 "Файл".
    auto* fileLine = dynamic_cast<wavFileLine*>(editor()->lines.at(8).get());
    ASSERT_NE(fileLine, nullptr);
    const bitmap named = drawn(*fileLine);
    auto& wavEffect = effectAt<effectWavFile>(0, 1);
    // The name is taken away from the effect and not from the line: the line has to read it each
    // time it is drawn.
    wavEffect.fileName.reset();
    const bitmap unnamed = drawn(*fileLine);
    // 480 - 8 * 480 / 15 gives 224, where the value column starts.
    const int32_t valueColumn = clientWidth - 8 * clientWidth / 15;
    bool differsInValue = false, differsElsewhere = false;
    // Each differing pixel is booked to the side it lies on. The name must show in the value
    // column and leave the label's side as it was.
    for (int32_t y = 0; y < row; ++y)
        for (int32_t x = 0; x < clientWidth; ++x)
            if (named.pixel(x, y) != unnamed.pixel(x, y))
                (x >= valueColumn ? differsInValue : differsElsewhere) = true;
    EXPECT_TRUE(differsInValue);
    EXPECT_FALSE(differsElsewhere);

    wavEffect.fileName = "drum";
    markEditor();
    // Label, value and plus position are tried in turn, since on this line all three lead to the
    // browser and none opens an edit box or changes the name.
    for (int32_t x : {labelX, valueX, plusX}) {
        tapRow(8, x);
        EXPECT_EQ(win->focusedEditBox(), nullptr);
        EXPECT_EQ(app.currentEditOwner(), nullptr);
        EXPECT_FALSE(rebuilt());
        EXPECT_EQ(wavEffect.fileName, "drum");
        EXPECT_FALSE(project().modified);
        // The WAV browser stands over the editor; with nothing to choose a tap leads back.
        EXPECT_NE(dynamic_cast<screenWavOpen*>(app.currentScreen()), nullptr) << x;
        tap(100, 100);
        // The editor has to be in front again before the next position is tapped.
        ASSERT_NE(editor(), nullptr) << x;
    }
}

// An absent initial text is not the same as an empty one, and an absent typed text means that the
// edit is opened and closed without input.
struct textCase {
    std::optional<std::string> initial;
    std::optional<std::string> typed;
    std::string stored;
};

TEST_F(editorLinesTest, aTextLineEditsItsTextInPlaceAndAlwaysMarks) {
    const std::vector<textCase> cases = {
        {std::nullopt, std::nullopt, ""},
        {"abc", std::nullopt, "abc"},
        {"abc", "Звук", "Звук"},
    };
    for (const auto& c : cases) {
        std::optional<std::string> text = c.initial;
        // The line works on the local text through its address, so it may not stay in the editor
        // longer than this round of the loop.
        editor()->lines.push_back(std::make_unique<textLine>(editor(), "Текст", &text));
        // The line was added without the editor's own rebuild, so the window is repainted before
        // the row is tapped.
        app.repaint();
        win->advanceTime(0); // row 7
        const std::string wav = pretendRendered();
        tapRow(7, valueX);
        editBox* box = win->focusedEditBox();
        ASSERT_NE(box, nullptr);
        // An absent text opens as an empty box. With w = 480 and S = 256 the box's left edge is
        // 480 - 256 - 5 = 219 and its width 256 + 7 = 263.
        EXPECT_EQ(box->text(), c.initial.value_or(""));
        // x = w - S - 5, the line's top, width S + 7, height R - 1.
        EXPECT_EQ(box->bounds(), rect::at(219, 7 * row, 263, 35));
        // The typed text replaces what the box held: "abc" becomes "Звук" and not both together.
        if (c.typed) {
            win->injectText(*c.typed);
            win->advanceTime(0);
        }
        tapRow(3, labelX); // ends the edit
        // After the edit the text is present even when nothing was typed: the absent one has
        // become an empty string, which does not compare equal to an absent value.
        EXPECT_EQ(text, c.stored);
        EXPECT_EQ(app.currentEditOwner(), nullptr);
        // The mark is set and the rendered file deleted in the unchanged "abc" case as well,
        // because ending the edit counts as a change here.
        EXPECT_TRUE(project().modified);
        EXPECT_FALSE(exists(wav));
        // The line goes before the text it points to, and the next round finds row 7 free again.
        editor()->lines.pop_back();
    }
}

} // namespace

// The sounds by kind as the user makes them: from the window's menu, named after the kind and the
// next free number and played at once; the random change as one undo step; and "velmo new", the
// real program writing such a project for "velmo render".

#include "../editor/editorTestSupport.h"

#include "effects/soundKinds.h"
#include "engine/projectFile.h"
#include "shell/application.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace editorTesting;

// Checks that the program, its menu and its command line all make the same project from the same
// kind and seed. The expected bytes come from calling buildKindProject directly, and the tests
// compare them with what the window holds or what the program wrote to disk. The window tests fix
// the seeds with seedKinds before a kind is chosen, since every made project draws the next seed
// from that sequence. The command tests start the real executable through a shell inside a scratch
// folder and judge it by exit code, output, error text and files left behind.
std::vector<unsigned char> bytesOfKind(soundKind kind, uint64_t seed) {
    soundProject project;
    trackNumbers numbers;
    buildKindProject(project, numbers, kind, seed);
    return projectBytes(project);
}

// The seed the program takes first after seedKinds(seed).
uint64_t firstSeedAfter(uint64_t seed) {
    // A fresh generator with the same seed repeats the program's sequence, so its first number is
    // the seed of the first project made after seedKinds. A second project needs the second number
    // of one generator, not another call of this.
    return seededRandom(seed).next();
}

class kindWindowTest : public appTest {
protected:
    // The menu commands of the kinds follow one another from commandFirstKind in the order of the
    // enum, so the kind's value is the offset. Reordering one without the other would make these
    // tests choose the wrong kind.
    void chooseKind(soundKind kind) { win->chooseMenuCommand(commandFirstKind + int(kind)); }
};

TEST_F(kindWindowTest, theMenuOffersEveryKindAfterANewProject) {
    const menu m = mainSoftKeyBar().rightMenu;
    size_t at = 0;
    // Stops at the size of the list when there is no such command; the assertion after it then
    // fails before an item past the end is read.
    while (at < m.items.size() && m.items[at].command != commandNew)
        ++at;
    ASSERT_LT(at + 2, m.items.size());
    const menuItem& kinds = m.items[at + 1];
    EXPECT_EQ(kinds.text, "Новый звук по образцу");
    std::vector<std::string> texts;
    for (const menuItem& item : kinds.submenu)
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Монета", "Выстрел", "Взрыв", "Усиление", "Удар", "Прыжок",
                                               "Щелчок", "Случайный"}));
    // The random change works on the open project: it is the first of the tools.
    const auto tools = std::find_if(m.items.begin(), m.items.end(),
                                    [](const menuItem& item) { return item.text == "Инструменты"; });
    ASSERT_NE(tools, m.items.end());
    ASSERT_FALSE(tools->submenu.empty());
    EXPECT_EQ(tools->submenu.front().text, "Изменить случайно");
    EXPECT_EQ(tools->submenu.front().command, commandMutate);
}

TEST_F(kindWindowTest, aKindMakesANewProjectNamedWithTheNextFreeNumberAndPlaysIt) {
    // The new number is one past the highest in use, not the lowest gap: with 1 and 4 taken the
    // sound becomes 5, although 2 and 3 are free. The 9 doesn't count because of its extension,
    // and x is no number.
    writeFile("Выстрел 1.vlm", {'x'});
    writeFile("выстрел 4.vlm", {'x'}); // letter case aside
    writeFile("Выстрел 9.wav", {'x'}); // no project
    writeFile("Выстрел x.vlm", {'x'});
    const int playsBefore = player->record().playCount;
    // Has to come before the kind is chosen, as the seed is drawn while the project is made.
    app.seedKinds(7);
    chooseKind(soundKind::shot);

    EXPECT_EQ(project().name, "Выстрел 5");
    // bytesOfKind knows nothing of the number 5, so this equality also shows that the name is not
    // part of the project's bytes.
    EXPECT_EQ(projectBytes(project()), bytesOfKind(soundKind::shot, firstSeedAfter(7)));
    EXPECT_FALSE(project().modified) << "made, not changed";
    EXPECT_EQ(player->record().playCount, playsBefore + 1);
    EXPECT_EQ(player->record().lastPath, path("Выстрел 5.wav"));
    EXPECT_TRUE(exists(path("Выстрел 5.wav")));
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(boxes().empty());
    // The made project starts the history: there is nothing to undo.
    const std::vector<unsigned char> made = projectBytes(project());
    app.undo();
    EXPECT_EQ(projectBytes(project()), made);

    // The next one of the kind takes the next seed; another kind counts its own names.
    chooseKind(soundKind::coin);
    EXPECT_EQ(project().name, "Монета 1");
    // The shot above used up the first number of the sequence, so one is thrown away here and the
    // coin is built from the second.
    seededRandom seeds(7);
    seeds.next();
    EXPECT_EQ(projectBytes(project()), bytesOfKind(soundKind::coin, seeds.next()));
}

TEST_F(kindWindowTest, aChangedProjectIsAskedAboutFirst) {
    struct askCase {
        const char* what;
        boxAnswer answer;
        bool replaced;
    };
    // The case that replaces the project comes first and ends with commandNew, so the cancel case
    // starts from an ordinary project again. The cancel case leaves its changed project in place,
    // which is harmless as the last one.
    for (const askCase& c :
         {askCase{"no", boxAnswer::no, true}, askCase{"cancel", boxAnswer::cancel, false}}) {
        SCOPED_TRACE(c.what);
        generator().frequencyHz = 777;
        project().modified = true;
        // Kept for comparing addresses and not read through, since the project it points to may be
        // gone once it has been replaced.
        soundProject* const before = app.project();
        // The answer is laid ready beforehand because the question comes up while the menu command
        // is still running.
        win->scriptAnswer(c.answer);
        chooseKind(soundKind::jump);
        EXPECT_EQ(boxTexts().back(), "Изменения не были сохранены, сохранить?");
        if (c.replaced) {
            EXPECT_EQ(project().name, "Прыжок 1");
            EXPECT_NE(app.project(), before);
            // Back to an ordinary new project for the next case.
            win->chooseMenuCommand(commandNew);
        } else {
            EXPECT_EQ(app.project(), before);
            EXPECT_EQ(generator().frequencyHz, 777);
            EXPECT_TRUE(project().modified);
        }
    }
}

TEST_F(kindWindowTest, theRandomChangeIsOneUndoStepAndPlays) {
    app.seedKinds(3);
    chooseKind(soundKind::powerUp);
    const std::vector<unsigned char> made = projectBytes(project());
    const int playsBefore = player->record().playCount;

    // The key waits in the window until advanceTime lets it be handled. The menu command further
    // down needs no such step: its result is read straight after it.
    win->injectKey(ctrlKey('M'));
    win->advanceTime(0);
    const std::vector<unsigned char> changed = projectBytes(project());
    EXPECT_NE(changed, made);
    EXPECT_TRUE(project().modified);
    EXPECT_EQ(player->record().playCount, playsBefore + 1) << "it plays the changed sound";
    win->chooseMenuCommand(commandMutate);
    const std::vector<unsigned char> changedTwice = projectBytes(project());
    // The second change has to differ from the first, otherwise the undo steps below could not be
    // told apart.
    EXPECT_NE(changedTwice, changed);

    // Two changes were made, one by key and one by menu, so two undos must lead through the first
    // change back to the made project. A change recorded as several steps would stop somewhere in
    // between.
    app.undo();
    EXPECT_EQ(projectBytes(project()), changed);
    app.undo();
    EXPECT_EQ(projectBytes(project()), made);
    // The modified mark follows the position in the history: undoing everything clears it, though
    // changes were made and can still be redone.
    EXPECT_FALSE(project().modified) << "back where it was made";
    app.redo();
    EXPECT_EQ(projectBytes(project()), changed);

    // Saved and opened again it is the same project.
    win->chooseMenuCommand(commandSave);
    soundProject loaded;
    // The file is looked for under the project's own name in the project folder, so saving a made
    // project needs no name from the user.
    ASSERT_TRUE(loadProject(loaded, path(project().name + ".vlm"), projects));
    EXPECT_EQ(projectBytes(loaded), changed);
}

// ---- velmo new

struct newRun {
    // Stays -1 unless the shell ended normally, so it can't be mistaken for a real exit code,
    // which is 0 to 255.
    int exitCode = -1;
    std::string out, err;
};

class newCommandTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // The command line starts with a cd into this folder, and without it the program would not
        // be started at all.
        std::filesystem::create_directories(folder / "run");
    }

    // Runs velmo new in the run folder, its home and data inside the scratch folder.
    newRun run(const std::vector<std::string>& args) {
        std::string line = "cd '" + path("run") + "' && env LANGUAGE=ru HOME='" + path("home") +
                           "' XDG_CONFIG_HOME='" + path("config") + "' XDG_DATA_HOME='" + path("data") +
                           "' '" + VELMO_EXECUTABLE + "' new";
        // Single quotes keep spaces and special characters from the shell. An argument must not
        // hold a single quote itself, as that would end the quoting.
        for (const std::string& arg : args)
            line += " '" + arg + "'";
        // Both outputs go beside the run folder, not into it; otherwise the check that a refused
        // command leaves the run folder empty would fail.
        line += " >'" + path("out.txt") + "' 2>'" + path("err.txt") + "'";
        const int status = std::system(line.c_str());
        newRun r;
        // std::system returns a wait status, not the exit code, so the code has to be taken out of
        // it, and that is valid only after a normal exit.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = contentsOf(path("out.txt"));
        r.err = contentsOf(path("err.txt"));
        return r;
    }
    std::string inRun(const std::string& name) const { return path("run/" + name); }
};

TEST_F(newCommandTest, writesTheProjectOfTheSeedForRenderToPlay) {
    newRun r = run({"--kind", "explosion", "--seed", "7", "-o", "boom.vlm"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "boom.vlm\n");
    EXPECT_EQ(r.err, "");
    const std::string written = contentsOf(inRun("boom.vlm"));
    // The number after --seed is the project's seed itself, so it goes to bytesOfKind directly and
    // not through firstSeedAfter as in the window tests.
    const std::vector<unsigned char> expected = bytesOfKind(soundKind::explosion, 7);
    EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()), expected);

    const std::string line = "cd '" + path("run") + "' && HOME='" + path("home") + "' XDG_CONFIG_HOME='" +
                             path("config") + "' XDG_DATA_HOME='" + path("data") + "' '" + VELMO_EXECUTABLE +
                             "' render boom.vlm >/dev/null 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0);
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too.
    EXPECT_GT(std::filesystem::file_size(inRun("boom.wav")), 44u);
}

TEST_F(newCommandTest, withoutAFileTheProjectGoesToTheProjectFolderUnderTheNextFreeName) {
    EXPECT_EQ(run({"--kind", "coin", "--seed", "1"}).exitCode, 0);
    // Without a seed the content can't be foretold, so for this run the name and the file's
    // existence are checked, and the bytes are compared for the first run alone.
    newRun second = run({"--kind", "coin"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const std::filesystem::path projectsFolder = folder / "data" / "velmo" / "prj";
    EXPECT_EQ(second.out, (projectsFolder / "Монета 2.vlm").string() + "\n");
    const std::string first = contentsOf(projectsFolder / "Монета 1.vlm");
    EXPECT_EQ(std::vector<unsigned char>(first.begin(), first.end()), bytesOfKind(soundKind::coin, 1));
    EXPECT_TRUE(std::filesystem::exists(projectsFolder / "Монета 2.vlm"));
}

TEST_F(newCommandTest, aFileThereIsKeptUnlessReplaceIsGiven) {
    writeFile("run/keep.vlm", {'k', 'e', 'e', 'p'});
    newRun kept = run({"--kind", "hit", "--seed", "2", "-o", "keep.vlm"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.err, "velmo new: keep.vlm already exists and is kept; --replace replaces it\n");
    // The refusal must leave the old bytes untouched, which is why the file holds something that
    // is no project.
    EXPECT_EQ(contentsOf(inRun("keep.vlm")), "keep");

    newRun replaced = run({"--kind", "hit", "--seed", "2", "-o", "keep.vlm", "--replace"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    const std::string written = contentsOf(inRun("keep.vlm"));
    EXPECT_EQ(std::vector<unsigned char>(written.begin(), written.end()), bytesOfKind(soundKind::hit, 2));
}

TEST_F(newCommandTest, aWrongCommandLineSaysWhatIsWrong) {
    // Ends the messages for a wrong command line, those with exit code 2. The last case has a
    // correct command line and fails at writing, so it gives 1 and no such hint.
    const std::string more = "\nTry 'velmo new --help' for more.\n";
    struct errorCase {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // The seed cases sit on both sides of the range of uint64_t: -1 lies just below 0, and
    // 18446744073709551616 is 2 to the 64th, one more than the largest value. Neither may wrap
    // round to a valid seed.
    const errorCase cases[] = {
        {{"--seed", "3", "-o", "a.vlm"},
         2,
         "velmo new: no kind given: --kind coin|shot|explosion|powerup|hit|jump|select|random" + more},
        {{"--kind", "laser"},
         2,
         "velmo new: unknown kind laser (coin, shot, explosion, powerup, hit, jump, select or random)" +
             more},
        {{"--kind"}, 2, "velmo new: --kind requires a value" + more},
        {{"--kind", "shot", "--seed", "seven"},
         2,
         "velmo new: the seed seven is not a whole number from 0 to 18446744073709551615" + more},
        {{"--kind", "shot", "--seed", "-1"},
         2,
         "velmo new: the seed -1 is not a whole number from 0 to 18446744073709551615" + more},
        {{"--kind", "shot", "--seed", "18446744073709551616"},
         2,
         "velmo new: the seed 18446744073709551616 is not a whole number from 0 to 18446744073709551615" +
             more},
        {{"--kind", "shot", "-o", "shot.wav"},
         2,
         "velmo new: the output shot.wav is not named as a project file (.vlm)" + more},
        {{"--kind", "shot", "--fast"}, 2, "velmo new: unknown option --fast" + more},
        {{"--kind", "shot", "extra"}, 2, "velmo new: unexpected argument extra" + more},
        {{"--kind", "shot", "-o", "missing/shot.vlm"},
         1,
         "velmo new: the project could not be written to missing/shot.vlm: No such file or directory\n"},
    };
    for (const errorCase& c : cases) {
        SCOPED_TRACE(c.err);
        newRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Nothing was written anywhere.
    EXPECT_TRUE(std::filesystem::is_empty(path("run")));
}

TEST_F(newCommandTest, theHelpShowsEveryOptionInBothLanguages) {
    newRun r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, textOf(textId::newCommandHelp));
    // The help holds the English text first and the Russian after it, so this heading splits it in
    // two. Each option is then looked for in both halves, and one missing from a single language
    // is noticed.
    const size_t russian = r.out.find("Использование:");
    ASSERT_NE(russian, std::string::npos);
    // The space after -o keeps it from being found inside a longer option that starts with the
    // same letter.
    for (const char* option :
         {"--kind", "--seed", "-o ", "--replace", "--lang", "--help", "coin", "random"}) {
        EXPECT_NE(r.out.substr(0, russian).find(option), std::string::npos) << option;
        EXPECT_NE(r.out.substr(russian).find(option), std::string::npos) << option;
    }
}

} // namespace

// The browsers, the form editor and the clean-up as the program runs them: "Открыть файл..."
// with its save question, opening and playing from the list, the WAV browser over the editor from
// the track menu and from the "Файл" line, screens replaced under a child screen, and
// "Очистка памяти" with the open project's own sound. Also the start with a file named on the
// command line.

#include "../editor/editorTestSupport.h"

#include "browsers/screenProjectOpen.h"
#include "browsers/screenWavOpen.h"
#include "editor/screenFormEditor.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/wavFile.h"

using namespace editorTesting;

namespace {

constexpr int32_t headerRow = 0, menuX = 200;
constexpr int32_t browserRow = 72; // two line heights on the large screen

class browsingTest : public appTest {
protected:
    screenProjectOpen* projectBrowser() const {
        return dynamic_cast<screenProjectOpen*>(app.currentScreen());
    }
    screenWavOpen* wavBrowser() const { return dynamic_cast<screenWavOpen*>(app.currentScreen()); }

    // A saved project of `tracks` tracks with a generator each, under the name.
    std::string saveProjectNamed(const std::string& name, size_t tracks) {
        soundProject saved;
        newProject(saved, projects);
        saved.name = name;
        saved.tracks.clear();
        for (size_t t = 0; t < tracks; ++t) {
            saved.tracks.push_back(newTrack());
            saved.tracks.back()->effects.push_back(createEffect(typeGenerate, 500));
        }
        EXPECT_TRUE(saveProject(saved, projects));
        return path(name + ".vlm");
    }
    std::string writeSilentWav(const std::string& name, uint32_t samples) {
        std::vector<float> silence(samples, 0.0f);
        EXPECT_TRUE(wavFile::write(path(name), silence.data(), 22050, samples));
        return path(name);
    }
    // A tap on a browser's line: its name, or its play square at the right end.
    void tapBrowserLine(int32_t line, bool onPlaySquare) {
        tap(onPlaySquare ? clientWidth - 20 : clientWidth / 2, line * browserRow + browserRow / 2);
    }
    void chooseTrackMenuCommand(int command) {
        tapRow(headerRow, menuX);
        choosePopupCommand(command);
    }
};

// ---- the project browser

TEST_F(browsingTest, openFileShowsTheProjectFolderAndAsksAboutTheChangedProjectOverIt) {
    saveProjectNamed("b", 1);
    saveProjectNamed("a", 2);
    project().modified = true;
    win->scriptAnswer(boxAnswer::no);
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);

    ASSERT_NE(projectBrowser(), nullptr);
    ASSERT_EQ(projectBrowser()->lines.size(), 3u);
    EXPECT_EQ(projectBrowser()->lines[0]->text, "Другая папка...");
    EXPECT_EQ(projectBrowser()->lines[1]->text, "a");
    EXPECT_EQ(projectBrowser()->lines[2]->text, "b");
    EXPECT_EQ(app.project(), nullptr) << "no project while the browser is shown";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Изменения не были сохранены, сохранить?");
    // No was answered: nothing was saved.
    EXPECT_FALSE(exists(path(std::string(newProjectName) + ".vlm")));

    // PLAY and saving have nothing to act on.
    const int playsBefore = player->record().playCount;
    win->pressLeftSoftKey();
    win->chooseMenuCommand(commandSave);
    win->advanceTime(0);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(player->record().playCount, playsBefore);
}

TEST_F(browsingTest, aNameTappedInTheBrowserBecomesTheOpenProjectAndSavesWithoutAQuestion) {
    const std::string file = saveProjectNamed("a", 2);
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    tapBrowserLine(1, false); // below "Другая папка..."

    ASSERT_NE(editor(), nullptr);
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "a");
    EXPECT_EQ(project().tracks.size(), 2u);
    // The file came from there: saving it again is no replacement of another file.
    project().modified = true;
    win->chooseMenuCommand(commandSave);
    EXPECT_TRUE(boxes().empty()) << boxTexts().front();
    EXPECT_FALSE(project().modified);
}

TEST_F(browsingTest, thePlaySquarePlaysAProjectWithoutOpeningIt) {
    saveProjectNamed("a", 1);
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    const int playsBefore = player->record().playCount;
    tapBrowserLine(1, true);
    win->advanceTime(0);

    EXPECT_EQ(player->record().playCount, playsBefore + 1);
    EXPECT_EQ(player->record().lastPath, path("a.wav"));
    EXPECT_TRUE(wavFile::isComplete(path("a.wav")));
    EXPECT_NE(projectBrowser(), nullptr) << "the browser stays";
    EXPECT_EQ(app.project(), nullptr);
}

TEST_F(browsingTest, aBrokenFileTappedInTheBrowserLeavesTheBrowser) {
    const std::string file = saveProjectNamed("a", 2);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    ASSERT_NE(projectBrowser(), nullptr);
    ASSERT_EQ(projectBrowser()->lines.size(), 2u);
    tapBrowserLine(1, false);

    EXPECT_NE(projectBrowser(), nullptr);
    EXPECT_EQ(app.project(), nullptr);
    EXPECT_FALSE(boxes().empty()) << "the loader says what failed";
}

// ---- the WAV browser over the editor

TEST_F(browsingTest, theTrackMenusWavFileAddsTheEffectAndChoosesItsFileInTheBrowser) {
    writeSilentWav("drum.wav", 2205);
    chooseTrackMenuCommand(addCommandOf(typeWavFile));
    ASSERT_NE(wavBrowser(), nullptr);
    ASSERT_EQ(wavBrowser()->lines.size(), 1u);
    // Added before the choice, and the editor beneath shows it.
    ASSERT_EQ(track(0).effects.size(), 2u);
    auto& added = effectAt<effectWavFile>(0, 1);
    EXPECT_FALSE(added.fileName.has_value());

    tapBrowserLine(0, false);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(added.fileName, "drum.wav");
    EXPECT_TRUE(project().modified);
    // The editor shown again lists the effect with its new name.
    bool shown = false;
    for (auto& line : editor()->lines)
        shown = shown || line->text == "WAV файл";
    EXPECT_TRUE(shown);
}

TEST_F(browsingTest, theFileLineOpensTheBrowserEvenOnAnEmptyFolderAndATapLeadsBack) {
    reshape([](soundProject& p) {
        p.tracks[0]->effects.push_back(std::make_unique<effectWavFile>(1000, std::string("drum")));
    });
    screen* projectEditor = app.currentScreen();
    tapRow(8, 300); // row 7 "WAV файл", row 8 "Файл"
    ASSERT_NE(wavBrowser(), nullptr);
    EXPECT_TRUE(wavBrowser()->lines.empty());
    tap(100, 100);
    EXPECT_EQ(app.currentScreen(), projectEditor);
    EXPECT_EQ(effectAt<effectWavFile>(0, 1).fileName, "drum");
}

TEST_F(browsingTest, aCommandReplacingTheScreenUnderAChildScreenReleasesTheEditorBeneath) {
    writeSilentWav("drum.wav", 2205);
    struct replacement {
        const char* name;
        int command;
    };
    for (const replacement& r : {replacement{"new", commandNew}, replacement{"skin", commandSkinRed},
                                 replacement{"open", commandOpen}}) {
        if (!editor()) {
            win->chooseMenuCommand(commandNew);
            win->advanceTime(0);
        }
        chooseTrackMenuCommand(addCommandOf(typeWavFile));
        ASSERT_NE(wavBrowser(), nullptr) << r.name;
        win->scriptAnswer(boxAnswer::no);
        win->chooseMenuCommand(r.command);
        win->advanceTime(0);
        // The sanitizer build sees any use of the editor that was beneath.
        EXPECT_EQ(wavBrowser(), nullptr) << r.name;
        if (r.command == commandOpen)
            EXPECT_NE(projectBrowser(), nullptr);
        else
            EXPECT_NE(editor(), nullptr) << r.name;
    }
}

TEST_F(browsingTest, theFormEditorReplacedByANewProjectLeavesNothingBehind) {
    tapRow(4, 300);
    choosePopupCommand(commandFormEditor); // "Другая..."
    ASSERT_NE(dynamic_cast<screenFormEditor*>(app.currentScreen()), nullptr);
    win->injectStylusDown(100, 120);
    win->injectStylusMove(150, 110);
    win->injectStylusMove(200, 100);
    win->pumpMessages();
    win->scriptAnswer(boxAnswer::no);
    win->chooseMenuCommand(commandNew);
    win->injectStylusMove(250, 90);
    win->injectStylusUp(250, 90);
    win->advanceTime(0);
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(project().modified);
}

// ---- the clean-up

TEST_F(browsingTest, cleanUpDeletesRenderedSoundsOnlyAndReportsTheKilobytes) {
    writeFile("a.vlm", {'x'});
    writeFile("a.wav", std::vector<unsigned char>(3000, 0));
    writeFile("b.wav", std::vector<unsigned char>(5000, 0));
    writeFile("c.vlm", {'x'});
    win->chooseMenuCommand(commandCleanUp);

    EXPECT_FALSE(exists(path("a.wav")));
    for (const char* kept : {"a.vlm", "b.wav", "c.vlm"})
        EXPECT_TRUE(exists(path(kept))) << kept;
    ASSERT_EQ(boxTexts(), std::vector<std::string>{"Временные файлы удалены, освобождено 2 КБ."});
    EXPECT_EQ(boxes()[0].icon, boxIcon::information);
}

TEST_F(browsingTest, cleanUpOfTheOpenProjectsSoundMakesTheNextPlayRenderAgain) {
    saveProjectNamed(std::string(newProjectName), 1);
    win->pressLeftSoftKey();
    win->advanceTime(0);
    const std::string wav = projectWavPath(project(), app.projects());
    ASSERT_TRUE(wavFile::isComplete(wav));
    ASSERT_FALSE(project().wavStale);

    win->chooseMenuCommand(commandCleanUp);
    EXPECT_FALSE(exists(wav));
    EXPECT_TRUE(project().wavStale);
    win->pressLeftSoftKey();
    win->advanceTime(0);
    EXPECT_TRUE(wavFile::isComplete(wav)) << "PLAY rendered it again";
}

// ---- the start with a file

class startFileTest : public browsingTest {
protected:
    // Only the scratch folder: the program starts in each test, with its own command line.
    void SetUp() override { engineTest::SetUp(); }
    void startWith(const std::string& commandLine) {
        startCommandLine = commandLine;
        browsingTest::SetUp();
    }
};

TEST_F(startFileTest, aShortArgumentIsNoFileNameWhateverFolderItWouldBeIn) {
    saveProjectNamed("ab", 1);
    startWith("ab");
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, newProjectName);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(startFileTest, theLoadErrorStandsOverAPaintedWindow) {
    writeFile("broken.vlm", {'n', 'o', 't'});
    startWith(path("broken.vlm"));
    ASSERT_FALSE(boxes().empty());
    EXPECT_GT(boxes()[0].paintsBefore, 0);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(project().name, newProjectName) << "never the failed file's name";
}

} // namespace

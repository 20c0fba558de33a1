// Files anywhere in the program: "Другая папка..." and "Сохранить как..." through the file dialog
// the program is given, the projects opened last in the project browser and across starts, and
// "Экспорт...", which renders at the chosen rate and writes the chosen format where the user
// says, leaving the project and its sound as they were.

#include "../editor/editorTestSupport.h"

#include "browsers/fileLine.h"
#include "browsers/screenProjectOpen.h"
#include "engine/projectFile.h"
#include "engine/settingsRecent.h"
#include "engine/wavFile.h"
#include "platform/fileDialog.h"
#include "shell/exportDialog.h"

#include <sndfile.h>

#include <filesystem>

using namespace editorTesting;

namespace {

constexpr int32_t browserRow = 72;

class applicationFilesTest : public appTest {
protected:
    void SetUp() override {
        appTest::SetUp();
        app.useFileDialog(dialogs);
        app.useRecentProjectsFile(path("config/recent-projects"));
        std::filesystem::create_directory(path("elsewhere"));
    }

    // Gives the lines' texts from top to bottom. The list is empty when the current screen is not
    // the project browser, so a non-empty result also shows that the browser is still up.
    std::vector<std::string> browserTexts() {
        std::vector<std::string> texts;
        if (auto* browser = dynamic_cast<screenProjectOpen*>(app.currentScreen()))
            for (auto& line : browser->lines)
                texts.push_back(line->text);
        return texts;
    }
    void tapBrowserLine(int32_t line) { tap(clientWidth / 2, line * browserRow + browserRow / 2); }
    // Saves a separate project, not the application's own, into the folder beside the project
    // folder. A failed save is recorded but does not stop the test, and the path is returned
    // either way.
    std::string savedElsewhere(const std::string& name) {
        soundProject other;
        newProject(other, projects);
        other.name = name;
        const std::string file = path("elsewhere/" + name + ".vlm");
        EXPECT_TRUE(saveProject(other, file));
        return file;
    }
    void saveAsAnswered(const std::string& file) {
        answer(file);
        win->chooseMenuCommand(commandSaveAs);
    }
    // Queues one path for the scripted dialog. It has to come before the command or tap that opens
    // the dialog, because the choice is taken while that call runs. With nothing queued the dialog
    // counts as cancelled, and the tests use that for their cancel cases.
    void answer(const std::string& chosen) {
        dialogs.answers.push_back(fileChoice(std::optional<std::string>(chosen)));
    }

    // The export's choices, made by script on the dialog.
    void exportWith(const std::function<void(exportDialog&)>& script) {
        // The file dialog is asked first and the export dialog follows, so callers queue their
        // path with answer() before this. A failed ASSERT here leaves only the lambda, and the
        // test itself goes on.
        win->scriptDialogs([script](modalDialog& dialog) {
            auto* choices = dynamic_cast<exportDialog*>(&dialog);
            ASSERT_NE(choices, nullptr);
            script(*choices);
        });
        win->chooseMenuCommand(commandExport);
    }

    scriptedFileDialog dialogs;
};

// What a sound file holds, read back by libsndfile.
struct soundRead {
    // Stays false unless the file opened and every frame it announces was read.
    bool ok = false;
    // libsndfile wants the format field zeroed before a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    float peak = 0;
};
soundRead readSound(const std::string& file) {
    soundRead read;
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &read.info);
    if (!sound)
        return read;
    // sf_readf_float counts in frames, and a frame has one sample per channel, so the buffer needs
    // frames times channels floats.
    std::vector<float> samples(size_t(read.info.frames) * size_t(read.info.channels));
    read.ok = sf_readf_float(sound, samples.data(), read.info.frames) == read.info.frames;
    for (float s : samples)
        read.peak = std::max(read.peak, std::abs(s));
    sf_close(sound);
    return read;
}

TEST_F(applicationFilesTest, anotherFolderOpensTheProjectTheDialogChooses) {
    const std::string far = savedElsewhere("Далёкий");
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    ASSERT_EQ(browserTexts(), (std::vector<std::string>{"Другая папка...", "Нет проектов"}));

    // Cancelled: the browser stays, with no project.
    tapBrowserLine(0);
    // No answer was queued for this tap, which makes it the cancel. The request is logged all the
    // same.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].mode, fileDialogMode::open);
    EXPECT_EQ(dialogs.requests[0].request.title, "Открыть проект");
    ASSERT_EQ(dialogs.requests[0].request.filters.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].request.filters[0].extensions, std::vector<std::string>{"vlm"});
    EXPECT_EQ(app.project(), nullptr);
    EXPECT_FALSE(browserTexts().empty());

    // A dialog that fails says why; the browser stays.
    dialogs.answers.push_back(fileChoice(failure{"Диалог выбора файла zenity завершился с ошибкой 5"}));
    tapBrowserLine(0);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Диалог выбора файла zenity завершился с ошибкой 5"});
    EXPECT_EQ(app.project(), nullptr);

    // The browser survived both the cancel and the failure, so the same line can be tapped a third
    // time, now with a real path.
    answer(far);
    tapBrowserLine(0);
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "Далёкий");
    ASSERT_NE(editor(), nullptr);
    // Its file is its own: saved again where it came from, without a question.
    tapRow(5, plusX);
    win->chooseMenuCommand(commandSave);
    // The one box is the dialog failure from earlier, so the save itself asked and reported
    // nothing.
    EXPECT_EQ(boxTexts().size(), 1u);
    EXPECT_FALSE(project().modified);
    // A save that went to the project folder instead of the opened file would leave a copy here.
    EXPECT_FALSE(exists(path("Далёкий.vlm")));
}

TEST_F(applicationFilesTest, theProjectsOpenedLastAreListedFirstAndKeptForTheNextStart) {
    const std::string one = savedElsewhere("Один"), two = savedElsewhere("Два");
    // The first project is opened twice, with the other between. It must move back to the top and
    // not be listed a second time: one, two, one gives "Один", "Два".
    for (const std::string& file : {one, two, one}) {
        win->chooseMenuCommand(commandOpen);
        win->advanceTime(0);
        answer(file);
        tapBrowserLine(0);
        ASSERT_NE(app.project(), nullptr) << file;
    }
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    EXPECT_EQ(browserTexts(), (std::vector<std::string>{"Другая папка...", "Недавние", "Один", "Два",
                                                        "Папка проектов", "Нет проектов"}));
    // A recent line opens its own file.
    tapBrowserLine(3);
    ASSERT_NE(app.project(), nullptr);
    EXPECT_EQ(project().name, "Два");
    EXPECT_EQ(loadRecentProjects(path("config/recent-projects")), (std::vector<std::string>{two, one}));

    // Saved under another name, that file is the newest; a file gone since is dropped.
    saveAsAnswered(path("elsewhere/Три.vlm"));
    // The list now holds "Три", "Два", "Один". With the file of the last one deleted, the browser
    // should show only the first two.
    std::filesystem::remove(one);
    app.useRecentProjectsFile(path("config/recent-projects")); // as the next start reads it
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    EXPECT_EQ(browserTexts(), (std::vector<std::string>{"Другая папка...", "Недавние", "Три", "Два",
                                                        "Папка проектов", "Нет проектов"}));
}

TEST_F(applicationFilesTest, saveAsWritesWhereTheDialogSays) {
    answer(path("elsewhere/Громко"));
    win->chooseMenuCommand(commandSaveAs);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const fileRequest& asked = dialogs.requests[0].request;
    EXPECT_EQ(dialogs.requests[0].mode, fileDialogMode::save);
    EXPECT_EQ(asked.title, "Введите новое имя");
    EXPECT_EQ(asked.folder, projects.prjPath);
    EXPECT_EQ(asked.suggestedName, "Новый звук.vlm");
    // The project takes its name from the chosen file, without the folder or extension.
    EXPECT_EQ(project().name, "Громко");
    EXPECT_TRUE(exists(path("elsewhere/Громко.vlm"))) << "the extension the dialog left out";
    EXPECT_TRUE(boxTexts().empty());

    // A cancel changes nothing.
    win->chooseMenuCommand(commandSaveAs);
    EXPECT_EQ(project().name, "Громко");
}

TEST_F(applicationFilesTest, anExportIsRenderedAtItsRateInItsFormatAndLeavesTheProjectAsItWas) {
    struct exportCase {
        const char* what;
        // The path the file dialog returns. It differs from the written path where the export
        // replaces or adds the extension.
        std::string named;
        std::function<void(exportDialog&)> choose;
        std::string written;
        int format; // SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK
        uint32_t rate;
    };
    const std::string out = path("elsewhere/");
    // The cases run in this order on one application and depend on it: the OGG case chooses no
    // rate and expects the 48000 left by the WAV case before it.
    const std::vector<exportCase> cases = {
        {"FLAC from the name at 44100", out + "a.flac",
         [](exportDialog& d) {
             // No format is chosen here, so FLAC has to come from the .flac name alone.
             d.chooseRate(44100);
             d.confirm();
         },
         out + "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
        {"24-bit WAV at 48000", out + "b.wav",
         [](exportDialog& d) {
             d.chooseFormat(exportFormat::wav24);
             d.chooseRate(48000);
             d.confirm();
         },
         out + "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000},
        {"OGG chosen for a .wav name takes its extension, at the rate chosen last", out + "c.wav",
         [](exportDialog& d) {
             d.chooseFormat(exportFormat::oggVorbis);
             d.stepQuality(3);
             d.confirm();
         },
         out + "c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000},
        {"a name without an extension, WAV 16-bit at the settings' rate", out + "d",
         [](exportDialog& d) {
             d.chooseFormat(exportFormat::wav16);
             d.chooseRate(22050);
             d.confirm();
         },
         out + "d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
    };
    for (const exportCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxesBefore = boxes().size();
        answer(c.named);
        exportWith(c.choose);
        // A finished export adds exactly one box, the notice naming the file. A question or an
        // error would change the count or the text.
        ASSERT_EQ(boxes().size(), boxesBefore + 1) << boxTexts().back();
        EXPECT_EQ(boxes().back().text, "Звук записан в файл " + c.written);
        EXPECT_EQ(boxes().back().icon, boxIcon::information);
        const soundRead read = readSound(c.written);
        ASSERT_TRUE(read.ok);
        // The mask drops the byte-order bits, leaving the container and sample encoding to
        // compare.
        EXPECT_EQ(read.info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.format);
        EXPECT_EQ(uint32_t(read.info.samplerate), c.rate);
        EXPECT_EQ(read.info.channels, 1);
        // The tolerance is a hundredth of a second: at 44100 that is 132300 frames, give or take
        // 441.
        EXPECT_NEAR(double(read.info.frames), 3.0 * c.rate, c.rate / 100.0) << "the new project's 3 s";
        // Guards against a file of the right length that holds only silence.
        EXPECT_GT(read.peak, 0.3f);
        EXPECT_FALSE(project().modified);
        EXPECT_EQ(app.settings().sampleRate, 22050u);
    }
    // Only the last, at the settings' rate, made the project's own sound.
    EXPECT_EQ(std::filesystem::exists(path("Новый звук.wav")), true);
    const std::vector<std::string> exported = {out + "a.flac", out + "b.wav", out + "c.ogg", out + "d.wav"};
    // The exports outlive an edit and the clean-up, which take the project's sound.
    tapRow(5, plusX);
    win->chooseMenuCommand(commandCleanUp);
    EXPECT_FALSE(exists(path("Новый звук.wav")));
    for (const std::string& file : exported)
        EXPECT_TRUE(exists(file)) << file;
}

TEST_F(applicationFilesTest, theExportDialogStartsFromTheNameAndTheChoicesMadeLast) {
    std::vector<exportChoice> shown;
    auto record = [&](exportDialog& d) {
        // The choice is copied before the script changes it. The first entry therefore shows the
        // starting values, and the second shows what the first export left behind.
        shown.push_back(d.choice);
        d.chooseFormat(exportFormat::wav24);
        d.chooseRate(11025);
        d.confirm();
    };
    answer(path("elsewhere/a.flac"));
    exportWith(record);
    answer(path("elsewhere/b.wav"));
    exportWith(record);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].format, exportFormat::flac);
    EXPECT_EQ(shown[0].sampleRate, 44100u) << "a rate of the list";
    EXPECT_EQ(shown[1].format, exportFormat::wav24) << ".wav keeps the bits chosen last";
    EXPECT_EQ(shown[1].sampleRate, 11025u);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].request.folder, path("elsewhere") + "/") << "where the last export went";
    // The suggested extension follows the format chosen last, WAV 24-bit, although the first
    // answer was a .flac name.
    EXPECT_EQ(dialogs.requests[1].request.suggestedName, "Новый звук.wav");
    EXPECT_EQ(dialogs.requests[1].request.title, "Экспорт");
}

TEST_F(applicationFilesTest, anExportIntoTheProjectFolderOrOverAFileTheUserKeepsIsAskedOrRefused) {
    // The project folder's sounds do not last.
    answer(path("Звук.wav"));
    exportWith([](exportDialog& d) { d.confirm(); });
    EXPECT_EQ(boxTexts().back(), "В папке проектов звук не сохранится: его удалят правка проекта и очистка "
                                 "памяти. Выберите другую папку.");
    EXPECT_FALSE(exists(path("Звук.wav")));

    // An existing file: No keeps it, Yes replaces it.
    const std::string kept = path("elsewhere/kept.wav");
    // These three bytes are no sound file, so readSound fails while the old file is in place and
    // succeeds once an export has replaced it.
    writeFile("elsewhere/kept.wav", {'o', 'l', 'd'});
    // No has to come first, since Yes overwrites the bytes that show the file was kept.
    for (boxAnswer reply : {boxAnswer::no, boxAnswer::yes}) {
        win->scriptAnswer(reply);
        answer(kept);
        exportWith([](exportDialog& d) { d.confirm(); });
        // After Yes the export adds its own notice, so the question is second from the end. After
        // No it is the last box.
        EXPECT_EQ(boxes().at(boxes().size() - (reply == boxAnswer::yes ? 2 : 1)).text,
                  "Файл kept.wav уже существует. Заменить?");
        EXPECT_EQ(readSound(kept).ok, reply == boxAnswer::yes);
    }

    // Cancelled in the dialog: nothing is written.
    const size_t boxesBefore = boxes().size();
    answer(path("elsewhere/none.flac"));
    exportWith([](exportDialog& d) { d.cancel(); });
    EXPECT_FALSE(exists(path("elsewhere/none.flac")));
    EXPECT_EQ(boxes().size(), boxesBefore);
}

// A desktop dialog runs beside the window: what the user does to the window meanwhile waits.
class userActsMeanwhile final : public fileDialog {
public:
    explicit userActsMeanwhile(std::function<void()> act) : act(std::move(act)) {}
    // Runs the user's actions before returning, while the command that opened the dialog is still
    // waiting for its choice.
    fileChoice choose(fileDialogMode, const fileRequest&) override {
        act();
        return fileChoice(std::optional<std::string>("/nowhere/x.vlm"));
    }
    std::function<void()> act;
};

TEST_F(applicationFilesTest, whileADesktopDialogIsOpenTheWindowTakesNoInputAndAnExitComesAfter) {
    // Starts as true, so the later check for false also proves that the actions ran.
    bool closeAgreed = true;
    userActsMeanwhile meanwhile([&] {
        // A tap on the frequency's arrow, a key and the window's close while the dialog is open.
        win->injectStylusDown(plusX, rowY(2));
        win->injectStylusUp(plusX, rowY(2));
        win->injectKey(ctrlKey('N'));
        // Delivers the queued tap and key now, while the dialog is open. Left in the queue, they
        // would not test whether the window ignores them.
        win->pumpMessages();
        closeAgreed = app.closeRequested();
    });
    // Takes the place of the scripted dialog that SetUp installed.
    app.useFileDialog(meanwhile);
    win->chooseMenuCommand(commandSaveAs);
    EXPECT_FALSE(closeAgreed) << "the close waits for the dialog";
    EXPECT_EQ(app.project(), nullptr) << "the window closed once the dialog ended";
    // The message is built only when the check fails, that is when there is a box, so front() has
    // an element to return.
    EXPECT_TRUE(boxes().empty()) << "nothing changed meanwhile, so nothing was asked: " << boxTexts().front();
    EXPECT_FALSE(exists("/nowhere/x.vlm"));
}

} // namespace

// The desktop's file dialogs: zenity and kdialog run with the request as their arguments (never
// through a shell), their answer, cancel and failure; the chain's order and its fall-back; file
// addresses made paths. The tools are scripts of the test's own on a PATH of its own, so that
// what is installed here never counts.

#include "platform/fileDialog.h"
#include "testSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace {

// SetUp points PATH at the test's bin folder, so a test first writes a tool with fakeTool, runs it
// through choose, and then reads with argumentsOf what the tool received.
class fileDialogTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        // The folder must exist before fakeTool opens a script in it, since std::ofstream creates
        // no folders.
        std::filesystem::create_directory(path("bin"));
        searchPath.emplace("PATH", path("bin"));
    }
    void TearDown() override {
        // Left to itself, the member would live until the fixture is destroyed, which is after the
        // base class's TearDown. The reset ends it first, in the reverse order of SetUp.
        searchPath.reset();
        engineTest::TearDown();
    }

    // A fake tool in the test's PATH: it writes its arguments, one a line, beside it, waits for
    // the file "go" when asked to, prints answer and ends with code.
    void fakeTool(const std::string& name, const std::string& answer, int code, bool waitForGo = false) {
        const std::string script = path("bin/" + name);
        std::ofstream out(script);
        // The quoted "$@" keeps an argument with spaces or quotes in one piece, and printf '%s\n'
        // writes it unchanged. The redirection empties the .args file at each run, so it holds the
        // latest call only.
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << path(name + ".args") << "'\n";
        // The wait is bounded: after about a thousand turns of 0.01 s the script exits with 7, so
        // a caller that never creates "go" gets a failure and not a hang. sleep needs its full
        // path because PATH holds only the test's tools.
        if (waitForGo)
            out << "n=0; while [ ! -e '" << path("go") << "' ]; do n=$((n+1)); [ $n -gt 1000 ] && exit 7; "
                << "/bin/sleep 0.01; done\n";
        // The answer stands between single quotes in the script, so it must not contain one
        // itself. An empty answer still prints a line break.
        out << "printf '%s\\n' '" << answer << "'\nexit " << code << "\n";
        // The script must be written out and closed before it is run: Linux refuses to execute a
        // file that is still open for writing.
        out.close();
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // A tool that never ran leaves no file, and the result is then empty; check that the run
    // succeeded before indexing into it.
    std::vector<std::string> argumentsOf(const std::string& name) {
        std::ifstream in(path(name + ".args"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The tool's answer; a failure naming it when the tool was not run at all.
    fileChoice choose(dialogTool tool, fileDialogMode mode, const dialogWaiting& waiting = {}) {
        // There are two layers here: an empty result of chooseWithTool means the tool did not run,
        // while a fileChoice inside it is the tool's outcome. A cancel is therefore a successful
        // fileChoice holding std::nullopt, distinct from "not run".
        auto chosen = chooseWithTool(tool, mode, request, waiting);
        return chosen ? std::move(*chosen) : fileChoice(failure{"not run"});
    }

    // The title carries a semicolon, a command substitution and double quotes, so comparing the
    // arguments shows whether such characters arrive unaltered.
    fileRequest request{"Сохранить; $(touch boom) \"как\"",
                        "/home/someone/Звуки",
                        "Новый звук.vlm",
                        {{"Проекты Velmo", {"vlm"}}}};
    // Only the test's tools, and no session bus with a portal on it.
    std::optional<scopedVariable> searchPath;
    // This is set as the fixture is constructed, whereas PATH has to wait for SetUp to make its
    // folder.
    scopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
};

TEST_F(fileDialogTest, findsOnlyExecutableFilesOnThePath) {
    fakeTool("zenity", "", 0);
    // Folders normally carry execute bits too, so a search that tested only those bits would
    // wrongly accept this one.
    std::filesystem::create_directory(path("bin/kdialog"));
    std::ofstream(path("bin/plain")) << "not a program";
    EXPECT_EQ(findOnPath("zenity"), path("bin/zenity"));
    EXPECT_EQ(findOnPath("kdialog"), "") << "a folder";
    EXPECT_EQ(findOnPath("plain"), "") << "not executable";
    EXPECT_EQ(findOnPath("missing"), "");
    EXPECT_EQ(findOnPath("bin/zenity"), "") << "a name with a folder is no program to search";
}

TEST_F(fileDialogTest, zenityGetsTheRequestAsItsArgumentsAndItsAnswerIsTheChoice) {
    fakeTool("zenity", "/home/someone/Звуки/Взрыв.vlm", 0);
    fileChoice chosen = choose(dialogTool::zenity, fileDialogMode::save);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::optional<std::string>("/home/someone/Звуки/Взрыв.vlm"));
    // When saving, folder and suggested name are joined into one --filename, and the extension vlm
    // becomes a pattern in both lower and upper case.
    EXPECT_EQ(argumentsOf("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=Сохранить; $(touch boom) \"как\"",
                                        "--filename=/home/someone/Звуки/Новый звук.vlm", "--save",
                                        "--file-filter=Проекты Velmo | *.vlm *.VLM"}));
    EXPECT_FALSE(std::filesystem::exists("boom")) << "the title ran as a command";

    fakeTool("zenity", "/a.vlm", 0);
    ASSERT_TRUE(choose(dialogTool::zenity, fileDialogMode::open));
    // Index 2 follows --file-selection and --title. The suggested name is dropped when opening,
    // and the path ends in a slash.
    EXPECT_EQ(argumentsOf("zenity")[2], "--filename=/home/someone/Звуки/") << "open starts in the folder";
    EXPECT_EQ(argumentsOf("zenity").size(), 4u) << "no --save";
}

TEST_F(fileDialogTest, kdialogGetsTheRequestAsItsArguments) {
    fakeTool("kdialog", "/home/someone/b.vlm", 0);
    fileChoice chosen = choose(dialogTool::kdialog, fileDialogMode::save);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::optional<std::string>("/home/someone/b.vlm"));
    // Unlike zenity, kdialog takes the title as a separate argument, and its filter puts the
    // patterns before the name.
    EXPECT_EQ(argumentsOf("kdialog"),
              (std::vector<std::string>{"--title", "Сохранить; $(touch boom) \"как\"", "--getsavefilename",
                                        "/home/someone/Звуки/Новый звук.vlm", "*.vlm *.VLM|Проекты Velmo"}));
    ASSERT_TRUE(choose(dialogTool::kdialog, fileDialogMode::open));
    EXPECT_EQ(argumentsOf("kdialog")[2], "--getopenfilename");
}

TEST_F(fileDialogTest, aCancelIsACancelAndAFailureSaysWhichDialogFailed) {
    // A case with ok set is checked against chosen, any other against message. A negative code
    // stands for death by that signal, not for an exit code.
    struct outcome {
        const char* what;
        std::string answer;
        int code;
        bool ok;
        std::optional<std::string> chosen;
        std::string message;
    };
    // Exit code 1 and an empty answer with code 0 both give success without a path. A relative
    // answer is joined to the request's folder, so b.vlm becomes /home/someone/Звуки/b.vlm.
    const outcome cases[] = {
        {"cancelled", "", 1, true, std::nullopt, ""},
        {"closed without a name", "", 0, true, std::nullopt, ""},
        {"a relative answer", "b.vlm", 0, true, "/home/someone/Звуки/b.vlm", ""},
        {"failed", "", 5, false, std::nullopt, "Диалог выбора файла zenity завершился с ошибкой 5"},
        {"killed", "", -9, false, std::nullopt, "Диалог выбора файла zenity прервался"},
    };
    for (const outcome& c : cases) {
        // No exit statement can produce death by a signal, so this script sends SIGKILL to its own
        // process, $$.
        if (c.code < 0) {
            std::ofstream(path("bin/zenity")) << "#!/bin/sh\nkill -9 $$\n";
            std::filesystem::permissions(path("bin/zenity"), std::filesystem::perms::owner_all);
        } else {
            fakeTool("zenity", c.answer, c.code);
        }
        fileChoice chosen = choose(dialogTool::zenity, fileDialogMode::open);
        // This has to be an ASSERT: the checks below read either the value or the error, and each
        // exists only in the matching state.
        ASSERT_EQ(bool(chosen), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(*chosen, c.chosen) << c.what;
        else
            EXPECT_EQ(chosen.error().message, c.message) << c.what;
    }
}

TEST_F(fileDialogTest, theWindowIsKeptPaintedWhileTheToolRuns) {
    // The tool answers only once the waiting has run: a chooser that only waited would fail.
    fakeTool("zenity", "/x.vlm", 0, true);
    int waits = 0;
    // The first call creates "go", which lets the script leave its loop and print the answer;
    // later calls only count.
    fileChoice chosen = choose(dialogTool::zenity, fileDialogMode::open, [&] {
        if (++waits == 1)
            std::ofstream(path("go")) << "";
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::optional<std::string>("/x.vlm"));
    EXPECT_GE(waits, 1);
}

TEST_F(fileDialogTest, theChainTakesZenityThenKdialogThenItsFallback) {
    // The fallback hands out its queued answers and records each request, so the test can tell
    // whether the chain reached it.
    scriptedFileDialog fallback;
    fallback.answers.push_back(fileChoice(std::optional<std::string>("/own.vlm")));
    auto dialogs = createDesktopFileDialog(fallback, {});

    fakeTool("zenity", "/by-zenity.vlm", 0);
    fakeTool("kdialog", "/by-kdialog.vlm", 0);
    EXPECT_EQ(*dialogs->chooseFileToOpen(request), std::optional<std::string>("/by-zenity.vlm"));
    std::filesystem::remove(path("bin/zenity"));
    // The same dialogs object is used after zenity is removed, so the choice of tool must be
    // settled anew at each call.
    EXPECT_EQ(*dialogs->chooseFileToSave(request), std::optional<std::string>("/by-kdialog.vlm"));
    EXPECT_TRUE(fallback.requests.empty());
    std::filesystem::remove(path("bin/kdialog"));
    EXPECT_EQ(*dialogs->chooseFileToSave(request), std::optional<std::string>("/own.vlm"));
    ASSERT_EQ(fallback.requests.size(), 1u);
    EXPECT_EQ(fallback.requests[0].mode, fileDialogMode::save);
    EXPECT_EQ(fallback.requests[0].request.suggestedName, "Новый звук.vlm");

    // A tool that is there but cannot start is passed over.
    std::ofstream(path("bin/zenity")) << "#!/nonexistent/interpreter\n";
    // The execute bit is set, so the file passes as a program, but starting it fails for want of
    // its interpreter. kdialog is already gone, which leaves the fallback.
    std::filesystem::permissions(path("bin/zenity"), std::filesystem::perms::owner_all);
    EXPECT_EQ(*dialogs->chooseFileToOpen(request), std::optional<std::string>())
        << "the fallback's empty script";
    EXPECT_EQ(fallback.requests.size(), 2u);
}

TEST(fileUri, becomesThePathItNames) {
    // Escapes are decoded to bytes, so %D0%97 gives the two UTF-8 bytes of З. The host may be
    // empty or localhost; another host, a zero byte, a broken escape or a missing path gives no
    // result.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"file:///home/u/a%20b.vlm", "/home/u/a b.vlm"},
        {"file://localhost/x.vlm", "/x.vlm"},
        {"file:///%D0%97%D0%B2%D1%83%D0%BA.vlm", "/Звук.vlm"},
        {"file:///a%2Fb", "/a/b"},
        {"file://other/x.vlm", std::nullopt},
        {"https://example.org/x.vlm", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a%4", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(pathOfFileUri(uri), path) << uri;
}

} // namespace

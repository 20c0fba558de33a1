// The program's own file dialog: a typed path made whole (a bare name in the request's folder,
// "~/" the home, the extension added for a file to save) and checked, with clear words for a
// file or folder that will not do.

#include "shell/pathBox.h"
#include "testSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// Hands typed strings and a dialog mode to checkTypedPath and compares the answer, which is either
// the full path chosen or the Russian message. Both tests share one layout: the scratch folder
// holds sounds/a.vlm, request.folder names sounds, and vlm is the one extension the request lists.
// HOME names the scratch folder while a test runs, so "~/sounds/a.vlm" has a known place. None of
// this is in place until SetUp has run.
class pathBoxTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        std::filesystem::create_directory(path("sounds"));
        std::ofstream(path("sounds/a.vlm")) << "x";
        request.folder = path("sounds");
        home.emplace("HOME", folder.string());
    }
    void TearDown() override {
        // Ends the HOME override before the base class tears down, the reverse of the order in
        // SetUp.
        home.reset();
        engineTest::TearDown();
    }
    fileRequest request{"Экспорт", "", "a.vlm", {{"Проекты Velmo", {"vlm"}}}};
    std::optional<scopedVariable> home;
};

TEST_F(pathBoxTest, aTypedPathIsMadeWholeAndChecked) {
    const std::string sounds = path("sounds");
    struct typedCase {
        fileDialogMode mode;
        std::string typed;
        bool ok;
        std::string said; // the path chosen, or the message
    };
    // With sounds as the folder, "a" becomes sounds/a and then sounds/a.vlm, while "new.flac"
    // keeps the extension it has. ".." gets none and is refused as a folder, and a.vlm used as a
    // folder counts as one that does not exist.
    const typedCase cases[] = {
        {fileDialogMode::open, "a.vlm", true, sounds + "/a.vlm"},
        {fileDialogMode::open, "a", true, sounds + "/a.vlm"},
        {fileDialogMode::open, sounds + "/a.vlm", true, sounds + "/a.vlm"},
        {fileDialogMode::open, "~/sounds/a.vlm", true, sounds + "/a.vlm"},
        {fileDialogMode::open, "b.vlm", false, "Файл " + sounds + "/b.vlm не найден"},
        {fileDialogMode::open, "", false, "Не введено имя файла"},
        {fileDialogMode::open, sounds, false, sounds + " - это папка, а не файл"},
        {fileDialogMode::save, "new", true, sounds + "/new.vlm"},
        {fileDialogMode::save, "new.flac", true, sounds + "/new.flac"},
        {fileDialogMode::save, "~/x.vlm", true, folder.string() + "/x.vlm"},
        {fileDialogMode::save, "a.vlm", true, sounds + "/a.vlm"},
        {fileDialogMode::save, "missing/x.vlm", false, "Папка " + sounds + "/missing не существует"},
        {fileDialogMode::save, "a.vlm/x.vlm", false, "Папка " + sounds + "/a.vlm не существует"},
        {fileDialogMode::save, sounds + "/", false, sounds + "/ - это папка, а не файл"},
        {fileDialogMode::save, "..", false, sounds + "/.. - это папка, а не файл"},
    };
    for (const typedCase& c : cases) {
        fileChoice chosen = checkTypedPath(c.mode, c.typed, request);
        // Stops here on a mismatch, because the lines below read the path or the error, whichever
        // c.ok promises.
        ASSERT_EQ(bool(chosen), c.ok) << "'" << c.typed << "'";
        if (c.ok)
            EXPECT_EQ(*chosen, std::optional<std::string>(c.said)) << "'" << c.typed << "'";
        else
            EXPECT_EQ(chosen.error().message, c.said) << "'" << c.typed << "'";
    }
}

TEST_F(pathBoxTest, aFolderThatCannotBeWrittenOrAFileThatCannotBeReadIsRefused) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads and writes everything";
    std::filesystem::create_directory(path("locked"));
    // Read and search stay allowed, so only the missing write permission can refuse x.vlm.
    std::filesystem::permissions(path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(path("sounds/a.vlm"), std::filesystem::perms::none);
    fileChoice saved = checkTypedPath(fileDialogMode::save, path("locked") + "/x.vlm", request);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "В папку " + path("locked") + " нельзя записать");
    fileChoice opened = checkTypedPath(fileDialogMode::open, "a.vlm", request);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "Файл " + path("sounds/a.vlm") + " нельзя прочитать");
    std::filesystem::permissions(path("locked"), std::filesystem::perms::owner_all);
}

} // namespace

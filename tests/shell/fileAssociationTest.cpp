// The ".vlm" file type told to the desktop: the shared MIME package, the desktop entry whose
// command opens a project with this program, and the icon, under a data home of the test's own;
// files are written only when their content changes.

#include "shell/fileAssociation.h"

#include "engine/projectFile.h"
#include "platform/resources.h"
#include "testSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Registers the file type under a scratch data home and reads the written files back as a desktop
// would. entryValue picks a raw value out of the desktop entry, and execArguments turns an Exec
// value into the words that would be run, or nothing when it is malformed. Rewrites are detected
// by dating files back to longAgo and comparing times and inodes afterwards. Other tests put
// links, protected files or obstacles in the way, and the last one changes the process environment
// and puts it back.
constexpr time_t longAgo = 978307200; // 2001-01-01

// Splits at line feeds and drops them, so a last line reads the same with or without its line end.
std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(contentsOf(file));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value of a key of the desktop entry's group, raw as written.
std::optional<std::string> entryValue(const std::string& file, const std::string& key) {
    // The match has to start at column 0 and include the equals sign, so asking for Comment does
    // not find "Comment[ru]=". The first matching line wins, and group headers are not looked at.
    for (const auto& line : linesOf(file))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return std::nullopt;
}

// The program and arguments a desktop runs for an Exec value, by the desktop entry rules: first
// the string escapes (\s \n \t \r \\, any other is invalid), then the quoting (inside double
// quotes a backslash escapes " ` $ and \ only), then the field codes (%% a percent sign, %f the
// file, any other invalid; a field code inside quotes is invalid too, as a desktop would hand the
// quotes on with the path). Nothing when the value breaks a rule.
std::optional<std::vector<std::string>> execArguments(const std::string& value, const std::string& file) {
    // First pass, string escapes. It halves backslashes before the quoting pass does so again: a
    // path holding back\slash stands as back\\\\slash in the file, becomes back\\slash here and
    // back\slash in the finished word.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the value is refused.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            unescaped += ' ';
            break;
        case 'n':
            unescaped += '\n';
            break;
        case 't':
            unescaped += '\t';
            break;
        case 'r':
            unescaped += '\r';
            break;
        case '\\':
            unescaped += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    std::vector<std::string> words;
    // Runs parallel to words, one entry per word. The quotes are gone once a word is stored, yet
    // the field code pass must know whether they were there.
    std::vector<bool> wasQuoted;
    // The header has no increment, because each branch moves i itself: past a space, past the
    // closing quote, or to the space that ends a bare word.
    for (size_t i = 0; i < unescaped.size();) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        wasQuoted.push_back(unescaped[i] == '"');
        if (unescaped[i] == '"') {
            // Steps over the opening quote and runs until the closing one; reaching the end of the
            // text first means the quote was never closed. Spaces met here belong to the word.
            for (++i;; ++i) {
                if (i >= unescaped.size())
                    return std::nullopt;
                char c = unescaped[i];
                if (c == '"') {
                    ++i;
                    break;
                }
                if (c == '\\') {
                    // Inside quotes a backslash must be followed by one of the four listed
                    // characters, which is then taken literally. With another character after it,
                    // or none, the whole value is refused.
                    if (++i >= unescaped.size() ||
                        std::string("\"`$\\").find(unescaped[i]) == std::string::npos)
                        return std::nullopt;
                    c = unescaped[i];
                }
                word += c;
            }
        } else {
            for (; i < unescaped.size() && unescaped[i] != ' '; ++i) {
                // The quote and the backslash are in this list too, so a bare word can neither
                // open quotes halfway nor use an escape.
                if (std::string("\"'\\><~|&;$*?#()`").find(unescaped[i]) != std::string::npos)
                    return std::nullopt; // reserved outside quotes
                word += unescaped[i];
            }
        }
        words.push_back(word);
    }
    // Field codes come last, after the splitting, so a space or percent sign in the file's own
    // path is inserted as it is and not interpreted again.
    for (size_t w = 0; w < words.size(); ++w) {
        std::string& word = words[w];
        std::string expanded;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%') {
                expanded += word[i];
                continue;
            }
            // A percent sign that ends the word has no code after it.
            if (++i == word.size())
                return std::nullopt;
            // A doubled percent sign is accepted in quoted and bare words alike, while %f counts
            // in a bare word alone. So 100%% inside quotes gives 100%, and a quoted %f gives
            // nothing.
            if (word[i] == '%')
                expanded += '%';
            else if (word[i] == 'f' && !wasQuoted[w])
                expanded += file;
            else
                return std::nullopt;
        }
        word = expanded;
    }
    return words;
}

class fileAssociationTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        dataHome = path("data");
    }

    std::string mimePackage() const { return dataHome + "/mime/packages/velmo.xml"; }
    std::string desktopEntry() const { return dataHome + "/applications/velmo.desktop"; }
    // For 32 the folder is 32x32. Tests that call this without a size count on 32 being among
    // iconSizes, since the files they date back come from written().
    std::string iconFile(int32_t size = 32) const {
        return dataHome + "/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
               "/apps/velmo.png";
    }
    // The order is the same on each call, so an index into one list fits the next one.
    std::vector<std::string> written() const {
        std::vector<std::string> files = {mimePackage(), desktopEntry()};
        for (int32_t size : iconSizes)
            files.push_back(iconFile(size));
        return files;
    }

    // Sets both times back, because a rewrite within the same second could otherwise leave
    // st_mtime looking unchanged. The assertion ends this helper and not the calling test, though
    // the failure is still recorded.
    static void makeOld(const std::string& file) {
        utimbuf old{longAgo, longAgo};
        ASSERT_EQ(utime(file.c_str(), &old), 0) << file;
    }
    // The keyword struct is needed, as a function of the same name hides the type. The structure
    // starts zeroed because the outcome of stat is not checked: a missing file then shows a time
    // of 0 and not longAgo.
    static struct stat statusOf(const std::string& file) {
        struct stat s {};
        stat(file.c_str(), &s);
        return s;
    }

    std::string dataHome;
};

TEST_F(fileAssociationTest, writesTheMimePackageTheDesktopEntryAndTheIcon) {
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    const std::string package = contentsOf(mimePackage());
    // Looks for the parts that matter on their own, so a failure names the missing one; the next
    // test compares the whole text.
    EXPECT_NE(package.find("<mime-type type=\"application/x-velmo-project\">"), std::string::npos) << package;
    EXPECT_NE(package.find("<glob pattern=\"*.vlm\"/>"), std::string::npos) << package;
    EXPECT_NE(package.find("<icon name=\"velmo\"/>"), std::string::npos) << package;
    // The magic is the project file's own.
    EXPECT_NE(package.find("value=\"" + std::string(projectMagic) + "\""), std::string::npos) << package;

    const std::vector<std::string> entry = linesOf(desktopEntry());
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry[0], "[Desktop Entry]");
    // Comparing the optional directly makes a missing key fail the expectation, where
    // dereferencing an empty one would be undefined.
    EXPECT_EQ(entryValue(desktopEntry(), "Type"), "Application");
    EXPECT_EQ(entryValue(desktopEntry(), "Exec"), "\"/opt/velmo/velmo\" %f");
    EXPECT_EQ(entryValue(desktopEntry(), "MimeType"), "application/x-velmo-project;");
    EXPECT_EQ(entryValue(desktopEntry(), "Icon"), "velmo");

    // Checks the source picture first, so a resource that cannot be loaded is told apart from an
    // icon that was not written.
    ASSERT_NE(loadResourceBitmap(programIcon), nullptr);
    for (int32_t size : iconSizes) {
        bitmap icon;
        // Decoding the file and checking its size proves more than its presence: the picture must
        // really have the size its folder promises.
        ASSERT_TRUE(loadPng(iconFile(size), icon)) << size;
        EXPECT_EQ(icon.width(), size);
        EXPECT_EQ(icon.height(), size);
    }
}

// Both files as the desktop reads them, every line, the names and comments in every language
// included, whichever language the program that writes them speaks.
TEST_F(fileAssociationTest, theMimePackageAndTheDesktopEntryReadWhole) {
    for (language speaking : {language::russian, language::english}) {
        SCOPED_TRACE(int(speaking));
        // Without this the second round would find the first round's files, and text that depended
        // on the spoken language could go unnoticed.
        std::filesystem::remove_all(dataHome);
        // The lambda limits the chosen language to the registration itself; the checks below run
        // after that scope has ended.
        const result<void> registered = [&] {
            spokenLanguage speakingNow(speaking);
            return registerFileType("/opt/velmo/velmo", dataHome);
        }();
        ASSERT_TRUE(registered);
        // An exact comparison, line order and line ends included, so a change to the written text
        // has to be made here as well.
        EXPECT_EQ(contentsOf(mimePackage()),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"application/x-velmo-project\">\n"
                  "    <comment>Velmo sound project</comment>\n"
                  "    <comment xml:lang=\"ru\">Звуковой проект Velmo</comment>\n"
                  "    <magic priority=\"60\"><match type=\"string\" offset=\"0\" "
                  "value=\"VELMO sound project file format\"/></magic>\n"
                  "    <icon name=\"velmo\"/>\n"
                  "    <glob pattern=\"*.vlm\"/>\n"
                  "  </mime-type>\n"
                  "</mime-info>\n");
        EXPECT_EQ(contentsOf(desktopEntry()), "[Desktop Entry]\n"
                                              "Type=Application\n"
                                              "Name=Velmo Sound Tool\n"
                                              "Comment=Short sound synthesis\n"
                                              "Comment[ru]=Синтез коротких звуков\n"
                                              "Exec=\"/opt/velmo/velmo\" %f\n"
                                              "Icon=velmo\n"
                                              "MimeType=application/x-velmo-project;\n"
                                              "Terminal=false\n"
                                              "Categories=AudioVideo;Audio;\n");
    }
}

TEST_F(fileAssociationTest, theOpenCommandIsTheQuotedProgramAndTheBareFieldCode) {
    EXPECT_EQ(openCommand("/opt/velmo/velmo"), "\"/opt/velmo/velmo\" %f");
    EXPECT_EQ(openCommand("/home/user/my programs/velmo"), "\"/home/user/my programs/velmo\" %f");
    // The rule the desktop applies: a quoted field code is no field code.
    EXPECT_EQ(execArguments("\"/opt/velmo/velmo\" \"%f\"", "/tmp/a.vlm"), std::nullopt);
}

TEST_F(fileAssociationTest, theDesktopRunsTheProgramPathAsWritten) {
    // Apart from the plain first one, each path holds something a pass treats specially: a space,
    // the four characters escaped inside quotes, or a percent sign.
    const std::vector<std::string> programs = {
        "/opt/velmo/velmo",
        "/home/user/my programs/velmo",
        "/home/user/a$b/velmo",
        "/home/user/\"quoted\"/velmo",
        "/home/user/back\\slash/velmo",
        "/home/user/tick`/velmo",
        "/home/user/100%/velmo",
    };
    for (const auto& program : programs) {
        // The data home is kept between rounds; as the path differs each time, the entry has to be
        // rewritten each time.
        ASSERT_TRUE(registerFileType(program, dataHome)) << program;
        std::optional<std::string> exec = entryValue(desktopEntry(), "Exec");
        ASSERT_TRUE(exec.has_value());
        // A round trip through all three passes. For a$b the file must hold a\\$b: the string pass
        // leaves a\$b and the quoting pass a$b. A single backslash there would be refused by the
        // first pass.
        EXPECT_EQ(execArguments(*exec, "/tmp/a.vlm"), (std::vector<std::string>{program, "/tmp/a.vlm"}))
            << program << " written as Exec=" << *exec;
    }
}

TEST_F(fileAssociationTest, aSecondRegistrationRewritesNothing) {
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    // The inode is noted besides the time: writing in place changes the time, while swapping in a
    // new file changes the inode even if the old time were copied over.
    std::vector<ino_t> inodes;
    for (const auto& file : written()) {
        makeOld(file);
        inodes.push_back(statusOf(file).st_ino);
    }
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    for (size_t i = 0; i < written().size(); ++i) {
        EXPECT_EQ(statusOf(written()[i]).st_mtime, longAgo) << written()[i];
        EXPECT_EQ(statusOf(written()[i]).st_ino, inodes[i]) << written()[i];
    }
}

TEST_F(fileAssociationTest, anotherProgramPathRewritesTheDesktopEntryOnly) {
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    // All files are dated back, so a changed time afterwards points at the one that was written.
    for (const auto& file : written())
        makeOld(file);
    ASSERT_TRUE(registerFileType("/usr/local/bin/velmo", dataHome));
    EXPECT_EQ(entryValue(desktopEntry(), "Exec"), "\"/usr/local/bin/velmo\" %f");
    EXPECT_NE(statusOf(desktopEntry()).st_mtime, longAgo);
    EXPECT_EQ(statusOf(mimePackage()).st_mtime, longAgo);
    EXPECT_EQ(statusOf(iconFile()).st_mtime, longAgo);
}

TEST_F(fileAssociationTest, aChangedFileIsWrittenBackWhole) {
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    const std::string entry = contentsOf(desktopEntry()), package = contentsOf(mimePackage());
    // The temporary stream is closed at the end of the statement, so the damaged text is on disk
    // before the next registration reads it. One file is altered and the other removed, to cover
    // both ways of differing.
    std::ofstream(desktopEntry(), std::ios::trunc) << "[Desktop Entry]\nExec=other\n";
    std::filesystem::remove(mimePackage());
    ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome));
    EXPECT_EQ(contentsOf(desktopEntry()), entry);
    EXPECT_EQ(contentsOf(mimePackage()), package);
}

TEST_F(fileAssociationTest, aFileOfTheUsersOwnIsRewrittenAsTheSafeWriteRewritesIt) {
    struct ownedCase {
        const char* what;
        bool linked;     // the desktop entry is a link to a file elsewhere
        mode_t mode;     // of the file the user had
        bool rewritten;  // it gets the new entry; otherwise it is left as it was
        int errorNumber; // errno after a refusal
    };
    const std::vector<ownedCase> cases = {
        {"a private file keeps its mode", false, 0600, true, 0},
        {"a file others may read keeps its mode", false, 0664, true, 0},
        {"a link is written through to its target", true, 0644, true, 0},
        {"a write-protected file is refused", false, 0444, false, EACCES},
    };
    // With this mask a newly created file would normally get 0644, so the 0600 and 0664 cases show
    // that the user's mode is kept and not a default one. The mask belongs to the whole process,
    // hence the restoring at the end.
    const mode_t previousMask = umask(022);
    for (const auto& c : cases) {
        // Clears the link and its target from the previous case, so each case begins with a fresh
        // registration.
        std::filesystem::remove_all(dataHome);
        std::filesystem::remove_all(path("dotfiles"));
        ASSERT_TRUE(registerFileType("/opt/velmo/velmo", dataHome)) << c.what;
        // The text of a fresh registration serves as the expected content after the second one.
        const std::string entry = contentsOf(desktopEntry());
        // The file that really holds the text: the link's target in the linked case, otherwise the
        // entry itself. Content and mode are checked on this one.
        const std::string kept = c.linked ? path("dotfiles/velmo.desktop") : desktopEntry();
        if (c.linked) {
            std::filesystem::create_directories(path("dotfiles"));
            // The entry has to go first, because a symbolic link cannot be created under a name
            // already in use.
            std::filesystem::remove(desktopEntry());
            std::filesystem::create_symlink(kept, desktopEntry());
        }
        { std::ofstream(kept, std::ios::trunc) << "[Desktop Entry]\nExec=other\n"; }
        // Comes after the writing, since a file of mode 0444 could not normally be opened for it.
        // chmod also ignores the mask, so the mode is exact.
        ASSERT_EQ(chmod(kept.c_str(), c.mode), 0) << c.what;

        const result<void> registered = registerFileType("/opt/velmo/velmo", dataHome);
        EXPECT_EQ(registered.ok(), c.rewritten) << c.what;
        // A refusal must leave the user's text untouched, not emptied or half written.
        EXPECT_EQ(contentsOf(kept), c.rewritten ? entry : std::string("[Desktop Entry]\nExec=other\n"))
            << c.what;
        EXPECT_EQ(statusOf(kept).st_mode & 07777, c.mode) << c.what;
        if (c.linked) {
            // Renaming a new file over the entry would have replaced the link with a plain file.
            EXPECT_TRUE(std::filesystem::is_symlink(desktopEntry())) << c.what;
        }
        if (!c.rewritten) {
            // The error is read after a refusal alone, as a success has none to report.
            EXPECT_EQ(registered.error().systemError, c.errorNumber) << c.what;
        }
        EXPECT_TRUE(temporariesIn(folder).empty()) << c.what;
        chmod(kept.c_str(), 0644);
    }
    umask(previousMask);
}

TEST_F(fileAssociationTest, anUnwritableDataHomeFailsWithoutLeavingTemporaryFiles) {
    struct blockCase {
        const char* what;
        std::string blocker; // made a plain file or a folder where the registration needs the other
        bool asFolder;
    };
    const std::vector<blockCase> cases = {
        {"the data home is a file", "", false},
        {"its mime folder is a file", "/mime", false},
        {"its applications folder is a file", "/applications", false},
        {"the desktop entry is a folder", "/applications/velmo.desktop", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dataHome);
        const std::string blocker = dataHome + c.blocker;
        // Makes the parents only, leaving the last name free for the file or folder in the way.
        // With an empty blocker that name is the data home itself.
        std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
        // The folder gets something inside it, so it cannot be cleared away by a plain removal
        // that works on empty folders.
        if (c.asFolder)
            std::filesystem::create_directories(blocker + "/inside");
        else
            std::ofstream(blocker) << "in the way";
        // Declared outside the macro so the result outlives it. If the call throws, the optional
        // stays empty and the assertion below ends the test before it is read.
        std::optional<result<void>> registered;
        EXPECT_NO_THROW(registered.emplace(registerFileType("/opt/velmo/velmo", dataHome))) << c.what;
        ASSERT_TRUE(registered.has_value()) << c.what;
        EXPECT_FALSE(*registered) << c.what;
        EXPECT_NE(registered->error().systemError, 0) << c.what;
        // Searches the whole scratch folder, since a temporary file might lie beside the data home
        // as well as in it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos)
                << c.what << ": " << entry.path();
    }
}

TEST_F(fileAssociationTest, theProgramRegistersItselfUnderTheUsersDataHome) {
    char self[4096];
    // readlink writes no terminating zero and returns the length, so the string is built from
    // exactly n characters.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string program(self, size_t(n));

    // Copies the value at once, as a later setenv may invalidate the pointer. An unset variable
    // gives nothing, which keeps it apart from one set to an empty text.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> savedData = saved("XDG_DATA_HOME"), savedHome = saved("HOME");
    struct homeCase {
        std::optional<std::string> xdgDataHome;
        std::string expectedHome;
    };
    const std::string home = path("home");
    const std::vector<homeCase> cases = {
        {path("xdg"), path("xdg")},
        {std::string("relative/data"), home + "/.local/share"}, // only an absolute one counts
        {std::nullopt, home + "/.local/share"},
    };
    // HOME points into the scratch folder before the first call, so the fallback cases write there
    // and not in the real home.
    setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        if (c.xdgDataHome)
            setenv("XDG_DATA_HOME", c.xdgDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Without arguments the registration finds the program and the data home itself. A plain
        // expectation is used, so a failure still reaches the restoring below.
        EXPECT_TRUE(registerFileType());
        EXPECT_EQ(entryValue(c.expectedHome + "/applications/velmo.desktop", "Exec"), openCommand(program))
            << c.expectedHome;
    }
    // A variable that was unset before is unset again, not left empty.
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"HOME", savedHome}}) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

} // namespace

// The build's check of a translation: makeCatalog refuses a .po that would leave the program
// with a missing, stale or badly marked text, and compiles one that is whole.

#include "../testSupport.h"
#include "base/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/wait.h>

namespace {

// Escapes quotes and backslashes and writes a line break as the two characters \n, so that each
// text stays on one line of the .po file.
std::string poQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A whole translation: each text "translated" as itself with "EN " before it.
std::vector<std::string> wholeTranslation() {
    // Kept in the order of textId, so a test can find a text's entry by using its id as the index.
    std::vector<std::string> entries;
    for (size_t i = 0; i < textCount; ++i) {
        const auto id = static_cast<textId>(i);
        entries.push_back("msgctxt \"" + std::string(textName(id)) + "\"\nmsgid " + poQuoted(ownTextOf(id)) +
                          "\nmsgstr " + poQuoted("EN " + ownTextOf(id)) + "\n");
    }
    return entries;
}

// Runs the real makeCatalog program on a .po file written for the test, and hands back its exit
// code and output. What it prints to stderr goes to err.txt, where the tests look for the reason
// of a refusal.
class catalogCompilerTest : public engineTest {
protected:
    std::string textIn(const std::string& file) const {
        const std::vector<unsigned char> bytes = readFile(file);
        return std::string(bytes.begin(), bytes.end());
    }

    // makeCatalog's exit code on the entries, and its output file's text when it wrote one.
    int compile(const std::vector<std::string>& entries, std::string& written) {
        // The entry with the empty msgid is the .po header, which declares the character set; the
        // texts include Cyrillic.
        std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (const std::string& e : entries)
            po += "\n" + e;
        const std::string input = path("xx.po"), output = path("xx.cpp");
        std::ofstream(input, std::ios::binary) << po;
        // Removes the output of an earlier run, so that a file found afterwards was written by
        // this one.
        std::remove(output.c_str());
        const std::string command = std::string(VELMO_MAKE_CATALOG) + " xxTexts '" + input + "' '" + output +
                                    "' 2>'" + path("err.txt") + "'";
        const int status = std::system(command.c_str());
        written = std::ifstream(output).good() ? textIn(output) : "";
        // A run that did not exit normally gives -1, which matches neither the 0 nor the 1 the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(catalogCompilerTest, aWholeTranslationBecomesTheTableInTheCatalogsOrder) {
    std::vector<std::string> entries = wholeTranslation();
    std::swap(entries.front(), entries.back()); // the file's order does not matter
    std::string table;
    ASSERT_EQ(compile(entries, table), 0) << textIn(path("err.txt"));
    // The first two rows must be the program's first two texts, although the first entry was
    // swapped to the end of the file.
    EXPECT_NE(
        table.find("const char* const xxTexts[textCount] = {\n    \"EN Velmo Sound Tool\",\n    \"EN Да\","),
        std::string::npos)
        << table.substr(0, 400);
}

TEST_F(catalogCompilerTest, anIncompleteOrStaleTranslationFailsTheBuild) {
    // One way to damage a translation: what names it in a failure, spoil makes the damage, and
    // said is a piece of the message makeCatalog must print.
    struct brokenCase {
        const char* what;
        std::function<void(std::vector<std::string>&)> spoil;
        std::string said;
    };
    auto replaceIn = [](std::vector<std::string>& entries, textId id, const std::string& from,
                        const std::string& to) {
        std::string& e = entries[static_cast<size_t>(id)];
        // Searches from msgstr on, because the msgid before it holds the same words; a change
        // there would damage the original text instead of the translation.
        const size_t at = e.find(from, e.find("msgstr"));
        // A failure here leaves only the lambda; the case then runs on with its entries unchanged
        // and fails the checks in the loop.
        ASSERT_NE(at, std::string::npos) << e;
        e.replace(at, from.size(), to);
    };
    const brokenCase cases[] = {
        {"a text left out", [](auto& entries) { entries.erase(entries.begin() + 1); }, "has no translation"},
        {"a text left empty",
         [&](auto& entries) { replaceIn(entries, textId::answerYes, "\"EN Да\"", "\"\""); },
         "is not translated"},
        {"a guess marked fuzzy",
         [](auto& entries) { entries[static_cast<size_t>(textId::answerYes)].insert(0, "#, fuzzy\n"); },
         "marked fuzzy"},
        {"an older wording",
         [](auto& entries) {
             std::string& e = entries[static_cast<size_t>(textId::answerYes)];
             e.replace(e.find("msgid \"Да\""), 10, "msgid \"Ага\"");
         },
         "translates an older text"},
        {"a mark lost", [&](auto& entries) { replaceIn(entries, textId::trackLabel, "{1}", "N"); },
         "the same {N} marks"},
        {"a mark added", [&](auto& entries) { replaceIn(entries, textId::trackLabel, "{1}", "{1} {2}"); },
         "the same {N} marks"},
        {"a text the program does not have",
         [](auto& entries) { entries.push_back("msgctxt \"noSuchText\"\nmsgid \"x\"\nmsgstr \"y\"\n"); },
         "is no text of the program"},
        {"a text translated twice",
         [](auto& entries) { entries.push_back(entries[static_cast<size_t>(textId::answerYes)]); },
         "translated twice"},
        {"a line that is no .po", [](auto& entries) { entries.push_back("garbage\n"); },
         "not a line of a .po file"},
    };
    for (const brokenCase& c : cases) {
        // Made afresh for each case, so that the damage does not add up.
        std::vector<std::string> entries = wholeTranslation();
        c.spoil(entries);
        std::string table;
        // Exactly 1, not just any failure: a shell that cannot find the program returns another
        // code, which must not pass for a refusal.
        EXPECT_EQ(compile(entries, table), 1) << c.what;
        EXPECT_EQ(table, "") << c.what << ": nothing is written";
        const std::string err = textIn(path("err.txt"));
        // The exit code is the same for every refusal, so only the message shows that the intended
        // check caught the damage.
        EXPECT_NE(err.find(c.said), std::string::npos) << c.what << ": " << err;
    }
}

} // namespace

// The program's texts are looked up in the catalog: no text in the program's language is written
// as a literal in the code, where a translation could not reach it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of string and character literals that hold Cyrillic letters (UTF-8 lead bytes D0-D4),
// comments skipped.
std::vector<int> cyrillicLiteralLines(const std::string& code) {
    // One pass with a single index. The comment and literal branches leave it on the last
    // character they used up, and the loop's own step moves past that.
    std::vector<int> found;
    int line = 1;
    for (size_t at = 0; at < code.size(); ++at) {
        const char c = code[at];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && at + 1 < code.size() && code[at + 1] == '/') {
            // Stops just before the newline, so that the main loop sees it and counts the line.
            while (at + 1 < code.size() && code[at + 1] != '\n')
                ++at;
        } else if (c == '/' && at + 1 < code.size() && code[at + 1] == '*') {
            for (at += 2; at + 1 < code.size() && !(code[at] == '*' && code[at + 1] == '/'); ++at)
                line += code[at] == '\n';
            ++at;
        } else if (c == '"' || c == '\'') {
            bool cyrillic = false;
            // A literal is reported at the line of its opening quote, even if it runs over several
            // lines.
            const int start = line;
            // Only the quote that opened the literal ends it, so the double quote in '"' is plain
            // content. "Да" is the bytes D0 94 D0 B0, and its first byte already marks the
            // literal.
            for (++at; at < code.size() && code[at] != c; ++at) {
                if (code[at] == '\\')
                    ++at;
                else if (code[at] == '\n')
                    ++line;
                else
                    cyrillic |= static_cast<unsigned char>(code[at]) >= 0xD0 &&
                                static_cast<unsigned char>(code[at]) <= 0xD4;
            }
            if (cyrillic)
                found.push_back(start);
        }
    }
    return found;
}

} // namespace

TEST(sourceTextsTest, theReaderFindsLiteralsAndSkipsComments) {
    EXPECT_EQ(cyrillicLiteralLines("// \"Да\"\n/* \"Нет\"\n */ x = \"ok\";\n"), std::vector<int>{});
    EXPECT_EQ(cyrillicLiteralLines("a = \"\\\"\";\nb = \"Да\";\nc = '\"'; d = \"Нет\";"),
              (std::vector<int>{2, 3}));
}

TEST(sourceTextsTest, noTextOfTheProgramsLanguageOutsideTheCatalog) {
    const std::filesystem::path root = VELMO_SOURCE_DIR;
    // The tests are not in this list, so they may spell out expected texts. A listed folder that
    // doesn't exist makes the iterator throw, which fails the test.
    for (const char* folder :
         {"base", "platform", "engine", "effects", "ui", "editor", "browsers", "spectrum", "shell"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream code;
            code << in.rdbuf();
            // Each literal is a failure of its own that doesn't stop the loop, so one run lists
            // them all.
            for (int line : cyrillicLiteralLines(code.str()))
                ADD_FAILURE() << std::filesystem::relative(entry.path(), root).string() << ":" << line;
        }
    }
}

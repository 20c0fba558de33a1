// Compiles a translation (a gettext .po made from po/velmo.pot) into the table the program reads,
// in the catalog's order. The build fails when the translation lacks a text, has one the catalog
// does not know, translates an older wording, or does not carry the same {N} marks.

#include "base/texts.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One message of the .po file. The context holds the name of the text, which main matches with
// textName. The line is that of the first keyword and serves only for error messages.
struct entry {
    std::string context, original, translation;
    int line = 0;
    bool fuzzy = false; // a guess of a tool, which gettext does not use either
};

// The text of a "..." piece with its escapes read; false when it is not one.
bool unquote(const std::string& piece, std::string& out) {
    // The piece may be a whole line, keyword included: for msgid "a\tb" the text runs from the
    // first quote to the last. It is appended to out, so continuation lines add up to one string.
    size_t start = piece.find('"'), end = piece.rfind('"');
    if (start == std::string::npos || end <= start)
        return false;
    for (size_t i = start + 1; i < end; ++i) {
        char c = piece[i];
        // The bound keeps the closing quote from being read as an escaped character.
        if (c == '\\' && i + 1 < end) {
            c = piece[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += c;
        }
    }
    return true;
}

// Stops at the first bad line and describes it in problem; entries then holds only the messages
// finished before it.
bool readPo(const std::string& path, std::vector<entry>& entries, std::string& problem) {
    std::ifstream in(path);
    if (!in) {
        problem = path + ": cannot be read";
        return false;
    }
    entry current;
    // The string that a continuation line extends; null after a blank line or a comment, where
    // such a line is an error.
    std::string* field = nullptr;
    int number = 0;
    bool fuzzyNext = false;
    auto finish = [&] {
        // The .po header has neither context nor original, so it is dropped here, as is the empty
        // entry before the first message.
        if (!current.context.empty() || !current.original.empty())
            entries.push_back(current);
        current = {};
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') {
            if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos)
                fuzzyNext = true;
            field = nullptr;
            continue;
        }
        // A msgid right after its msgctxt belongs to the same message; anywhere else it begins a
        // new one.
        if (line.rfind("msgctxt ", 0) == 0 || (line.rfind("msgid ", 0) == 0 && field != &current.context)) {
            finish();
            current.line = number;
            current.fuzzy = fuzzyNext;
            fuzzyNext = false;
        }
        if (line.rfind("msgctxt ", 0) == 0) {
            field = &current.context;
        } else if (line.rfind("msgid ", 0) == 0) {
            field = &current.original;
        } else if (line.rfind("msgstr ", 0) == 0) {
            // Plural forms are refused: "msgstr[0] " does not match this prefix and ends in the
            // error below.
            field = &current.translation;
        } else if (line[0] != '"' || !field) {
            problem = path + ":" + std::to_string(number) + ": not a line of a .po file";
            return false;
        }
        if (!unquote(line, *field)) {
            problem = path + ":" + std::to_string(number) + ": a string without its quotes";
            return false;
        }
    }
    finish();
    return true;
}

// The {N} marks of a text, in order of their numbers.
std::multiset<std::string> marksOf(const std::string& text) {
    // A multiset, so a mark used twice must appear twice in the translation, while the marks may
    // change places.
    std::multiset<std::string> marks;
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // At least one digit is needed: "{12}" counts, "{}" and "{x}" are plain text.
        if (end > at + 1 && end < text.size() && text[end] == '}')
            marks.insert(text.substr(at, end - at + 1));
    }
    return marks;
}

std::string cQuoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that the bytes of UTF-8 letters are not negative and taken for control
    // characters below.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            // Closes the literal and opens another on the next line; the compiler joins adjacent
            // literals.
            out += "\\n\"\n    \"";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char escape[8];
            // Always three octal digits, the most such an escape can take, so a digit following in
            // the text is not drawn into it.
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: makeCatalog TABLE-NAME INPUT.po OUTPUT.cpp\n");
        return 2;
    }
    const std::string table = argv[1], input = argv[2], output = argv[3];
    std::vector<entry> entries;
    std::string problem;
    if (!readPo(input, entries, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // Points into entries, which must not grow from here on.
    std::map<std::string, const entry*> byName;
    bool failed = false;
    auto fail = [&](const entry* e, const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), e ? e->line : 0, what.c_str());
        failed = true;
    };
    for (const entry& e : entries) {
        if (!byName.emplace(e.context, &e).second)
            fail(&e, "\"" + e.context + "\" is translated twice");
    }
    // The extern declaration comes first because a const array at namespace scope would otherwise
    // be visible only in its own source file.
    std::string code = "// Written by makeCatalog from " + input +
                       "; edit the .po file, not this one.\n"
                       "#include \"base/texts.h\"\n\n"
                       "extern const char* const " +
                       table +
                       "[textCount];\n"
                       "const char* const " +
                       table + "[textCount] = {\n";
    // Going by id, not by the order of the .po file, makes each row's index its textId. A skipped
    // row would shift the later ones, but a failed run writes no table.
    for (size_t i = 0; i < textCount; ++i) {
        const auto id = static_cast<textId>(i);
        const std::string name(textName(id));
        auto found = byName.find(name);
        if (found == byName.end()) {
            fail(nullptr, "\"" + name + "\" has no translation");
            continue;
        }
        const entry& e = *found->second;
        if (e.original != ownTextOf(id))
            fail(&e, "\"" + name + "\" translates an older text: make it again from the template");
        if (e.translation.empty() || e.fuzzy)
            fail(&e, "\"" + name + "\" is not translated" + (e.fuzzy ? " (marked fuzzy)" : ""));
        if (marksOf(e.translation) != marksOf(ownTextOf(id)))
            fail(&e, "\"" + name + "\" does not carry the same {N} marks as the text");
        code += "    " + cQuoted(e.translation) + ",\n";
        // What is left in the map after the loop has a name the catalog does not know.
        byName.erase(found);
    }
    for (const auto& [name, e] : byName)
        fail(e, "\"" + name + "\" is no text of the program");
    if (failed)
        return 1;
    code += "};\n";
    std::FILE* out = std::fopen(output.c_str(), "wb");
    // Closing is checked too, since buffered bytes may fail to reach the disk only then.
    if (!out || std::fwrite(code.data(), 1, code.size(), out) != code.size() || std::fclose(out) != 0) {
        std::perror(output.c_str());
        return 1;
    }
    return 0;
}

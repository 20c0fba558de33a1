// Writes the translators' template of the program's texts (gettext's .pot): each text under its
// catalog name as the context, the program's own text as the original. A language is added as
// one .po file made from it (msginit -i velmo.pot -l en).

#include "base/texts.h"

#include <cstdio>
#include <string>

namespace {

// A .po string: quotes, backslashes and controls escaped, a line feed ending each piece.
std::string quoted(const std::string& text) {
    std::string out =
        text.find('\n') != std::string::npos && text.find('\n') + 1 < text.size() ? "\"\"\n\"" : "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n\"";
            if (i + 1 < text.size())
                out += "\n\"";
            else
                return out;
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeTextTemplate OUTPUT.pot\n");
        return 2;
    }
    std::string pot = "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: velmo\\n\"\n"
                      "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (size_t i = 0; i < textCount; ++i) {
        const auto id = static_cast<textId>(i);
        pot += "\nmsgctxt \"" + std::string(textName(id)) + "\"\nmsgid " + quoted(ownTextOf(id)) +
               "\nmsgstr \"\"\n";
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(pot.data(), 1, pot.size(), out) != pot.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

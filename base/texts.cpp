/*
 * Includes one list twice, for the names and for the texts, so that a textId is the index into
 * both tables. Lookups check no range.
 */
#include "base/texts.h"

#include <array>
#include <vector>

namespace {

constexpr std::array<std::string_view, textCount> names = {
#define VELMO_TEXT(name, text) #name,
#include "base/texts.def"
#undef VELMO_TEXT
};

const std::vector<std::string>& ownTexts() {
    static const std::vector<std::string> texts = {
#define VELMO_TEXT(name, text) text,
#include "base/texts.def"
#undef VELMO_TEXT
    };
    return texts;
}

} // namespace

const std::string& ownTextOf(textId id) {
    return ownTexts()[static_cast<size_t>(id)];
}

std::string_view textName(textId id) {
    return names[static_cast<size_t>(id)];
}

std::string formatPattern(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t at = 0; at < pattern.size();) {
        if (pattern[at] == '{') {
            size_t end = at + 1;
            size_t number = 0;
            // The bound keeps the number from overflowing: "{12345}" stops at 1234, finds '5'
            // instead of '}' and stays as text.
            while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && number < 1000)
                number = number * 10 + static_cast<size_t>(pattern[end++] - '0');
            if (end > at + 1 && end < pattern.size() && pattern[end] == '}' && number >= 1 &&
                number <= arguments.size()) {
                // The argument goes straight to the output and is not scanned again, so marks
                // inside it stay as they are.
                out += *(arguments.begin() + (number - 1));
                at = end + 1;
                continue;
            }
        }
        out += pattern[at++];
    }
    return out;
}

#pragma once
// The program's texts: every text a user can see is looked up here by its name. The texts
// themselves are in texts.def, in the program's own language (Russian); a text with arguments
// marks them {1}, {2}, ... so that a translation can put them in its own order.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class textId : uint16_t {
#define VELMO_TEXT(name, text) name,
#include "base/texts.def"
#undef VELMO_TEXT
};

inline constexpr size_t textCount = 0
#define VELMO_TEXT(name, text) +1
#include "base/texts.def"
#undef VELMO_TEXT
    ;

// The text as the user reads it.
const std::string& textOf(textId id);
// The text with {1}, {2}, ... replaced by the arguments in that order; a mark without an argument
// stays as it is.
std::string formatText(textId id, std::initializer_list<std::string_view> arguments);
// Replaces the marks in any pattern, for a text pieced together from several.
std::string formatPattern(std::string_view pattern, std::initializer_list<std::string_view> arguments);
// The text's name in the catalog ("saveChangesQuestion"), which a translation's file refers to.
std::string_view textName(textId id);

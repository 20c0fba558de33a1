#pragma once
// The program's texts: every text a user can see is looked up here by its name. The texts
// themselves are in texts.def, in the program's own language (Russian); a text with arguments
// marks them {1}, {2}, ... so that a translation can put them in its own order.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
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

// The text as the user reads it, in the language in use.
const std::string& textOf(textId id);
// The program's own text, whatever the language in use.
const std::string& ownTextOf(textId id);
// The text with {1}, {2}, ... replaced by the arguments in that order; a mark without an argument
// stays as it is.
std::string formatText(textId id, std::initializer_list<std::string_view> arguments);
// Replaces the marks in any pattern, for a text pieced together from several.
std::string formatPattern(std::string_view pattern, std::initializer_list<std::string_view> arguments);
// The text's name in the catalog ("saveChangesQuestion"), which a translation's file refers to.
std::string_view textName(textId id);

// The languages the program speaks: its own, and those a translation was compiled for.
enum class language : uint8_t { russian, english };

// Chosen once at start, before the first text is read: a running program does not change language.
void useLanguage(language chosen);
language languageInUse();
// The text in the language, whatever the language in use: for the desktop's files, which carry
// every language at once.
const std::string& textIn(language speaking, textId id);
// "ru" or "en" (a setting's or an option's value); nothing for any other name.
std::optional<language> languageNamed(std::string_view name);
// The desktop's language as gettext finds it: LC_ALL, else LC_MESSAGES, else LANG names the
// locale; unless that is C or POSIX, LANGUAGE's colon-separated list comes first. The first entry
// the program has a catalog for wins ("en_GB.UTF-8" is English); none gives the program's own.
// Unset variables are null or empty.
language languageOfEnvironment(const char* languageList, const char* lcAll, const char* lcMessages,
                               const char* lang);

// The language in use and how it is chosen. The translations are tables the build compiles from
// the po/ folder's files, in the catalog's order.

#include "base/texts.h"

#include <atomic>
#include <vector>

extern const char* const englishTexts[textCount];

namespace {

// Set once at start; every part of the program reads it.
std::atomic<language> inUse{language::russian};

const std::vector<std::string>& englishCatalog() {
    static const std::vector<std::string> texts(englishTexts, englishTexts + textCount);
    return texts;
}

// The language of one locale or LANGUAGE entry: its part before '_', '.' or '@'.
std::optional<language> languageOfLocale(std::string_view locale) {
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    return languageNamed(code);
}

bool isSet(const char* variable) {
    return variable && *variable;
}

} // namespace

void useLanguage(language chosen) {
    inUse.store(chosen, std::memory_order_relaxed);
}

language languageInUse() {
    return inUse.load(std::memory_order_relaxed);
}

const std::string& textIn(language speaking, textId id) {
    if (speaking == language::english)
        return englishCatalog()[static_cast<size_t>(id)];
    return ownTextOf(id);
}

const std::string& textOf(textId id) {
    return textIn(languageInUse(), id);
}

std::string formatText(textId id, std::initializer_list<std::string_view> arguments) {
    return formatPattern(textOf(id), arguments);
}

std::optional<language> languageNamed(std::string_view name) {
    if (name == "ru")
        return language::russian;
    if (name == "en")
        return language::english;
    return std::nullopt;
}

language languageOfEnvironment(const char* languageList, const char* lcAll, const char* lcMessages,
                               const char* lang) {
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : "";
    const std::string_view localeName = locale;
    // In the C locale gettext translates nothing, whatever LANGUAGE says.
    if (localeName.empty() || localeName == "C" || localeName == "POSIX" || localeName.rfind("C.", 0) == 0)
        return language::russian;
    if (isSet(languageList)) {
        std::string_view list = languageList;
        while (!list.empty()) {
            const size_t colon = list.find(':');
            if (auto found = languageOfLocale(list.substr(0, colon)))
                return *found;
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return languageOfLocale(localeName).value_or(language::russian);
}

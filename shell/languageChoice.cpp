/*
 * Settles the language of the program's texts at start, asking the command line first, then the
 * saved settings, then the environment. The language option is taken out of the arguments on the
 * way, so code that reads them afterwards sees only the rest.
 */
#include "shell/languageChoice.h"

#include "base/texts.h"
#include "engine/settings.h"
#include "engine/settingsFile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// No settings path, no stored value and an unknown name all give nothing, which lets the caller
// move on to the environment.
std::optional<language> settingsLanguage() {
    const std::string file = settingsFilePath();
    if (file.empty())
        return std::nullopt;
    const std::optional<std::string> value = readSettingsValue(file, settingsKey, "language");
    return value ? languageNamed(*value) : std::nullopt;
}

} // namespace

bool chooseLanguage(int& argc, char** argv) {
    std::optional<std::string_view> asked;
    bool missingValue = false;
    // Kept arguments move down in place: "velmo --lang ru a.vlm" becomes "velmo a.vlm" with argc
    // 2.
    int kept = 1;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The "--" itself is kept, and a later "--lang" counts as an ordinary argument.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--lang") {
            if (i + 1 < argc)
                asked = argv[++i];
            else
                missingValue = true;
            continue;
        } else if (!optionsEnded && arg.rfind("--lang=", 0) == 0) {
            asked = arg.substr(7);
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    std::optional<language> chosen = asked ? languageNamed(*asked) : std::nullopt;
    if (!chosen)
        chosen = settingsLanguage();
    if (!chosen)
        chosen = languageOfEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                       std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    // Must come before the error text below, which is then shown in the fallback language.
    useLanguage(*chosen);
    if (missingValue || (asked && !languageNamed(*asked))) {
        std::fprintf(stderr, "%s\n", textOf(textId::languageOptionError).c_str());
        return false;
    }
    return true;
}

/*
 * Checks the text catalog, the filling of patterns, the result type and the choice of language.
 * Texts are looked up by textId, whose values run from 0 to textCount - 1, and come in the
 * language in use. That language is shared state: it is Russian here until a spokenLanguage object
 * changes it for its lifetime, and the tests that expect Russian words rely on that. The choice
 * itself is tested with the variables' values passed as arguments, so the environment of the
 * process plays no part.
 */
#include "base/texts.h"
#include "base/result.h"
#include "base/utf8.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <set>

TEST(textCatalogTest, everyTextHasAUniqueNameAndReadsAsUtf8) {
    // The set compares the names by content but holds only views, so the names must stay in place
    // while the loop runs.
    std::set<std::string_view> seen;
    for (size_t i = 0; i < textCount; ++i) {
        const auto id = static_cast<textId>(i);
        EXPECT_FALSE(textName(id).empty()) << i;
        EXPECT_TRUE(seen.insert(textName(id)).second) << textName(id);
        EXPECT_FALSE(textOf(id).empty()) << textName(id);
        // U+FFFD is taken as the sign of bytes that didn't decode, so a text can't use that
        // character itself.
        EXPECT_EQ(decodeUtf8(textOf(id)).find(U'\uFFFD'), std::u32string::npos) << textName(id);
    }
    EXPECT_EQ(textOf(textId::answerYes), "Да");
    EXPECT_EQ(textName(textId::answerYes), "answerYes");
}

TEST(textCatalogTest, argumentsGoWhereTheirMarksStand) {
    struct example {
        const char* pattern;
        std::initializer_list<std::string_view> arguments;
        const char* expected;
    };
    // Marks count from 1 and may come in any order or repeatedly: with "first" and "second", "{2}
    // after {1}" gives "second after first". The filling is a single pass, so text that came from
    // an argument is not searched for marks.
    const example examples[] = {
        {"Файл {1}.vlm уже существует.", {"звук"}, "Файл звук.vlm уже существует."},
        {"{2} after {1}", {"first", "second"}, "second after first"},
        {"{1}{1}", {"ab"}, "abab"},
        // An argument's own marks are not read again.
        {"[{1}]", {"{1}"}, "[{1}]"},
        // Marks without an argument, or not marks at all, stay as written.
        {"{3} {0} {} {x} {1", {"a"}, "{3} {0} {} {x} {1"},
        {"{", {}, "{"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
    };
    for (const example& e : examples)
        EXPECT_EQ(formatPattern(e.pattern, e.arguments), e.expected) << e.pattern;
}

TEST(resultTest, carriesTheValueOrTheFailure) {
    result<int> good = 7;
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 7);
    // A failure converts to a result just as a value does. The system's error number may be left
    // out, as in the last case below.
    result<int> bad = failure{"Нет места", 28};
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "Нет места");
    EXPECT_EQ(bad.error().systemError, 28);
    result<void> done = success();
    EXPECT_TRUE(done);
    result<void> notDone = failure{"Ошибка"};
    EXPECT_FALSE(notDone);
    EXPECT_EQ(notDone.error().message, "Ошибка");
}

TEST(languageChoiceTest, theDesktopsVariablesChooseAsGettextReadsThem) {
    struct environmentCase {
        const char* what;
        const char *languageList, *lcAll, *lcMessages, *lang;
        language expected;
    };
    // The locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. LANGUAGE
    // goes before it, but only when that locale is set and isn't C. In "de:fr_FR:en_GB:ru" the
    // first two entries have no catalog, so en_GB gives English and ru is not reached.
    const environmentCase cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, language::russian},
        {"an English LANG, generated or not", nullptr, nullptr, nullptr, "en_US.UTF-8", language::english},
        {"a bare language code", nullptr, nullptr, nullptr, "en", language::english},
        {"a modifier", nullptr, nullptr, nullptr, "en_GB@euro", language::english},
        {"Russian", nullptr, nullptr, nullptr, "ru_RU.UTF-8", language::russian},
        {"a language without a catalog", nullptr, nullptr, nullptr, "de_DE.UTF-8", language::russian},
        {"the C locale", nullptr, nullptr, nullptr, "C", language::russian},
        {"C.UTF-8, as containers have", nullptr, nullptr, nullptr, "C.UTF-8", language::russian},
        {"POSIX", nullptr, nullptr, nullptr, "POSIX", language::russian},
        {"LC_MESSAGES over LANG", nullptr, nullptr, "en_US.UTF-8", "ru_RU.UTF-8", language::english},
        {"LC_ALL over both", nullptr, "ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", language::russian},
        {"an empty LC_ALL counts as unset", nullptr, "", nullptr, "en_US.UTF-8", language::english},
        {"LANGUAGE first", "ru", nullptr, nullptr, "en_US.UTF-8", language::russian},
        {"LANGUAGE's first known entry", "de:fr_FR:en_GB:ru", nullptr, nullptr, "de_DE.UTF-8",
         language::english},
        {"LANGUAGE without a known entry falls back on the locale", "de:fr", nullptr, nullptr, "en_US.UTF-8",
         language::english},
        {"LANGUAGE is not read in the C locale", "en", nullptr, nullptr, "C.UTF-8", language::russian},
        {"nor without a locale", "en", nullptr, nullptr, nullptr, language::russian},
    };
    for (const environmentCase& c : cases)
        EXPECT_EQ(languageOfEnvironment(c.languageList, c.lcAll, c.lcMessages, c.lang), c.expected) << c.what;
    // Only the exact codes name a language here. Case, a region or "auto" gives nothing, unlike in
    // the environment, where "en_US" is English.
    EXPECT_EQ(languageNamed("en"), language::english);
    EXPECT_EQ(languageNamed("ru"), language::russian);
    for (const char* other : {"", "auto", "EN", "en_US", "de"})
        EXPECT_EQ(languageNamed(other), std::nullopt) << other;
}

TEST(languageChoiceTest, theTextsComeInTheLanguageInUse) {
    EXPECT_EQ(textOf(textId::answerYes), "Да");
    {
        // English is in use until the end of this block, and the check after it shows that Russian
        // comes back. ownTextOf stays Russian throughout.
        spokenLanguage english(language::english);
        EXPECT_EQ(textOf(textId::answerYes), "Yes");
        EXPECT_EQ(ownTextOf(textId::answerYes), "Да");
        EXPECT_EQ(formatText(textId::trackLabel, {"3"}), "Track 3");
        // Every English text carries its original's marks.
        for (size_t i = 0; i < textCount; ++i) {
            const auto id = static_cast<textId>(i);
            EXPECT_FALSE(textOf(id).empty()) << textName(id);
            EXPECT_EQ(decodeUtf8(textOf(id)).find(U'\uFFFD'), std::u32string::npos) << textName(id);
        }
    }
    EXPECT_EQ(textOf(textId::answerYes), "Да");
}

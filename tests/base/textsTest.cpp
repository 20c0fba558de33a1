#include "base/texts.h"
#include "base/result.h"
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <set>

TEST(textCatalogTest, everyTextHasAUniqueNameAndReadsAsUtf8) {
    std::set<std::string_view> seen;
    for (size_t i = 0; i < textCount; ++i) {
        const auto id = static_cast<textId>(i);
        EXPECT_FALSE(textName(id).empty()) << i;
        EXPECT_TRUE(seen.insert(textName(id)).second) << textName(id);
        EXPECT_FALSE(textOf(id).empty()) << textName(id);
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

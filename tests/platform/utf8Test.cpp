// The one rule for reading UTF-8, and that every reader of the program follows it: the decoder,
// the UTF-16 of the file formats, the edit boxes and the text dialog.

#include "base/utf8.h"
#include "engine/unicode.h"
#include "platform/window.h"
#include "ui/askText.h"
#include "windowTestEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::u16string utf16Of(const std::u32string& text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

struct decodeCase {
    const char* what;
    std::string bytes;
    std::u32string expected;
};

constexpr char32_t bad = U'\uFFFD';

const std::vector<decodeCase>& decodeCases() {
    static const std::vector<decodeCase> cases = {
        // Well-formed text, with the smallest and largest value of each length.
        {"empty", "", U""},
        {"ASCII", "Velmo 1", U"Velmo 1"},
        {"a zero byte", "a\0b"s, U"a\0b"s},
        {"Cyrillic", "МЕНЮ", U"МЕНЮ"},
        {"one byte, largest", "\x7F", U"\x7F"},
        {"two bytes, smallest and largest", "\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
        {"three bytes, smallest and largest", "\xE0\xA0\x80\xEF\xBF\xBF", U"\u0800\uFFFF"},
        {"just outside the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000"},
        {"four bytes, smallest and largest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
        // Stray continuation bytes.
        {"a lone continuation byte", "\x80", {bad}},
        {"continuation bytes between letters", "a\xBF\x80z", {U'a', bad, bad, U'z'}},
        {"one continuation too many", "\xD0\x96\x96", {U'Ж', bad}},
        // Bytes that never begin a sequence.
        {"C0 and C1", "\xC0\xC1", {bad, bad}},
        {"F5 to FF", "\xF5\xF8\xFE\xFF", {bad, bad, bad, bad}},
        // Overlong forms: each of their bytes becomes one replacement.
        {"overlong slash in two bytes", "\xC0\xAF", {bad, bad}},
        {"overlong in two bytes, largest", "\xC1\xBF", {bad, bad}},
        {"overlong slash in three bytes", "\xE0\x80\xAF", {bad, bad, bad}},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", {bad, bad, bad}},
        {"overlong slash in four bytes", "\xF0\x80\x80\xAF", {bad, bad, bad, bad}},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", {bad, bad, bad, bad}},
        // Surrogates written as UTF-8 (as CESU-8 would).
        {"the first high surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"the last low surrogate", "\xED\xBF\xBF", {bad, bad, bad}},
        {"a surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", {bad, bad, bad, bad, bad, bad}},
        // Sequences cut short: the letter after them is kept.
        {"two bytes cut at the end", "\xD0", {bad}},
        {"two bytes cut by a letter", "\xD0z", {bad, U'z'}},
        {"three bytes cut at the end", "\xE2\x82", {bad, bad}},
        {"three bytes cut by a letter", "\xE2\x82z", {bad, bad, U'z'}},
        {"four bytes cut at the end", "\xF0\x9F\x98", {bad, bad, bad}},
        {"four bytes cut by a full character", "\xF0\x9F\xD0\x96", {bad, bad, U'Ж'}},
        // Values past U+10FFFF.
        {"U+110000", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"the largest four-byte form", "\xF7\xBF\xBF\xBF", {bad, bad, bad, bad}},
        {"a five-byte form", "\xF8\x88\x80\x80\x80", {bad, bad, bad, bad, bad}},
        // Bad bytes leave the good ones around them alone.
        {"mixed", "я\xFF€\xC0\xAF\U0001D11E", {U'я', bad, U'€', bad, bad, U'\U0001D11E'}},
    };
    return cases;
}

TEST(utf8Test, malformedBytesBecomeOneReplacementEach) {
    for (const decodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeUtf8(c.bytes), c.expected);
        // Step by step, every call moves on and the last one ends exactly at the end.
        std::u32string stepped;
        for (size_t at = 0; at < c.bytes.size();) {
            size_t before = at;
            stepped += nextCharacter(c.bytes, at);
            ASSERT_GT(at, before);
            ASSERT_LE(at, c.bytes.size());
        }
        EXPECT_EQ(stepped, c.expected);
    }
}

TEST(utf8Test, everyReaderFollowsTheOneRule) {
    windowTesting::recordingEvents events;
    auto win = window::createHeadless({240, 320, 1, "Velmo Sound Tool"}, events);
    for (const decodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toUtf16(c.bytes), utf16Of(c.expected));
        auto field = win->createEditBox(rect::at(10, 10, 100, 20), nullptr, c.bytes);
        EXPECT_EQ(field->text(), encodeUtf8(c.expected));
        askTextDialog dialog(displayMetrics::forScreenWidth(240), "Имя", std::nullopt, c.bytes, 32);
        EXPECT_EQ(dialog.field.characters(), c.expected);
    }
}

TEST(utf8Test, encodingWritesTheShortestForm) {
    struct encodeCase {
        char32_t c;
        std::string bytes;
    };
    const encodeCase cases[] = {
        {0, "\0"s},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // What is no character goes as U+FFFD, so that nothing written reads back differently.
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const encodeCase& c : cases) {
        std::string out = "x";
        appendUtf8(out, c.c);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << uint32_t(c.c);
    }
}

TEST(utf8Test, everyCharacterReadsBackAsWritten) {
    std::u32string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += c;
    std::string bytes = encodeUtf8(all);
    EXPECT_EQ(decodeUtf8(bytes), all);
    // The UTF-16 of the file formats ends at a zero unit, so the round trip starts after U+0000.
    std::string fromOne = bytes.substr(1);
    EXPECT_EQ(fromUtf16(toUtf16(fromOne)), fromOne);
}

} // namespace

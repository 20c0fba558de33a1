/*
 * Converts between UTF-8 and UTF-16 one code point at a time, using surrogate pairs above U+FFFF.
 */
#include "engine/unicode.h"

#include "base/utf8.h"

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = nextCharacter(utf8, at);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper bits give 0xD83D, its low ten 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // Skips the low surrogate just used, or the next pass would take it as unpaired.
            ++i;
        }
        appendUtf8(out, c); // an unpaired surrogate goes as U+FFFD
    }
    return out;
}

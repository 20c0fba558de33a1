/*
 * Converts between UTF-8 and code points one character at a time; the whole-string functions only
 * loop over the single-character ones. Both directions turn what is no character into U+FFFD and
 * neither reports an error.
 */
#include "base/utf8.h"

// `at` must lie inside the text. It moves by at least one byte, which is what ends the loop in
// decodeUtf8.
char32_t nextCharacter(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Continuation bytes and the leads 0xC0, 0xC1 and 0xF5 upwards can begin no valid sequence and
    // give -1.
    int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || at + size_t(extra) >= text.size()) {
        ++at;
        return U'\uFFFD';
    }
    // Keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. C3 A9 gives 3, then 3
    // << 6 | 0x29 = 0xE9.
    char32_t c = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char next = byte(at + size_t(i));
        if ((next & 0xC0) != 0x80) {
            // Only the lead is skipped, since the byte that broke the sequence may start a
            // character: E2 41 42 reads as U+FFFD, 'A', 'B'.
            ++at;
            return U'\uFFFD';
        }
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
        ++at;
        return U'\uFFFD';
    }
    at += size_t(extra) + 1;
    return c;
}

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();)
        out.push_back(nextCharacter(utf8, at));
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    // Written as they are, these would be bytes that no reader here takes back.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        c = U'\uFFFD';
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

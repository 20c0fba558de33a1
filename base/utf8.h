#pragma once
// UTF-8 for the whole program: fonts, text drawing, edit boxes, dialogs and the UTF-16 of the
// file formats all read and write it here, so that bad bytes read alike everywhere. Each byte
// that does not start a well-formed sequence (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a value past U+10FFFF) becomes one U+FFFD, and reading goes on
// with the next byte.

#include <cstddef>
#include <string>
#include <string_view>

// Decodes one character at `at` and moves past it; malformed bytes become U+FFFD one at a time.
char32_t nextCharacter(std::string_view text, size_t& at);
// Every character of the text, by nextCharacter.
std::u32string decodeUtf8(std::string_view utf8);

// Appends the character's bytes; a surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUtf8(std::string& out, char32_t c);
std::string encodeUtf8(std::u32string_view text);

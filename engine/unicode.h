#pragma once
// UTF-8 inside the program, UTF-16 where a file format stores it.

#include <string>
#include <string_view>

// Malformed bytes become U+FFFD one at a time, as everywhere (platform/utf8.h).
std::u16string toUtf16(std::string_view utf8);
// Stops at the first zero unit; unpaired surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view utf16);

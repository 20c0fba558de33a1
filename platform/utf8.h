#pragma once
// Reading UTF-8 text one character at a time, as fonts and text drawing need it.

#include <cstddef>
#include <string_view>

// Decodes one character at `at` and moves past it; malformed bytes become U+FFFD one at a time.
char32_t nextCharacter(std::string_view text, size_t& at);

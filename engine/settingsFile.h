#pragma once
// The settings store: named keys of text values, kept as an INI file ("[key]" then "name=value";
// lines beginning with ';' or '#' are comments).

#include <optional>
#include <string>

// Nothing when the file is missing, lacks the value, or cannot be read: only a regular file of at
// most 64 KB is.
std::optional<std::string> readSettingsValue(const std::string& file, const std::string& key,
                                             const std::string& valueName);
// Sets the value and keeps the rest as the user wrote it: comments, blank lines and lines of no
// meaning to the program, other values and their order, sections; a new value goes at the end of
// its section. A file that already holds the text is not written at all. Otherwise the file is
// replaced atomically, through a link to its target and keeping its mode; false when it cannot be
// read or written (a read-only file is left alone).
bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

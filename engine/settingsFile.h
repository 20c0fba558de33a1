#pragma once
// The settings store: named keys of text values, kept as an INI file ("[key]" then "name=value").

#include <optional>
#include <string>

// Nothing when the file is missing, lacks the value, or cannot be read: only a regular file of at
// most 64 KB is.
std::optional<std::string> readSettingsValue(const std::string& file, const std::string& key,
                                             const std::string& valueName);
// Replaces the file atomically, through a link to its target and keeping its mode; false when it
// cannot be read or written (a read-only file is left alone).
bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

#pragma once
// The settings store: named keys of text values, kept as an INI file ("[key]" then "name=value").

#include <optional>
#include <string>

std::optional<std::string> readSettingsValue(const std::string& file, const std::string& key,
                                             const std::string& valueName);
// Replaces the file atomically; false when it cannot be written.
bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text);

// Creates the folder and its missing parents; true when it exists afterwards.
bool makeFolders(const std::string& path);

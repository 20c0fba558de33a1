#pragma once
// Tells the desktop that ".vlm" files are Velmo projects opened by this program: a shared MIME
// package and a desktop entry under $XDG_DATA_HOME, rewritten only when their content changes.

#include <string>

// The desktop entry's command: the quoted program path and the quoted file argument.
std::string openCommand(const std::string& programPath);

// Writes what differs; false (errno set) when a file cannot be written.
bool registerFileType(const std::string& programPath, const std::string& dataHome);
bool registerFileType(); // for this program, under $XDG_DATA_HOME (~/.local/share)

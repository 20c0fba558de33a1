#pragma once
// Tells the desktop that ".vlm" files are Velmo projects opened by this program: a shared MIME
// package and a desktop entry under $XDG_DATA_HOME, rewritten only when their content changes.

#include "base/result.h"

#include <array>
#include <cstdint>
#include <string>

// The desktop entry's command: the quoted program path and the file's field code.
std::string openCommand(const std::string& programPath);

// The files themselves, as this program registers them and as an install puts them in the
// system's places: the shared MIME package, the desktop entry running the command, and the icon
// at size x size pixels as a PNG file (empty when it cannot be made).
std::string mimePackageText();
std::string desktopEntryText(const std::string& command);
std::string iconPng(int32_t size);

// The sizes of the program's icon in the hicolor theme.
inline constexpr std::array<int32_t, 7> iconSizes = {16, 24, 32, 48, 64, 128, 256};

// Writes what differs; a failure with the system's error number when a file cannot be written.
result<void> registerFileType(const std::string& programPath, const std::string& dataHome);
result<void> registerFileType(); // for this program, under $XDG_DATA_HOME (~/.local/share)

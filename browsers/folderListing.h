#pragma once
// The files of a folder as the browsers and the clean-up see them: listed through the system's
// own directory calls, regular files only (a FIFO or a device is never opened, a link counts as
// what it points at), names compared without letter case, sorted as a person reads a folder, and
// made safe to draw when they are not proper text.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct listedFile {
    std::string fileName; // the real name in the folder, extension included
    std::string baseName; // without the last '.' and what follows it
    std::time_t modified = 0;
    uint64_t size = 0;
};

// The regular files of the folder whose extension (after the last '.') is the given one in any
// letter case, sorted by readingOrderLess of their base names. Hidden files (a name starting
// with '.') and names without a base are left out. A folder that cannot be read lists nothing.
std::vector<listedFile> listFolder(const std::string& folder, std::string_view extension);
// The same for the names that wanted takes.
std::vector<listedFile> listFolderWhere(const std::string& folder, bool (*wanted)(std::string_view name));

// The name with its letters in one case (Latin, Greek and Cyrillic), for comparing names
// without regard to case; malformed bytes each keep a value of their own beyond Unicode, so that
// names differing in them never compare equal.
std::u32string foldedName(std::string_view utf8);
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// Whether a ends with the extension ext ("wav") in any letter case, after a '.'.
bool hasExtension(std::string_view name, std::string_view ext);

// The order of a folder as a person reads it: letter case aside, "ё" with "е", runs of digits by
// their value ("2" before "10"); names equal in that order fall back to their bytes.
bool readingOrderLess(std::string_view a, std::string_view b);

// Whether the bytes are well-formed UTF-8.
bool isWellFormedUtf8(std::string_view text);
// The name as it may be drawn: each malformed byte and each control or direction-override
// character shows as U+FFFD.
std::string printableName(std::string_view raw);

// The path of a name in a folder, with one '/' between them.
std::string pathInFolder(const std::string& folder, const std::string& name);

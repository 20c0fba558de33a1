/*
 * Lists a folder's files and does the name work this needs: matching, ordering and making names
 * fit to draw. Names are decoded with nextCharacter, and decodedWell then says whether the bytes
 * were good; folding, checking and printing all rest on that pair. Both public listings hand a
 * name test to listFolderOf, which filters, collects and sorts. The functions share no state.
 */
#include "browsers/folderListing.h"

#include "base/folderWalker.h"
#include "base/utf8.h"

#include <algorithm>

namespace {

constexpr char32_t replacement = 0xFFFD;
// Past the last Unicode character: where the folded form keeps malformed bytes.
constexpr char32_t badByteBase = 0x110000;

// The lower-case letter of an upper-case one of the scripts a user's file names are written in.
char32_t foldCharacter(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0x80)
        return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: pairs, mostly upper case on the even code point.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        // In these two stretches the capital is the odd code: 0x139 becomes 0x13A, while 0x13A
        // stays.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return c % 2 == 1 ? c + 1 : c;
        return c % 2 == 0 ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // These capitals lie 80 below their small letters: 0x401 becomes 0x451, which
    // compareForReading then treats as 0x435.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c % 2 == 0 ? c + 1 : c;
    return c;
}

bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Compares the digit runs starting at i and j by value; moves both past their runs.
int compareNumbers(const std::u32string& a, size_t& i, const std::u32string& b, size_t& j) {
    // Leading zeros are skipped but the run's last digit stays, so "000" still counts as "0".
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(a[i + 1]))
        ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(b[j + 1]))
        ++j;
    size_t endA = i, endB = j;
    while (endA < a.size() && isDigit(a[endA]))
        ++endA;
    while (endB < b.size() && isDigit(b[endB]))
        ++endB;
    int result = 0;
    // Without leading zeros the longer run is the larger number, and runs of equal length compare
    // digit by digit. Nothing is converted to an integer, so a long run cannot overflow: "007"
    // against "10" is one digit against two, giving -1.
    if (endA - i != endB - j)
        result = endA - i < endB - j ? -1 : 1;
    else
        for (size_t k = 0; k < endA - i && result == 0; ++k)
            if (a[i + k] != b[j + k])
                result = a[i + k] < b[j + k] ? -1 : 1;
    i = endA;
    j = endB;
    return result;
}

// The reading order: folded letters with "ё" as "е", numbers by value.
int compareForReading(const std::u32string& a, const std::u32string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (int byValue = compareNumbers(a, i, b, j))
                return byValue;
            // The numbers are equal and compareNumbers has already moved i and j past both runs,
            // so the steps at the loop's end must be skipped.
            continue;
        }
        char32_t x = a[i] == 0x451 ? 0x435 : a[i];
        char32_t y = b[j] == 0x451 ? 0x435 : b[j];
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool mustNotBeDrawn(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the character just decoded from text[from, to) stands for itself, not for bad bytes.
bool decodedWell(std::string_view text, size_t from, size_t to, char32_t c) {
    // A genuine U+FFFD is spelled by exactly these three bytes; the same value from other bytes
    // means they could not be decoded.
    return c != replacement || text.substr(from, to - from) == "\xEF\xBF\xBD";
}

} // namespace

std::u32string foldedName(std::string_view utf8) {
    std::u32string folded;
    folded.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        size_t from = at;
        char32_t c = nextCharacter(utf8, at);
        if (decodedWell(utf8, from, at, c)) {
            folded.push_back(foldCharacter(c));
        } else {
            // Each bad byte keeps a value of its own, so that two different names never fold
            // into one.
            for (size_t k = from; k < at; ++k)
                folded.push_back(badByteBase + static_cast<unsigned char>(utf8[k]));
        }
    }
    return folded;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return foldedName(a) == foldedName(b);
}

bool hasExtension(std::string_view name, std::string_view ext) {
    // The 2 stands for the dot and at least one character before it: "a.wav" passes for "wav",
    // ".wav" does not. The length test must come first, as it keeps the index from wrapping below
    // zero.
    if (name.size() < ext.size() + 2 || name[name.size() - ext.size() - 1] != '.')
        return false;
    std::string_view tail = name.substr(name.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

bool readingOrderLess(std::string_view a, std::string_view b) {
    // Only identical bytes end as a tie. "7" and "007" are equal in reading order, so their folded
    // text decides and "007" comes first; "Drum" and "drum" fold alike, so the bytes put "Drum"
    // first.
    std::u32string x = foldedName(a), y = foldedName(b);
    if (int order = compareForReading(x, y))
        return order < 0;
    if (x != y)
        return x < y;
    return a < b;
}

bool isWellFormedUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t from = at;
        char32_t c = nextCharacter(text, at);
        if (!decodedWell(text, from, at, c))
            return false;
    }
    return true;
}

std::string printableName(std::string_view raw) {
    std::string shown;
    for (size_t at = 0; at < raw.size();) {
        size_t from = at;
        char32_t c = nextCharacter(raw, at);
        appendUtf8(shown, !decodedWell(raw, from, at, c) || mustNotBeDrawn(c) ? replacement : c);
    }
    return shown;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    // Without this an empty folder would turn the name into a path from the root.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

namespace {

template <class test> std::vector<listedFile> listFolderOf(const std::string& folder, const test& wanted) {
    std::vector<listedFile> files;
    folderWalker walker(folder);
    while (const char* entry = walker.next()) {
        std::string_view name = entry;
        if (name.empty() || name[0] == '.' || !wanted(name))
            continue;
        // Followed through links, so that a link to a device or a FIFO is refused too.
        auto status = walker.regularFile(entry, linkRule::follow);
        if (!status)
            continue;
        files.push_back({std::string(name), std::string(name.substr(0, name.rfind('.'))), status->modified,
                         status->size});
    }
    std::sort(files.begin(), files.end(), [](const listedFile& a, const listedFile& b) {
        // Different base names go to readingOrderLess, whose byte fallback leaves no ties; equal
        // ones, as in "a.wav" and "a.flac", are settled by the whole file name, so the order does
        // not depend on how the directory returned them.
        if (a.baseName != b.baseName)
            return readingOrderLess(a.baseName, b.baseName);
        return a.fileName < b.fileName;
    });
    return files;
}

} // namespace

std::vector<listedFile> listFolder(const std::string& folder, std::string_view extension) {
    return listFolderOf(folder, [extension](std::string_view name) { return hasExtension(name, extension); });
}

std::vector<listedFile> listFolderWhere(const std::string& folder, bool (*wanted)(std::string_view name)) {
    return listFolderOf(folder, wanted);
}

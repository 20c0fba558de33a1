#include "engine/settingsFile.h"

#include "base/filePath.h"
#include "engine/safeFile.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// One line of the file, kept as the user wrote it; a "name=value" line also by its parts.
struct settingsLine {
    std::string text;  // without its line end
    std::string key;   // the section it stands in, "" before the first header
    bool crLf = false; // ended in CR LF
    bool header = false;
    bool value = false;
    std::string name;
};

settingsLine newLine(std::string text, const std::string& key, bool crLf) {
    settingsLine line;
    line.text = std::move(text);
    line.key = key;
    line.crLf = crLf;
    return line;
}

// Far more than the program's few values; a bound on what is read of a file named by the user.
constexpr uint64_t largestSettingsFile = 64 * 1024;

// The file's lines, none for a missing file; nothing at all for one that cannot be read (a special
// file, or one too large to hold settings).
std::optional<std::vector<settingsLine>> readLines(const std::string& file) {
    std::FILE* f = openRegularFile(file, largestSettingsFile);
    if (!f) {
        struct stat info;
        if (stat(file.c_str(), &info) != 0 && errno == ENOENT)
            return std::vector<settingsLine>{};
        return std::nullopt;
    }
    std::string text(largestSettingsFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || text.size() > largestSettingsFile)
        return std::nullopt;

    std::vector<settingsLine> lines;
    std::istringstream in(text);
    std::string key;
    for (std::string raw; std::getline(in, raw);) {
        settingsLine line;
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
            line.crLf = true;
        }
        if (!raw.empty() && raw.front() == '[' && raw.back() == ']') {
            key = raw.substr(1, raw.size() - 2);
            line.header = true;
        } else if (!raw.empty() && raw[0] != ';' && raw[0] != '#') {
            auto eq = raw.find('=');
            line.value = eq != std::string::npos;
            if (line.value)
                line.name = raw.substr(0, eq);
        }
        line.key = key;
        line.text = std::move(raw);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string valueOf(const settingsLine& line) {
    return line.text.substr(line.name.size() + 1);
}

// Where a new value of the section goes: after its last value, or its header when it has none;
// the values before any header go in front of the first one. Nothing when the file lacks the
// section.
std::optional<size_t> newValuePlace(const std::vector<settingsLine>& lines, const std::string& key) {
    std::optional<size_t> place;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (key.empty() && lines[i].header)
            return place ? place : i;
        if (lines[i].key == key && (lines[i].value || lines[i].header))
            place = i + 1;
    }
    if (key.empty() && !place)
        return lines.size();
    return place;
}

} // namespace

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> readSettingsValue(const std::string& file, const std::string& key,
                                             const std::string& valueName) {
    auto lines = readLines(file);
    if (!lines)
        return std::nullopt;
    for (const settingsLine& line : *lines)
        if (line.value && line.key == key && line.name == valueName)
            return valueOf(line);
    return std::nullopt;
}

bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text) {
    // Either would end the line: the value would not read back as written.
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    // A file that cannot be read is not replaced, so that nothing of it is lost.
    auto read = readLines(file);
    if (!read)
        return false;
    std::vector<settingsLine>& lines = *read;
    bool found = false, changed = false;
    for (settingsLine& line : lines) {
        if (!line.value || line.key != key || line.name != valueName)
            continue;
        found = true;
        if (valueOf(line) != text) {
            line.text = valueName + "=" + text;
            changed = true;
        }
    }
    // The file already says so: it stays as it is, untouched.
    if (found && !changed)
        return true;
    if (!found) {
        const std::optional<size_t> place = newValuePlace(lines, key);
        const size_t at = place.value_or(lines.size());
        // New lines end as the one before them does.
        const bool crLf = at > 0 && lines[at - 1].crLf;
        std::vector<settingsLine> added;
        if (!place) {
            if (!lines.empty() && !lines.back().text.empty())
                added.push_back(newLine("", key, crLf));
            added.push_back(newLine("[" + key + "]", key, crLf));
            added.back().header = true;
        }
        added.push_back(newLine(valueName + "=" + text, key, crLf));
        added.back().value = true;
        added.back().name = valueName;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    }

    std::string contents;
    for (const settingsLine& line : lines)
        contents += line.text + (line.crLf ? "\r\n" : "\n");
    if (!makeFolders(folderOf(file)))
        return false;
    return replaceFile(file, [&contents](std::FILE* f) {
        return std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    });
}

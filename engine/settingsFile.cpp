#include "engine/settingsFile.h"

#include "engine/safeFile.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

struct entry {
    std::string key;
    std::string name;
    std::string value;
};

// Far more than the program's few values; a bound on what is read of a file named by the user.
constexpr uint64_t largestSettingsFile = 64 * 1024;

// The file's entries, none for a missing file; nothing at all for one that cannot be read (a
// special file, or one too large to hold settings).
std::optional<std::vector<entry>> readEntries(const std::string& file) {
    std::FILE* f = openRegularFile(file, largestSettingsFile);
    if (!f) {
        struct stat info;
        if (stat(file.c_str(), &info) != 0 && errno == ENOENT)
            return std::vector<entry>{};
        return std::nullopt;
    }
    std::string text(largestSettingsFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || text.size() > largestSettingsFile)
        return std::nullopt;

    std::vector<entry> entries;
    std::istringstream in(text);
    std::string line, key;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            key = line.substr(1, line.size() - 2);
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        entries.push_back({key, line.substr(0, eq), line.substr(eq + 1)});
    }
    return entries;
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
    auto entries = readEntries(file);
    if (!entries)
        return std::nullopt;
    for (const entry& e : *entries)
        if (e.key == key && e.name == valueName)
            return e.value;
    return std::nullopt;
}

bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text) {
    if (text.find('\n') != std::string::npos)
        return false;
    // A file that cannot be read is not replaced, so that nothing of it is lost.
    auto read = readEntries(file);
    if (!read)
        return false;
    std::vector<entry>& entries = *read;
    bool replaced = false;
    for (entry& e : entries) {
        if (e.key == key && e.name == valueName) {
            e.value = text;
            replaced = true;
        }
    }
    if (!replaced)
        entries.push_back({key, valueName, text});

    std::ostringstream out;
    std::string currentKey;
    bool first = true;
    // Keep each key's values together under one header.
    std::vector<std::string> keys;
    for (const entry& e : entries) {
        bool known = false;
        for (auto& k : keys)
            known = known || k == e.key;
        if (!known)
            keys.push_back(e.key);
    }
    for (const auto& k : keys) {
        if (!first)
            out << '\n';
        first = false;
        out << '[' << k << "]\n";
        for (const entry& e : entries)
            if (e.key == k)
                out << e.name << '=' << e.value << '\n';
    }

    auto slash = file.rfind('/');
    if (slash != std::string::npos && !makeFolders(file.substr(0, slash)))
        return false;
    const std::string contents = out.str();
    return replaceFile(file, [&contents](std::FILE* f) {
        return std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    });
}

#include "engine/settingsFile.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct entry {
    std::string key;
    std::string name;
    std::string value;
};

std::vector<entry> readEntries(const std::string& file) {
    std::vector<entry> entries;
    std::ifstream in(file);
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
    for (const entry& e : readEntries(file))
        if (e.key == key && e.name == valueName)
            return e.value;
    return std::nullopt;
}

bool writeSettingsValue(const std::string& file, const std::string& key, const std::string& valueName,
                        const std::string& text) {
    if (text.find('\n') != std::string::npos)
        return false;
    auto entries = readEntries(file);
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
    std::string temporary = file + ".tmp" + std::to_string(getpid());
    {
        std::ofstream f(temporary, std::ios::trunc);
        f << out.str();
        f.flush();
        if (!f) {
            f.close();
            unlink(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

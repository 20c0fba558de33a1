#include "base/userFolders.h"

#include "base/filePath.h"
#include "base/regularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Far beyond the accounts of any system; a bound on what is read.
constexpr uint64_t largestAccountsFile = uint64_t(64) << 20;

// The folder a base-directory variable names when it is an absolute path, or the one below the
// home; empty without either.
std::string environmentFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? home : home + belowHome;
}

} // namespace

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // The account's entry, read from the file itself: a statically linked program cannot load the
    // modules of other account sources (it crashes in them). A home the entry names that does not
    // exist, such as "/nonexistent", is none.
    std::FILE* accounts = openRegularFile("/etc/passwd", largestAccountsFile);
    if (!accounts)
        return std::string();
    std::string found;
    std::vector<char> buffer(4096);
    passwd entry, *read = nullptr;
    for (int error; (error = fgetpwent_r(accounts, &entry, buffer.data(), buffer.size(), &read)) != ENOENT;) {
        // A line longer than the buffer is read again with a larger one.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0)
            break;
        if (read->pw_uid == getuid()) {
            struct stat info;
            if (read->pw_dir && read->pw_dir[0] == '/' && stat(read->pw_dir, &info) == 0 &&
                S_ISDIR(info.st_mode))
                found = read->pw_dir;
            break;
        }
    }
    std::fclose(accounts);
    return found;
}

std::string dataHomeFolder() {
    return environmentFolder("XDG_DATA_HOME", "/.local/share");
}

std::string configHomeFolder() {
    return environmentFolder("XDG_CONFIG_HOME", "/.config");
}

std::string cacheHomeFolder() {
    return environmentFolder("XDG_CACHE_HOME", "/.cache");
}

std::string privateRuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    // Not a link: one owned by someone else could be turned elsewhere after the check.
    if (!folder || folder[0] != '/' || lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != getuid() || (info.st_mode & 0777) != 0700)
        return {};
    return folder;
}

std::string programPath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n <= 0 ? std::string() : std::string(path, size_t(n));
}

std::string programFolder() {
    const std::string program = programPath();
    if (program.empty())
        return ".";
    const std::string folder = folderOf(program);
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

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

// The build names the install's folders; a program compiled without them knows the usual ones.
#ifndef VELMO_INSTALL_PROGRAMS
#define VELMO_INSTALL_PROGRAMS "bin"
#endif
#ifndef VELMO_INSTALL_HELPERS
#define VELMO_INSTALL_HELPERS "libexec/velmo"
#endif
#ifndef VELMO_INSTALL_DATA
#define VELMO_INSTALL_DATA "share/velmo"
#endif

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

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A folder of the user's or the system's that not everyone may change: the install's parts are
// taken from no other, so that a folder anyone may create things in (such as /tmp) cannot hand the
// program a window program of someone else's. A group's write is the owner's choice (Debian's
// /usr/local is the staff group's).
bool isTrustedFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_uid == getuid() || info.st_uid == 0) && (info.st_mode & S_IWOTH) == 0;
}

// The folder below the prefix, and each folder on the way to it, are trusted.
bool isTrustedBelow(const std::string& prefix, const std::string& part) {
    if (!isTrustedFolder(prefix))
        return false;
    for (size_t slash = part.find('/'); slash != std::string::npos; slash = part.find('/', slash + 1))
        if (!isTrustedFolder(prefix + "/" + part.substr(0, slash)))
            return false;
    return isTrustedFolder(prefix + "/" + part);
}

// The prefix whose part the folder is, when it ends with that part; none for an absolute part or
// one that climbs out of the prefix.
std::optional<std::string> prefixBelow(const std::string& folder, const std::string& part) {
    if (part.empty() || part[0] == '/' || part == ".." || part.rfind("../", 0) == 0 ||
        part.find("/../") != std::string::npos)
        return std::nullopt;
    const std::string tail = "/" + part;
    if (folder.size() < tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    const std::string prefix = folder.substr(0, folder.size() - tail.size());
    return prefix.empty() ? std::string("/") : prefix;
}

// A folder of the install: an absolute one as it is, a relative one below the prefix.
std::string inPrefix(const std::string& prefix, const std::string& part) {
    if (!part.empty() && part[0] == '/')
        return part;
    return prefix == "/" ? "/" + part : prefix + "/" + part;
}

std::string withName(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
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

installFolders configuredInstallFolders() {
    return {VELMO_INSTALL_PROGRAMS, VELMO_INSTALL_HELPERS, VELMO_INSTALL_DATA};
}

programPlace placeOf(const std::string& folder, const installFolders& layout) {
    programPlace place{folder, std::nullopt, layout};
    for (const std::string* part : {&layout.programs, &layout.helpers}) {
        const std::optional<std::string> prefix = prefixBelow(folder, *part);
        if (prefix && isFolder(inPrefix(*prefix, layout.data)) && isTrustedBelow(*prefix, *part) &&
            (layout.data[0] == '/' || isTrustedBelow(*prefix, layout.data))) {
            place.prefix = prefix;
            break;
        }
    }
    return place;
}

programPlace runningProgramPlace() {
    return placeOf(programFolder(), configuredInstallFolders());
}

std::string programPlace::dataFile(const std::string& name) const {
    if (prefix) {
        const std::string installed = withName(inPrefix(*prefix, layout.data), name);
        if (exists(installed))
            return installed;
    }
    return withName(folder, name);
}

std::string programPlace::helperFile(const std::string& name) const {
    if (prefix && (layout.helpers[0] == '/' || isTrustedBelow(*prefix, layout.helpers))) {
        const std::string installed = withName(inPrefix(*prefix, layout.helpers), name);
        if (exists(installed))
            return installed;
    }
    return withName(folder, name);
}

#include "engine/safeFile.h"

#include "base/filePath.h"
#include "base/folderWalker.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root passes every permission check, yet a file without any write bit is one its user protected.
bool userMayWrite(const std::string& path, const struct stat& info) {
    return (info.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor closed with the object.
class descriptor {
public:
    explicit descriptor(int fd) : fd(fd) {}
    ~descriptor() {
        if (fd >= 0)
            close(fd);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// A new file beside the target, created exclusively so that nothing else is overwritten, and
// locked as the file of a write in progress. Its name does not grow with the target's, so that a
// file with the longest name still saves.
int createTemporary(const std::string& folder, mode_t mode, std::string& temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + temporaryFileName(getpid(), attempt);
        int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd >= 0) {
            if (holdMadeEntry(fd, temporaryPath))
                return fd;
            close(fd);
        }
    }
    return -1;
}

// Makes the rename itself durable; some file systems cannot sync a folder, which costs nothing
// but that guarantee.
void syncFolder(const std::string& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

std::string resolveLinks(const std::string& path) {
    std::string current = path;
    // As many links as the system itself follows; a loop is left as a link, which is refused.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        ssize_t n = readlink(current.c_str(), target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target)
            return current;
        std::string next(target, size_t(n));
        current = next[0] == '/' ? next : folderOf(current) + next;
    }
    return current;
}

bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& fill, bool syncToDisk) {
    fileReplacement replacement;
    if (!replacement.open(path, syncToDisk))
        return false;
    return fill(replacement.file()) && replacement.commit();
}

fileReplacement::~fileReplacement() {
    const int error = errno;
    abandon();
    errno = error;
}

void fileReplacement::abandon() {
    if (stream)
        std::fclose(stream);
    stream = nullptr;
    if (!temporary.empty())
        unlink(temporary.c_str());
    temporary.clear();
    if (lock >= 0)
        close(lock);
    lock = -1;
}

bool fileReplacement::open(const std::string& path, bool syncToDisk) {
    abandon();
    sync = syncToDisk;
    target = resolveLinks(path);
    exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && !userMayWrite(target, old)) {
        errno = EACCES;
        return false;
    }

    const std::string folder = folderOf(target);
    sweepStaleTemporaries(folder);
    // In place of a file the user has, the new one is private until it takes the old one's mode,
    // and stays so where that mode cannot be set; a new file gets the usual mode.
    int fd = createTemporary(folder, exists ? 0600 : 0666, temporary);
    if (fd < 0) {
        temporary.clear();
        return false;
    }
    lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    stream = lock >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        const int error = errno;
        close(fd);
        abandon();
        errno = error;
        return false;
    }
    if (exists) {
        // The owner first: changing it may clear the set-id bits the mode then puts back. Only
        // a privileged user may give a file away; otherwise the new file stays the user's own.
        if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0)
            errno = 0;
        if (fchmod(fd, old.st_mode & 07777) != 0)
            errno = 0;
    }
    return true;
}

bool fileReplacement::commit() {
    if (!stream)
        return false;
    bool ok = std::fflush(stream) == 0;
    ok = ok && (!sync || fsync(fileno(stream)) == 0);
    int error = ok ? 0 : errno;
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    if (!ok) {
        error = error ? error : errno;
        abandon();
        errno = error;
        return false;
    }
    // ext4 writes out a file renamed over another at once, and the rename waits for that.
    // Unsynced, the two names are swapped instead (as atomic: the path always names the old file
    // or the new one) and the old file, now under the temporary name, is removed as a sweeper
    // would remove it, under its lock: a sweeper that holds it may be about to remove the name,
    // which must not lead to a new temporary by then.
    if (!sync && exists &&
        renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        {
            const descriptor swapped(takeAbandonedEntry(AT_FDCWD, temporary.c_str(), false));
            struct stat info;
            if (swapped.get() >= 0 && fstat(swapped.get(), &info) == 0 && sameEntry(info, old))
                unlink(temporary.c_str());
        }
        temporary.clear();
        abandon();
        return true;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        abandon();
        errno = error;
        return false;
    }
    temporary.clear();
    abandon();
    if (sync)
        syncFolder(folderOf(target));
    return true;
}

std::string temporaryFileName(pid_t pid, int attempt) {
    return ".velmo" + std::to_string(pid) + "_" + std::to_string(attempt) + ".tmp";
}

bool isTemporaryFileName(const std::string& name) {
    const std::string prefix = ".velmo", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    auto underscore = middle.find('_');
    return underscore != 0 && underscore != std::string::npos && underscore + 1 != middle.size() &&
           middle.find_first_not_of("0123456789_") == std::string::npos &&
           middle.find('_', underscore + 1) == std::string::npos && underscore <= 9;
}

void sweepStaleTemporaries(const std::string& folder) {
    folderWalker walker(folder);
    while (const char* name = walker.next()) {
        if (!isTemporaryFileName(name))
            continue;
        // Locked, it stays so while it goes: no writer can be in the middle of it.
        int fd = takeAbandonedEntry(walker.fd(), name, false);
        if (fd >= 0) {
            unlinkat(walker.fd(), name, 0);
            close(fd);
        }
    }
}

bool holdMadeEntry(int fd, const std::string& path) {
    // Where nothing can be locked, no sweeper can take the entry either.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat made, named;
    return fstat(fd, &made) == 0 && lstat(path.c_str(), &named) == 0 && sameEntry(made, named);
}

int takeAbandonedEntry(int folderFd, const char* name, bool folder) {
    // Looked at before it is opened: opening a device or a FIFO may do more than open it.
    struct stat found;
    if (fstatat(folderFd, name, &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(folder ? S_ISDIR(found.st_mode) && found.st_uid == geteuid() : S_ISREG(found.st_mode)))
        return -1;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0);
    int fd = openat(folderFd, name, O_RDONLY | flags);
    // A temporary that took a write-only mode opens for writing, which locks as well.
    if (fd < 0 && errno == EACCES && !folder)
        fd = openat(folderFd, name, O_WRONLY | flags);
    if (fd < 0)
        return -1;
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || !sameEntry(opened, found) || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(opened, named)) {
        close(fd);
        return -1;
    }
    return fd;
}

/*
 * Walks one directory stream that the object owns until its destructor. When opening fails the
 * stream stays null, and each method then gives its empty answer without a system call. Names are
 * looked up relative to the stream's descriptor, so a folder renamed during the walk is still the
 * one examined.
 */
#include "base/folderWalker.h"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

folderWalker::folderWalker(const std::string& folder) : dir(opendir(folder.empty() ? "." : folder.c_str())) {}

folderWalker::folderWalker(int folderFd) {
    // A descriptor of its own: closedir closes the one it reads through.
    const int listing = folderFd >= 0 ? fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (listing < 0)
        return;
    // From here the stream owns the duplicate, which shares its read position with the caller's
    // descriptor.
    dir = fdopendir(listing);
    if (!dir)
        close(listing);
}

folderWalker::~folderWalker() {
    if (dir)
        closedir(dir);
}

const char* folderWalker::next() {
    while (dir) {
        const dirent* entry = readdir(dir);
        if (!entry)
            return nullptr;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            return entry->d_name;
    }
    return nullptr;
}

int folderWalker::fd() const {
    return dir ? dirfd(dir) : -1;
}

std::optional<regularFileStatus> folderWalker::regularFile(const char* name, linkRule links) const {
    // stat never opens what it looks at.
    struct stat info;
    if (!dir || fstatat(dirfd(dir), name, &info, links == linkRule::follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return regularFileStatus{uint64_t(info.st_size), info.st_mtime};
}

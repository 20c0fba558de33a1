#pragma once
// The names of one folder, read through the system's own directory calls, and what each of them
// is, looked at without opening it: a FIFO or a device named there is never waited on, and a link
// counts as what it points at or as itself, as the caller asks.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include <dirent.h>

// How a symbolic link among the names counts.
enum class linkRule {
    follow,  // as the file it points at
    asItself // as a link, which is no regular file
};

struct regularFileStatus {
    uint64_t size = 0;
    std::time_t modified = 0;
};

class folderWalker {
public:
    // The folder at path; an empty path is the working folder.
    explicit folderWalker(const std::string& folder);
    // The folder held open as folderFd, which stays the caller's.
    explicit folderWalker(int folderFd);
    ~folderWalker();
    folderWalker(const folderWalker&) = delete;
    folderWalker& operator=(const folderWalker&) = delete;

    // False for a folder that cannot be read; it then names nothing.
    bool isOpen() const { return dir != nullptr; }
    // The next name in the folder's own order, "." and ".." aside; nullptr at the end. Valid until
    // the next call.
    const char* next();
    // The folder's descriptor, for calls on its names; -1 when it is not open.
    int fd() const;
    // The size and time of name in the folder when it is a regular file under the link rule;
    // nothing for anything else or a name that is gone.
    std::optional<regularFileStatus> regularFile(const char* name, linkRule links) const;

private:
    DIR* dir = nullptr;
};

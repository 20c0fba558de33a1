#pragma once
// Files the user keeps: read only when they are regular files of a sane size, and replaced only by
// a complete new file, so that neither a kill nor a full disk ever loses the old one.

#include "base/regularFile.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The file a write to path lands in: a symbolic link (or a chain of them) is followed to its
// target, which need not exist yet.
std::string resolveLinks(const std::string& path);

// Writes a new file through fill into a temporary file beside path's target, then renames it over
// the target only when fill succeeded and the data was flushed and synced. The old file's mode
// (and, where allowed, its owner) carry over; a target that is no regular file or that the user
// may not write is refused (errno then says which). The temporary file is gone after every failure,
// and those that killed writes left in the folder go before it is made.
// With syncToDisk false the data is not waited for on the disk, and an old file swaps names with
// the new one before it is removed: the swap stays whole for a kill or a full disk, only a power
// loss right after may lose the sound; for files that can be made again, such as a rendered sound,
// where the waiting would cost more than the work.
bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& fill,
                 bool syncToDisk = true);

// replaceFile in steps, for a writer whose file is filled between calls of its own: open makes the
// temporary file, commit puts it in the target's place; one never committed is gone with the
// object. After a false, errno tells why.
class fileReplacement {
public:
    fileReplacement() = default;
    ~fileReplacement();
    fileReplacement(const fileReplacement&) = delete;
    fileReplacement& operator=(const fileReplacement&) = delete;

    // The checks and the temporary file of replaceFile; false when refused. Abandons a file open
    // before.
    bool open(const std::string& path, bool syncToDisk = true);
    // The temporary file, open for writing; nullptr when none is open.
    std::FILE* file() const { return stream; }
    // Flushes (and syncs) the file and renames it over the target; false, with the old file kept
    // and the temporary gone, when any of that failed.
    bool commit();

private:
    void abandon();

    std::string target, temporary;
    struct stat old {};
    bool exists = false;
    bool sync = true;
    std::FILE* stream = nullptr;
    // Held until the temporary has its final name or is gone: a sweeper that found it unlocked in
    // between would take a finished file for a killed one.
    int lock = -1;
};

// The name of the temporary files replaceFile creates: ".velmo<pid>_<n>.tmp".
std::string temporaryFileName(pid_t pid, int attempt);
// Whether a file name is one temporaryFileName gives.
bool isTemporaryFileName(const std::string& fileName);

// Removes the temporary files in the folder that no write is making any more (a killed one left
// them). replaceFile sweeps the folder it writes into itself.
void sweepStaleTemporaries(const std::string& folder);

// A file or folder a process makes holds a lock from its making until it is gone, so that a
// sweeper can tell one being made from one whose maker was killed, whatever became of the maker's
// process number. The maker's side: waits for the lock on fd, just made at path, and checks that
// path still names it (a sweeper may have taken it in the moment before the lock); false when it
// does not, and the maker makes another. Whoever removes or renames such an entry holds its lock
// meanwhile.
bool holdMadeEntry(int fd, const std::string& path);
// The sweeper's side: the entry name of the folder, opened without following a link and locked,
// when it is a regular file (or a folder of this user) that nobody holds: -1 when it is held,
// gone, or another entry by now. The entry may then be removed while the descriptor is open.
int takeAbandonedEntry(int folderFd, const char* name, bool folder);

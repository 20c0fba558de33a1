#include "shell/singleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An abstract socket: nothing on disk to clean up after a crash, gone with the process. Anyone
// may take any abstract name, so whoever answers there is checked.
sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t n = std::min(name.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name.data(), n);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

// A socket file; false when the path is too long for one.
bool fileAddress(const std::string& path, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// The process at the other end of a connected socket runs as this user.
bool peerIsThisUser(int connected) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == getuid();
}

enum class callResult { answered, nobodyListens, notOurs };

// Asks the program listening at the address to come forward, without waiting on it (it may be
// busy and its queue full); only a listener of this user is asked.
callResult callForward(const sockaddr_un& address, socklen_t length) {
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client < 0)
        return callResult::notOurs;
    callResult result = callResult::notOurs; // another user's, or no way to tell
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        if (peerIsThisUser(client)) {
            const char request = 'F';
            [[maybe_unused]] ssize_t sent = send(client, &request, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            result = callResult::answered;
        }
    } else if (errno == ECONNREFUSED || errno == ENOENT) {
        result = callResult::nobodyListens;
    }
    close(client);
    return result;
}

} // namespace

std::string instanceName() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string seat = wayland && *wayland ? wayland : display && *display ? display : "console";
    return "velmo-" + std::to_string(getuid()) + "-" + seat;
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

singleInstance::singleInstance(const std::string& name, const std::string& folder) {
    const std::string path = folder.empty() ? std::string() : folder + "/" + name;
    socklen_t length = 0;
    sockaddr_un address{};
    const bool onDisk = !path.empty() && fileAddress(path, address, length);
    if (!onDisk)
        address = abstractAddress(name, length);

    // Twice at most: once more after removing a socket file its program left behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return; // without sockets every start runs on its own
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            listen(socket, 16);
            struct stat info;
            if (onDisk && lstat(path.c_str(), &info) == 0) {
                socketFile = path;
                socketFileId = info.st_ino;
            }
            return;
        }
        int error = errno;
        close(socket);
        socket = -1;
        if (error != EADDRINUSE)
            return;
        switch (callForward(address, length)) {
        case callResult::answered:
            other = true;
            return;
        case callResult::notOurs:
            // Someone else holds the name, or the holder cannot be told: this start runs on its
            // own rather than not at all.
            return;
        case callResult::nobodyListens: {
            // A socket file in the user's own folder whose program ended without removing it.
            struct stat info;
            if (!onDisk || lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
                unlink(path.c_str()) != 0)
                return;
            break;
        }
        }
    }
}

singleInstance::~singleInstance() {
    if (socket < 0)
        return;
    // Only the file this start made: a later start may have put its own in the same place.
    struct stat info;
    if (!socketFile.empty() && lstat(socketFile.c_str(), &info) == 0 && info.st_ino == socketFileId)
        unlink(socketFile.c_str());
    close(socket);
}

bool singleInstance::frontRequested() {
    bool requested = false;
    if (socket < 0)
        return false;
    for (int client; (client = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        // Another user's process has no say over this user's window.
        if (peerIsThisUser(client))
            requested = true;
        close(client);
    }
    return requested;
}

#include "shell/singleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An abstract socket: nothing on disk to clean up after a crash, gone with the process.
sockaddr_un addressOf(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t n = std::min(name.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, name.data(), n);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

} // namespace

std::string instanceName() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string seat = wayland && *wayland ? wayland : display && *display ? display : "console";
    return "velmo-" + std::to_string(getuid()) + "-" + seat;
}

singleInstance::singleInstance(const std::string& name) {
    socklen_t length;
    sockaddr_un address = addressOf(name, length);
    socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return; // without sockets every start runs on its own
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        listen(socket, 4);
        return;
    }
    int error = errno;
    close(socket);
    socket = -1;
    if (error != EADDRINUSE)
        return;
    // The name is taken, and an abstract name goes with its process: the program runs. Ask it to
    // come forward without waiting on it (it may be busy and its queue full).
    other = true;
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client < 0)
        return;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        const char request = 'F';
        [[maybe_unused]] ssize_t sent = send(client, &request, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(client);
}

singleInstance::~singleInstance() {
    if (socket >= 0)
        close(socket);
}

bool singleInstance::frontRequested() {
    bool requested = false;
    if (socket < 0)
        return false;
    for (int client; (client = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        requested = true;
        close(client);
    }
    return requested;
}

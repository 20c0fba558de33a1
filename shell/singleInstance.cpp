#include "shell/singleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A later start's message: 'F' (come forward), then for a file 'O', its absolute path and a 0.
constexpr char frontRequest = 'F', openRequest = 'O';
constexpr size_t longestRequest = 2 + PATH_MAX + 1;

std::string requestFor(const std::string& file) {
    std::string message(1, frontRequest);
    if (!file.empty()) {
        message += openRequest;
        message += file;
        message += '\0';
    }
    return message;
}

// The file a well-formed message asks to open (empty for none); false for anything else.
bool parseRequest(const std::string& message, std::string& file) {
    file.clear();
    if (message.empty() || message[0] != frontRequest)
        return false;
    if (message.size() == 1)
        return true;
    if (message.size() < 4 || message[1] != openRequest || message.back() != '\0' || message[2] != '/')
        return false;
    file = message.substr(2, message.size() - 3);
    if (file.size() >= PATH_MAX || file.find('\0') != std::string::npos) {
        file.clear();
        return false;
    }
    return true;
}

// How a caller's message stands after reading what has come so far.
enum class reading { unfinished, complete, refused };

// Reads what the caller has sent without waiting: complete once its end came, refused when it
// sends more than a message can hold or the call broke.
reading readWhatCame(int connected, std::string& message) {
    char buffer[1024];
    for (;;) {
        ssize_t got = recv(connected, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0)
            return reading::complete;
        if (got > 0) {
            message.append(buffer, size_t(got));
            if (message.size() > longestRequest)
                return reading::refused;
            continue;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? reading::unfinished : reading::refused;
    }
}

// The running program's answer once it has taken a request.
constexpr char takenAnswer = 'A';

using clock = std::chrono::steady_clock;

// How long one round of calls may keep the window waiting for messages still on their way; how
// many calls it takes, and how many of them may still be sending at once (each holds a
// descriptor). The rest wait in the queue for the next round.
constexpr std::chrono::milliseconds roundWait(200);
constexpr int callsPerRound = 8192;
constexpr size_t unfinishedAtOnce = 64;

// The time left until the deadline, none once it has passed.
std::chrono::milliseconds leftUntil(clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()));
}

// Sleeps for the pause, no longer than the deadline allows, and doubles the pause for the next
// time up to a tenth of a second: many starts at once spread out instead of all trying again
// together.
void backOff(std::chrono::milliseconds& pause, clock::time_point deadline) {
    std::this_thread::sleep_for(std::min(pause, leftUntil(deadline)));
    pause = std::min(2 * pause, std::chrono::milliseconds(100));
}

// Whether the answer comes by the deadline.
bool answerCame(int connected, clock::time_point deadline) {
    for (;;) {
        pollfd ready{connected, POLLIN, 0};
        int polled = poll(&ready, 1, int(leftUntil(deadline).count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char answer = 0;
        ssize_t got = recv(connected, &answer, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return got == 1 && answer == takenAnswer;
    }
}

enum class callResult { answered, silent, nobodyListens, notOurs };

// Asks the program listening at the address to come forward (and open the file), and waits for it
// to say it took the request: a program that hangs would otherwise swallow every later start.
// Only a listener of this user is asked, and only its credentials tell whose it is: a full queue
// of waiting callers (many starts at once, or a flood by anyone) says only that it is busy, so the
// call is tried again until the deadline.
callResult callForward(const sockaddr_un& address, socklen_t length, const std::string& message,
                       clock::time_point deadline) {
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client < 0)
        return callResult::silent;
    std::chrono::milliseconds pause(1);
    auto call = [&] {
        return connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    };
    int error = call();
    while (error == EAGAIN && clock::now() < deadline) {
        backOff(pause, deadline);
        error = call();
    }
    callResult result = callResult::silent; // busy until the deadline, or not to be reached
    if (error == 0) {
        if (!peerIsThisUser(client)) {
            result = callResult::notOurs;
        } else {
            // A message this short fits the socket's buffer whole; its end tells the program it
            // is complete.
            bool sent = send(client, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                        ssize_t(message.size());
            result = sent && shutdown(client, SHUT_WR) == 0 && answerCame(client, deadline)
                         ? callResult::answered
                         : callResult::silent;
        }
    } else if (error == ECONNREFUSED || error == ENOENT) {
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

singleInstance::singleInstance(const std::string& name, const std::string& folder,
                               const std::string& fileToOpen, std::chrono::milliseconds answerWait) {
    std::string file;
    if (!fileToOpen.empty()) {
        std::error_code error;
        file = std::filesystem::absolute(fileToOpen, error).lexically_normal().string();
        if (error || file.size() >= PATH_MAX)
            file.clear();
    }
    const std::string path = folder.empty() ? std::string() : folder + "/" + name;
    socklen_t length = 0;
    sockaddr_un address{};
    const bool onDisk = !path.empty() && fileAddress(path, address, length);
    if (!onDisk)
        address = abstractAddress(name, length);

    // The whole hand-over, from the first try to the answer, keeps to answerWait. A name must
    // refuse calls for a tenth of it before it counts as left behind: a start that has just taken
    // it listens a moment later.
    const auto deadline = clock::now() + answerWait;
    const auto leftBehindAfter = answerWait / 10;
    std::chrono::milliseconds pause(1);
    bool refused = false; // the name refuses calls since refusedSince, the socket file refusingFile
    clock::time_point refusedSince;
    ino_t refusingFile = 0;
    for (;;) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return; // without sockets every start runs on its own
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            // Room for every start that comes at once; the system caps it at its own limit.
            listen(socket, SOMAXCONN);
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
        switch (callForward(address, length, requestFor(file), deadline)) {
        case callResult::answered:
            other = true;
            return;
        case callResult::silent:
            // The running program does not answer in time: this start shows the file itself.
            return;
        case callResult::notOurs:
            // Another user's process holds the name: this start runs on its own rather than not
            // at all.
            return;
        case callResult::nobodyListens: {
            // The name is taken and nobody listens: a start just ahead of this one between taking
            // the name and listening, or what a program that ended left behind (a socket file) or
            // some other process holds without listening (an abstract name). Only a refusal that
            // lasts tells them apart. A socket file is known by its inode, so that one another
            // start has put in its place meanwhile is not taken for the old one.
            struct stat info;
            const ino_t refusing = onDisk && lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
            const auto now = clock::now();
            if (!refused || refusing != refusingFile) {
                refused = true;
                refusedSince = now;
                refusingFile = refusing;
            }
            if (now >= deadline)
                return;
            if (now - refusedSince >= leftBehindAfter) {
                if (!onDisk || lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
                    info.st_ino != refusingFile || unlink(path.c_str()) != 0)
                    return;
                refused = false;
                continue;
            }
            backOff(pause, deadline);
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

singleInstance::request singleInstance::takeRequests() {
    request taken;
    if (socket < 0)
        return taken;
    // A whole message is answered at once: a caller that gave up waiting (the answer finds it
    // gone) has opened a window of its own.
    auto answer = [&taken](int connected, reading state, const std::string& message) {
        std::string file;
        if (state == reading::complete && parseRequest(message, file) &&
            send(connected, &takenAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
            taken.front = true;
            if (!file.empty())
                taken.files.push_back(file);
        }
        close(connected);
    };
    // The window waits on nobody's message for long: a later start sends its own whole at once,
    // so whoever is still sending at the deadline is not heard.
    const auto deadline = clock::now() + roundWait;
    struct call {
        int connected;
        std::string message;
    };
    std::vector<call> unfinished;
    for (int calls = 0; calls < callsPerRound && unfinished.size() < unfinishedAtOnce; ++calls) {
        int client = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            break;
        // Another user's process has no say over this user's window.
        if (!peerIsThisUser(client)) {
            close(client);
            continue;
        }
        std::string message;
        const reading state = readWhatCame(client, message);
        if (state == reading::unfinished)
            unfinished.push_back({client, std::move(message)});
        else
            answer(client, state, message);
    }
    // The callers still sending wait together, so that a slow one holds up nobody behind it.
    std::vector<pollfd> waiting;
    while (!unfinished.empty()) {
        waiting.clear();
        for (const call& c : unfinished)
            waiting.push_back({c.connected, POLLIN, 0});
        int polled = poll(waiting.data(), nfds_t(waiting.size()), int(leftUntil(deadline).count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        for (size_t i = 0; i < waiting.size(); ++i) {
            call& c = unfinished[i];
            const reading state =
                waiting[i].revents ? readWhatCame(c.connected, c.message) : reading::unfinished;
            if (state != reading::unfinished) {
                answer(c.connected, state, c.message);
                c.connected = -1;
            }
        }
        std::erase_if(unfinished, [](const call& c) { return c.connected < 0; });
    }
    for (const call& c : unfinished)
        close(c.connected);
    return taken;
}

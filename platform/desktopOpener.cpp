// The desktop's opener: xdg-open started without a shell, its own process group and default
// signals, reaped on a thread of its own; and the recording opener of the tests.

#include "platform/desktopOpener.h"
#include "base/texts.h"

#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace {

struct spawnAttributes {
    posix_spawnattr_t value;
    spawnAttributes() { posix_spawnattr_init(&value); }
    ~spawnAttributes() { posix_spawnattr_destroy(&value); }
    spawnAttributes(const spawnAttributes&) = delete;
    spawnAttributes& operator=(const spawnAttributes&) = delete;
};

class realDesktopOpener final : public desktopOpener {
public:
    result<void> open(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch) override {
        return openWithDesktop(pathOrUrl, watch);
    }
};

} // namespace

std::unique_ptr<desktopOpener> desktopOpener::createReal() {
    return std::make_unique<realDesktopOpener>();
}

result<void> recordingDesktopOpener::open(const std::string& pathOrUrl,
                                          std::shared_ptr<desktopOpening>* watch) {
    asked.push_back(pathOrUrl);
    auto opening = std::make_shared<desktopOpening>();
    if (watch)
        *watch = opening;
    if (next.spawnError != 0)
        return failure{{}, next.spawnError};
    opening->end(next.exitCode);
    return success();
}

result<void> openWithDesktop(const std::string& pathOrUrl, std::shared_ptr<desktopOpening>* watch) {
    auto opening = std::make_shared<desktopOpening>();
    if (watch)
        *watch = opening;
    // A NUL would cut the argument short; a leading '-' would make it an option of xdg-open.
    if (pathOrUrl.empty() || pathOrUrl.find('\0') != std::string::npos)
        return failure{{}, EINVAL};
    std::string argument = pathOrUrl.front() == '-' ? "./" + pathOrUrl : pathOrUrl;
    std::string program = "xdg-open";
    char* arguments[] = {program.data(), argument.data(), nullptr};

    // The handler must not inherit our blocked or ignored signals, nor die with our Ctrl+C.
    spawnAttributes attributes;
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes.value, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes.value, &signals);
    posix_spawnattr_setpgroup(&attributes.value, 0);
    posix_spawnattr_setflags(&attributes.value,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    // The spawn reports its error as its result, not in errno.
    if (int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes.value, arguments, environ))
        return failure{{}, error};
    auto reap = [child, opening] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        opening->end(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    };
    // xdg-open may run as long as the handler does, so it is reaped on a thread of its own.
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        reap();
    }
    return success();
}

std::string desktopOpeningProblem(int exitCode) {
    switch (exitCode) {
    case 0:
        return {};
    case 1:
        return textOf(textId::openerBadArguments);
    case 2:
        return textOf(textId::openerNoFile);
    case 3:
        return textOf(textId::openerNoHandler);
    case 4:
        return textOf(textId::openerHandlerFailed);
    case -1:
        return textOf(textId::openerStopped);
    default:
        return formatText(textId::openerEndedWithCode, {std::to_string(exitCode)});
    }
}

#pragma once
// Pieces of a test run in a child process: what might hang, what is killed on purpose, and what
// runs under a resource limit the test program itself must not have.

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs work in a forked child that exits with its result. Waits for it at most `limit`, then kills
// it: the exit code, or nothing when the child hung, crashed or could not start.
inline std::optional<int> runInChild(const std::function<int()>& work,
                                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    pid_t child = fork();
    if (child == 0)
        _exit(work());
    if (child < 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

// The same under a limit on the size of any file the child writes, as a full disk would stop it:
// writes beyond it fail with EFBIG instead of raising SIGXFSZ.
inline std::optional<int> runWithFileSizeLimit(rlim_t bytes, const std::function<int()>& work) {
    return runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        return work();
    });
}

// Starts a child that repeats `work` until it is killed, kills it with SIGKILL at a random moment
// up to maxDelay after its start, and calls afterKill with the round's number; `rounds` times, or
// fewer when the rounds take longer than 15 s (forking is slow under the sanitizers). The moments
// come from a fixed seed, so that a failing round can be found again. The rounds done.
inline int killRepeatedly(int rounds, std::chrono::microseconds maxDelay, const std::function<void()>& work,
                          const std::function<bool(int round)>& afterKill) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delay(0, long(maxDelay.count()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int round = 0;
    for (; round < rounds && std::chrono::steady_clock::now() < deadline; ++round) {
        pid_t child = fork();
        if (child == 0) {
            for (;;)
                work();
        }
        if (child < 0)
            return round;
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!afterKill(round))
            return round + 1;
    }
    return round;
}

#pragma once
// The audio and display libraries below SDL write their own complaints to stderr; the program
// says what matters itself. While one of these lives, stderr goes to /dev/null.

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class quietStderr {
public:
    quietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            dup2(null, 2);
        if (null >= 0)
            close(null);
    }
    ~quietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }
    quietStderr(const quietStderr&) = delete;
    quietStderr& operator=(const quietStderr&) = delete;

private:
    int saved = -1;
};

#pragma once
// Opening a file that outside input names: only a regular file is read, and a FIFO or a device
// put in its place is neither waited on nor read.

#include <cstdint>
#include <cstdio>
#include <string>

// Opens a regular file of at most maxBytes for reading; nullptr for anything else. size, when
// given, receives the file's size.
std::FILE* openRegularFile(const std::string& path, uint64_t maxBytes = UINT64_MAX, uint64_t* size = nullptr);

// Closes the file it holds, if any, when it goes out of scope.
struct fileCloser {
    explicit fileCloser(std::FILE* file) : file(file) {}
    ~fileCloser() {
        if (file)
            std::fclose(file);
    }
    fileCloser(const fileCloser&) = delete;
    fileCloser& operator=(const fileCloser&) = delete;

    std::FILE* file;
};

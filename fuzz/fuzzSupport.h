#pragma once
// What the fuzz targets share: silent messages that answer Yes (so the version question opens the
// file and the rest of it gets read) and a scratch file to hand the input to the readers.

#include "engine/messages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class silentMessages final : public messages {
public:
    messageAnswer show(const std::string&, const std::string&, messageIcon, messageButtons buttons,
                       bool) override {
        return buttons == messageButtons::yesNo ? messageAnswer::yes : messageAnswer::ok;
    }
};

inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/velmoFuzz.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern) + "/";
    }();
    return folder;
}

inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = scratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    return path;
}

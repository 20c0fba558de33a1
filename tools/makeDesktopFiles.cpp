// Writes the desktop's files of an installed Velmo into a folder: velmo.desktop, the MIME package
// velmo.xml and icons/NxN/apps/velmo.png in the hicolor sizes. They are the ones the program registers
// for its user when it runs from its build folder, except that the entry runs "velmo" from the
// PATH, wherever the install put it.

#include "shell/fileAssociation.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& content) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeDesktopFiles FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (!writeFile(folder / "velmo.desktop", desktopEntryText("velmo %f")) ||
        !writeFile(folder / "velmo.xml", mimePackageText()))
        return 1;
    for (int32_t size : iconSizes) {
        const std::string icon = iconPng(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        if (icon.empty()) {
            std::fprintf(stderr, "makeDesktopFiles: the %s icon could not be made\n", name.c_str());
            return 1;
        }
        if (!writeFile(folder / "icons" / name / "apps" / "velmo.png", icon))
            return 1;
    }
    return 0;
}

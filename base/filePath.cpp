/*
 * Cuts a path at its last '/' as text alone; only the folder test asks the system.
 */
#include "base/filePath.h"

#include <sys/stat.h>

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

#include "shell/fileAssociation.h"

#include "base/filePath.h"
#include "engine/settings.h"
#include "engine/settingsFile.h"
#include "platform/deviceContext.h"
#include "platform/resources.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* mimeType = "application/x-velmo-project";

// One argument of a desktop entry's Exec key: double-quoted, with ", `, $ and \ escaped inside the
// quotes and % doubled (field codes start with it); the value is a string, whose own escaping
// then doubles every backslash.
std::string quoted(const std::string& text) {
    std::string argument = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            argument += '\\';
        argument += c == '%' ? std::string("%%") : std::string(1, c);
    }
    argument += '"';
    std::string value;
    for (char c : argument)
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

bool sameContent(const std::string& path, const std::string& content) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string present((std::istreambuf_iterator<char>(in)), {});
    return present == content;
}

// Rewrites the file only when its content differs; a changed file is replaced atomically.
bool writeIfChanged(const std::string& path, const std::string& content, bool& changed) {
    if (sameContent(path, content))
        return true;
    if (!makeFolders(folderOf(path)))
        return false;
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            unlink(temporary.c_str());
            if (errno == 0)
                errno = EIO;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    changed = true;
    return true;
}

// The program's icon at size x size pixels as a PNG file, rewritten only when it differs.
bool writeIcon(const std::string& path, int32_t size, bool& changed) {
    auto icon = loadResourceBitmap(programIcon);
    if (!icon)
        return true;
    if (!makeFolders(folderOf(path)))
        return false;
    bitmap sized(size, size, white);
    if (size == icon->width() && size == icon->height()) {
        sized = *icon;
    } else {
        deviceContext dc(sized);
        dc.stretchCopy(sized.bounds(), deviceContext(const_cast<bitmap&>(*icon)), icon->bounds());
    }
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    if (!savePng(sized, temporary)) {
        unlink(temporary.c_str());
        if (errno == 0)
            errno = EIO;
        return false;
    }
    std::ifstream in(temporary, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    unlink(temporary.c_str());
    return writeIfChanged(path, content, changed);
}

// Refreshes the desktop's caches when their tools are installed; their absence is no failure.
void runQuietly(const char* program, const std::string& argument) {
    pid_t child;
    std::string arg = argument;
    char* argv[] = {const_cast<char*>(program), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0)
        waitpid(child, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

} // namespace

std::string openCommand(const std::string& programPath) {
    // A field code is never quoted: a desktop would pass the quotes on as part of the path.
    return quoted(programPath) + " %f";
}

bool registerFileType(const std::string& programPath, const std::string& dataHome) {
    const std::string mimePackage =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(mimeType) +
        "\">\n"
        "    <comment>Velmo sound project</comment>\n"
        "    <comment xml:lang=\"ru\">Звуковой проект Velmo</comment>\n"
        "    <magic priority=\"60\"><match type=\"string\" offset=\"0\" "
        "value=\"VELMO sound project file format\"/></magic>\n"
        "    <icon name=\"velmo\"/>\n"
        "    <glob pattern=\"*.vlm\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string desktopEntry = "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Velmo Sound Tool\n"
                                     "Comment=Синтез коротких звуков\n"
                                     "Exec=" +
                                     openCommand(programPath) +
                                     "\n"
                                     "Icon=velmo\n"
                                     "MimeType=" +
                                     mimeType +
                                     ";\n"
                                     "Terminal=false\n"
                                     "Categories=AudioVideo;Audio;\n";
    bool mimeChanged = false, entryChanged = false, iconChanged = false;
    if (!writeIfChanged(dataHome + "/mime/packages/velmo.xml", mimePackage, mimeChanged) ||
        !writeIfChanged(dataHome + "/applications/velmo.desktop", desktopEntry, entryChanged))
        return false;
    for (int32_t size : iconSizes) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        if (!writeIcon(dataHome + "/icons/hicolor/" + folder + "/apps/velmo.png", size, iconChanged))
            return false;
    }
    if (mimeChanged)
        runQuietly("update-mime-database", dataHome + "/mime");
    if (entryChanged)
        runQuietly("update-desktop-database", dataHome + "/applications");
    return true;
}

bool registerFileType() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    const std::string dataHome = dataHomeFolder();
    return !dataHome.empty() && registerFileType(std::string(path, size_t(n)), dataHome);
}

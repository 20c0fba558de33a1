#include "shell/fileAssociation.h"

#include "base/filePath.h"
#include "base/texts.h"
#include "base/userFolders.h"
#include "engine/safeFile.h"
#include "engine/settingsFile.h"
#include "platform/deviceContext.h"
#include "platform/resources.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
    // Only a regular file of the content's size can hold it; a FIFO put there is never opened.
    uint64_t size = 0;
    std::FILE* file = openRegularFile(path, content.size(), &size);
    if (!file)
        return false;
    std::string present(size_t(size), '\0');
    const bool same = size == content.size() &&
                      std::fread(present.data(), 1, present.size(), file) == present.size() &&
                      std::fgetc(file) == EOF && present == content;
    std::fclose(file);
    return same;
}

// Rewrites the file only when its content differs, through the safe write: a link is written
// through to its target, and the old file stays whole until the new one is on the disk.
bool writeIfChanged(const std::string& path, const std::string& content, bool& changed) {
    if (sameContent(path, content))
        return true;
    errno = 0;
    if (!makeFolders(folderOf(path)) || !replaceFile(path, [&content](std::FILE* file) {
            return std::fwrite(content.data(), 1, content.size(), file) == content.size();
        })) {
        // A refused target (a folder, a file without write permission) leaves no error of the
        // system's.
        if (errno == 0)
            errno = EIO;
        return false;
    }
    changed = true;
    return true;
}

// The picture as the bytes of a PNG file; empty when it cannot be encoded.
std::string pngBytes(const bitmap& picture) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        return {};
    const bool written = writePng(picture, stream);
    const bool closed = std::fclose(stream) == 0;
    std::string bytes;
    if (written && closed && buffer)
        bytes.assign(buffer, size);
    std::free(buffer);
    return bytes;
}

// The program's icon at size x size pixels as a PNG file, rewritten only when it differs.
bool writeIcon(const std::string& path, int32_t size, bool& changed) {
    if (!loadResourceBitmap(programIcon))
        return true;
    const std::string content = iconPng(size);
    if (content.empty()) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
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

// The text in English, the file's default, and in Russian, each on a line of its own that opens
// with its language's key.
std::string inBothLanguages(textId text, const std::string& englishKey, const std::string& russianKey,
                            const std::string& lineEnd) {
    return englishKey + textIn(language::english, text) + lineEnd + russianKey +
           textIn(language::russian, text) + lineEnd;
}

} // namespace

std::string openCommand(const std::string& programPath) {
    // A field code is never quoted: a desktop would pass the quotes on as part of the path.
    return quoted(programPath) + " %f";
}

std::string mimePackageText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(mimeType) + "\">\n" +
           inBothLanguages(textId::fileTypeComment, "    <comment>", "    <comment xml:lang=\"ru\">",
                           "</comment>\n") +
           "    <magic priority=\"60\"><match type=\"string\" offset=\"0\" "
           "value=\"VELMO sound project file format\"/></magic>\n"
           "    <icon name=\"velmo\"/>\n"
           "    <glob pattern=\"*.vlm\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string desktopEntryText(const std::string& command) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           textOf(textId::programTitle) + "\n" +
           inBothLanguages(textId::desktopEntryComment, "Comment=", "Comment[ru]=", "\n") +
           "Exec=" + command +
           "\n"
           "Icon=velmo\n"
           "MimeType=" +
           mimeType +
           ";\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;\n";
}

std::string iconPng(int32_t size) {
    auto icon = loadResourceBitmap(programIcon);
    if (!icon)
        return {};
    bitmap sized(size, size, white);
    if (size == icon->width() && size == icon->height()) {
        sized = *icon;
    } else {
        deviceContext dc(sized);
        dc.stretchCopy(sized.bounds(), deviceContext(const_cast<bitmap&>(*icon)), icon->bounds());
    }
    return pngBytes(sized);
}

result<void> registerFileType(const std::string& programPath, const std::string& dataHome) {
    const std::string mimePackage = mimePackageText();
    const std::string desktopEntry = desktopEntryText(openCommand(programPath));
    bool mimeChanged = false, entryChanged = false, iconChanged = false;
    if (!writeIfChanged(dataHome + "/mime/packages/velmo.xml", mimePackage, mimeChanged) ||
        !writeIfChanged(dataHome + "/applications/velmo.desktop", desktopEntry, entryChanged))
        return failure{{}, errno};
    for (int32_t size : iconSizes) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        if (!writeIcon(dataHome + "/icons/hicolor/" + folder + "/apps/velmo.png", size, iconChanged))
            return failure{{}, errno};
    }
    if (mimeChanged)
        runQuietly("update-mime-database", dataHome + "/mime");
    if (entryChanged)
        runQuietly("update-desktop-database", dataHome + "/applications");
    return success();
}

result<void> registerFileType() {
    const std::string program = programPath();
    if (program.empty())
        return failure{{}, errno};
    const std::string dataHome = dataHomeFolder();
    if (dataHome.empty())
        return failure{{}, errno};
    return registerFileType(program, dataHome);
}

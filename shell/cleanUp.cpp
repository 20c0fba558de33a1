#include "shell/cleanUp.h"

#include "base/folderWalker.h"
#include "base/texts.h"
#include "browsers/folderListing.h"
#include "engine/projectContext.h"
#include "engine/soundProject.h"

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folded names of the WAV files the project files of the folder stand for.
std::set<std::u32string> renderedNames(const std::string& projectFolder, const std::function<void()>& pump) {
    std::set<std::u32string> names;
    folderWalker reader(projectFolder);
    while (const char* name = reader.next()) {
        // A project file counts through a link too; a directory never does.
        if (hasExtension(name, "vlm") && reader.regularFile(name, linkRule::follow)) {
            std::string_view full = name;
            names.insert(foldedName(projectWavName(std::string(full.substr(0, full.size() - 4)))));
        }
        if (pump)
            pump();
    }
    return names;
}

} // namespace

cleanUpResult cleanTemporaryFiles(const projectContext& places, const soundProject* open,
                                  const std::function<void()>& pump) {
    cleanUpResult result;
    const std::set<std::u32string> rendered = renderedNames(places.prjPath, pump);
    const std::u32string openWav = open ? foldedName(projectWavName(open->name)) : std::u32string();

    folderWalker reader(places.wavPath);
    std::vector<std::string> doomed;
    while (const char* name = reader.next()) {
        if (rendered.count(foldedName(name)) && reader.regularFile(name, linkRule::asItself))
            doomed.push_back(name);
        if (pump)
            pump();
    }

    for (const std::string& name : doomed) {
        // Looked at again just before: while messages were pumped the file may have gone or
        // been replaced by something that is not the user's sound to lose.
        struct stat info;
        if (fstatat(reader.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                result.failed = true;
        } else if (!S_ISREG(info.st_mode) || unlinkat(reader.fd(), name.c_str(), 0) != 0) {
            result.failed = true;
        } else {
            result.freedBytes += uint64_t(info.st_size);
            if (open && foldedName(name) == openWav)
                result.openProjectWavDeleted = true;
        }
        if (pump)
            pump();
    }

    places.out.showMessage(formatText(textId::cleanUpDone, {std::to_string(result.freedBytes / 1024)}),
                           messageIcon::information);
    if (result.failed)
        places.out.showMessage(textOf(textId::cleanUpFailed), messageIcon::warning);
    return result;
}

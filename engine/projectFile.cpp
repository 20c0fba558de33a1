/*
 * Moves projects between memory and their file format, and ties a project to its name, its folder
 * and its rendered WAV. One writer and one reader serve both files on disk and the byte states
 * kept in memory, so a change to the format must be made in both and reaches both uses. The
 * modified flag says whether closing has to ask, and wavStale whether the WAV still needs deleting
 * after a change. Loading fills the project as it reads, so a project whose load failed may hold
 * some of the tracks and should be thrown away.
 */
#include "engine/projectFile.h"

#include "base/regularFile.h"
#include "engine/binaryIo.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/safeFile.h"
#include "engine/soundProject.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A track record takes at least its number byte and its effect count; an effect record at least
// its type byte.
constexpr uint64_t smallestTrackRecord = 5;
constexpr uint64_t smallestEffectRecord = 1;
// Far beyond any project a user composes, yet a bound on what a load reads through.
constexpr uint64_t largestProjectFile = uint64_t(64) << 20;

// The counts are written ahead of what they count, so the effects are added up before the first
// byte goes out. Any failed write ends the work at once and leaves a partial stream for the caller
// to discard.
bool writeProject(std::FILE* file, const soundProject& project) {
    uint32_t effectTotal = 0;
    for (auto& track : project.tracks)
        effectTotal += static_cast<uint32_t>(track->effects.size());
    if (std::fwrite(projectMagic, 1, sizeof projectMagic, file) != sizeof projectMagic ||
        !writeU8(file, projectVersion) || !writeU32(file, static_cast<uint32_t>(project.tracks.size())) ||
        !writeU32(file, effectTotal))
        return false;
    for (auto& track : project.tracks) {
        if (!writeU8(file, track->number) || !writeU32(file, static_cast<uint32_t>(track->effects.size())))
            return false;
        for (auto& effect : track->effects) {
            // Bit 7 carries the enabled flag, so a type code has to stay below 0x80: type 3 is
            // written as 0x83 when enabled and 0x03 when not.
            if (!writeU8(file, uint8_t(effect->typeCode | (effect->enabled ? 0x80 : 0))) ||
                !effect->save(file))
                return false;
        }
    }
    return true;
}

// The open error with a second line: the file and why, so that the user can mend it.
std::string openErrorText(const std::string& path, const std::string& reason) {
    return formatText(textId::projectOpenFailedBecause, {path, reason});
}

// Why a project file could not be opened for reading, in the system's words where it has them.
std::string openFailureReason(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode))
        return textOf(textId::notARegularFile);
    if (uint64_t(info.st_size) > largestProjectFile)
        return std::strerror(EFBIG);
    // O_NONBLOCK keeps this from hanging if a pipe has taken the file's place since the stat.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return textOf(textId::fileChangedWhileOpening);
}

// The project's tracks from a stream at the file's start; reports what is wrong. The path, when
// known, names the file in the messages.
bool readProject(std::FILE* file, soundProject& project, const projectContext& context,
                 const std::string& path = {}) {
    auto formatError = [&context] {
        context.out.showMessage(textOf(textId::projectFormatError), messageIcon::error);
        return false;
    };

    char magic[sizeof projectMagic];
    if (std::fread(magic, 1, sizeof magic, file) != sizeof magic ||
        std::memcmp(magic, projectMagic, sizeof magic) != 0)
        return formatError();
    uint8_t version = 0;
    if (!readU8(file, version))
        return formatError();
    // On Yes the rest is read with the same layout whatever the version byte says. A receiver that
    // answers No to everything, such as stderrMessages, therefore refuses such a file.
    if (version != projectVersion &&
        context.out.showMessage(textOf(textId::projectVersionQuestion), messageIcon::error,
                                messageButtons::yesNo) != messageAnswer::yes)
        return false;

    uint32_t trackCount = 0, effectTotal = 0;
    // Dividing the bytes left avoids an overflow that multiplying the count could cause: with 100
    // bytes left, at most 20 tracks are believed.
    if (!readU32(file, trackCount) || !readU32(file, effectTotal) ||
        trackCount > bytesLeft(file) / smallestTrackRecord)
        return formatError();

    for (uint32_t t = 0; t < trackCount; ++t) {
        auto track = std::make_unique<soundTrack>(context.numbers);
        uint32_t effectCount = 0;
        // The number stored in the file goes straight into the track, so a loaded track keeps the
        // one it was saved with.
        if (!readU8(file, track->number) || !readU32(file, effectCount) ||
            effectCount > bytesLeft(file) / smallestEffectRecord)
            return formatError();
        for (uint32_t e = 0; e < effectCount; ++e) {
            uint8_t tag = 0;
            if (!readU8(file, tag))
                return formatError();
            uint8_t typeCode = tag & 0x7F;
            // Only an effect's own load knows how long its payload is, so a type the factory
            // cannot make cannot be skipped, and the load ends here.
            auto effect = context.createEffect(typeCode, 0);
            if (!effect)
                return formatError();
            // ferror tells a failed read from data that ended too early or was not accepted.
            // States from memory have no path to name and get the plain message.
            if (!effect->load(file)) {
                const std::string reason =
                    std::ferror(file) ? std::strerror(EIO) : textOf(textId::projectFileCutOrDamaged);
                context.out.showMessage(path.empty() ? textOf(textId::projectOpenFailed)
                                                     : openErrorText(path, reason),
                                        messageIcon::error);
                return false;
            }
            effect->enabled = (tag & 0x80) != 0;
            track->effects.push_back(std::move(effect));
        }
        // The track joins the project only once all its effects are in.
        project.tracks.push_back(std::move(track));
    }

    return true;
}

} // namespace

void newProject(soundProject& project, const projectContext& context) {
    project.name = textOf(textId::newProjectName);
    auto track = std::make_unique<soundTrack>(context.numbers);
    track->effects.push_back(context.createEffect(typeGenerate, 0));
    project.tracks.push_back(std::move(track));
}

std::string projectFilePath(const soundProject& project, const projectContext& context) {
    return context.prjPath + project.name + ".vlm";
}

std::string projectWavName(const std::string& projectName) {
    return projectName + ".wav";
}

std::string projectWavPath(const std::string& wavFolder, const std::string& projectName) {
    return wavFolder + projectWavName(projectName);
}

std::string projectWavPath(const soundProject& project, const projectContext& context) {
    return projectWavPath(context.wavPath, project.name);
}

// wavStale makes the deletion happen once per rendering, however many edits follow. loadProject
// sets it too, so editing a loaded project leaves a WAV it found there alone.
void markChanged(soundProject& project, const projectContext& context) {
    project.modified = true;
    if (!project.wavStale) {
        std::remove(projectWavPath(project, context).c_str());
        project.wavStale = true;
    }
}

bool saveProject(soundProject& project, const std::string& path) {
    if (!replaceFile(path, [&project](std::FILE* file) { return writeProject(file, project); }))
        return false;
    // Cleared only after the replacement succeeded, so that after a failed save closeProject still
    // asks.
    project.modified = false;
    return true;
}

bool saveProject(soundProject& project, const projectContext& context) {
    return saveProject(project, projectFilePath(project, context));
}

bool loadProject(soundProject& project, const std::string& nameOrPath, const projectContext& context) {
    std::string path;
    // "/tmp/a.b.vlm" is opened as it stands and names the project "a.b", while "coin" is looked up
    // as coin.vlm in the project folder. The name is set before the file is opened, so it changes
    // even when the load fails. A later save by context goes to the project folder, not back to
    // the path given here.
    auto slash = nameOrPath.rfind('/');
    if (slash != std::string::npos) {
        path = nameOrPath;
        std::string fileName = nameOrPath.substr(slash + 1);
        auto dot = fileName.rfind('.');
        project.name = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    } else {
        path = context.prjPath + nameOrPath + ".vlm";
        project.name = nameOrPath;
    }

    fileCloser file{openRegularFile(path, largestProjectFile)};
    if (!file.file) {
        context.out.showMessage(openErrorText(path, openFailureReason(path)), messageIcon::error);
        return false;
    }
    if (!readProject(file.file, project, context, path))
        return false;
    // Whatever lies beside the file may be the sound of an older state of it, or of another
    // project of that name: PLAY renders what it has not written itself.
    project.wavStale = true;
    return true;
}

// The effect total in the header gives the count without walking the tracks. On failure the two
// counts may be unset or only partly filled, so use them only after true.
bool probeProjectFile(const std::string& path, uint32_t& trackCount, uint32_t& effectCount) {
    fileCloser file{openRegularFile(path, largestProjectFile)};
    if (!file.file)
        return false;
    char magic[sizeof projectMagic];
    uint8_t version;
    return std::fread(magic, 1, sizeof magic, file.file) == sizeof magic &&
           std::memcmp(magic, projectMagic, sizeof magic) == 0 && readU8(file.file, version) &&
           readU32(file.file, trackCount) && readU32(file.file, effectCount);
}

std::vector<unsigned char> projectBytes(const soundProject& project) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (!stream)
        return {};
    // fclose comes first in the condition below, so that the stream is closed even when writing
    // failed.
    bool written = writeProject(stream, project);
    // The stream's buffer and size are final only once it is closed, which may fail for memory.
    written = std::fclose(stream) == 0 && written;
    std::vector<unsigned char> bytes;
    if (written && buffer)
        bytes.assign(buffer, buffer + size);
    // The buffer of open_memstream belongs to the caller and is freed whether or not the writing
    // worked.
    std::free(buffer);
    return bytes;
}

bool projectFromBytes(soundProject& project, const std::vector<unsigned char>& bytes,
                      const projectContext& context) {
    if (bytes.empty())
        return false;
    // Opened for reading only, so the bytes are not written to despite the const_cast. The name is
    // not among them and remains the caller's to set.
    fileCloser stream{fmemopen(const_cast<unsigned char*>(bytes.data()), bytes.size(), "rb")};
    return stream.file && readProject(stream.file, project, context);
}

bool closeProject(soundProject& project, const projectContext& context) {
    if (project.modified) {
        switch (context.out.showMessageTitled(textOf(textId::saveChangesQuestion), project.name,
                                              messageIcon::warning, messageButtons::yesNoCancel, true)) {
        case messageAnswer::yes:
            // Changes the user chose to keep are never dropped by a save that failed.
            if (!saveProject(project, context)) {
                context.out.showMessage(textOf(textId::projectSaveError), messageIcon::error);
                return false;
            }
            break;
        case messageAnswer::no:
            break;
        // Cancel, like any answer other than Yes or No, keeps the project open and unchanged.
        default:
            return false;
        }
    }
    destroyProject(project);
    return true;
}

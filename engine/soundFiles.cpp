#include "engine/soundFiles.h"

#include "base/filePath.h"
#include "base/folderWalker.h"
#include "base/regularFile.h"
#include "base/texts.h"
#include "base/userFolders.h"
#include "base/wavFormat.h"
#include "engine/messages.h"
#include "engine/safeFile.h"
#include "engine/soundLibrary.h"
#include "engine/wavFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Frames decoded or encoded at once, whatever the channels.
constexpr size_t framesPerBlock = 4096;
// The rates an Opus stream is made at; any other is resampled to the last.
constexpr uint32_t opusRates[] = {8000, 12000, 16000, 24000, 48000};
// Part of every decoded file's name: a change of the decoding makes its files anew.
constexpr uint64_t decodingVersion = 1;
// A decoded file unused for this long goes when another is made: the files it stood for have
// mostly changed or gone by then, and one still wanted is decoded again.
constexpr std::time_t decodedFilesKeptFor = 30 * 24 * 3600;

// An open libsndfile handle, closed with the object.
class soundHandle {
public:
    soundHandle(const soundLibrary& library, SNDFILE* handle) : library(library), handle(handle) {}
    ~soundHandle() { close(); }
    soundHandle(const soundHandle&) = delete;
    soundHandle& operator=(const soundHandle&) = delete;

    SNDFILE* get() const { return handle; }
    // The library's own result of closing, which for a file being written says whether it is whole.
    int close() {
        int closed = handle ? library.close(handle) : 0;
        handle = nullptr;
        return closed;
    }

private:
    const soundLibrary& library;
    SNDFILE* handle;
};

std::string systemReason(int error) {
    return formatText(textId::soundFileUnreadable, {std::strerror(error)});
}

// A file the browser or the reader may open: a regular one, without waiting on a FIFO or a device.
result<std::FILE*> openSoundFile(const std::string& path, uint64_t* size) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return failure{systemReason(errno), errno};
    if (!S_ISREG(info.st_mode))
        return failure{textOf(textId::notARegularFile)};
    std::FILE* file = openRegularFile(path, UINT64_MAX, size);
    if (!file)
        return failure{systemReason(errno ? errno : EIO), errno};
    return file;
}

// Why the library could not open a file, as the browser says it.
std::string openFailureReason(const soundLibrary& library) {
    switch (library.errorNumber(nullptr)) {
    case SF_ERR_UNRECOGNISED_FORMAT:
    case SF_ERR_UNSUPPORTED_ENCODING:
        return textOf(textId::soundFormatUnsupported);
    case SF_ERR_SYSTEM:
        return formatText(textId::soundFileUnreadable, {library.errorText(nullptr)});
    default:
        return textOf(textId::soundFileDamaged);
    }
}

// Opens the file for the library from its start; info receives what its header says.
result<SNDFILE*> openForLibrary(const soundLibrary& library, std::FILE* file, SF_INFO& info) {
    const int fd = fileno(file);
    // The library takes the descriptor's offset for the start of the sound.
    if (lseek(fd, 0, SEEK_SET) != 0)
        return failure{systemReason(errno), errno};
    info = SF_INFO{};
    SNDFILE* handle = library.openFd(fd, SFM_READ, &info, SF_FALSE);
    if (!handle)
        return failure{openFailureReason(library)};
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0) {
        library.close(handle);
        return failure{textOf(textId::soundFileDamaged)};
    }
    return handle;
}

// The canonical mono WAV the program's reader takes as it is, with its format.
bool readsAsItIs(std::FILE* file, wavFormat& format) {
    return std::fseek(file, 0, SEEK_SET) == 0 && readWavHeader(file, wavHeaderRule::canonical, format) &&
           format.channels == 1;
}

uint32_t durationOf(uint64_t frames, uint32_t rate) {
    const uint64_t ms = uint64_t((long double)frames * 1000 / rate);
    return ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
}

// The library's own short name of a major format: "AU" of "AU (Sun/NeXT)".
std::string libraryFormatName(const soundLibrary& library, int major) {
    SF_FORMAT_INFO described{};
    described.format = major;
    if (library.command(nullptr, SFC_GET_FORMAT_INFO, &described, sizeof described) != 0 || !described.name)
        return textOf(textId::soundFormatUnsupported);
    std::string name = described.name;
    return name.substr(0, name.find(" ("));
}

std::string kindOf(const soundLibrary& library, int format) {
    const int major = format & SF_FORMAT_TYPEMASK, subtype = format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_FLAC)
        return textOf(textId::soundKindFlac);
    if (major == SF_FORMAT_OGG)
        return textOf(subtype == SF_FORMAT_OPUS ? textId::soundKindOpus : textId::soundKindVorbis);
    std::string name = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ? textOf(textId::soundKindWav)
                       : major == SF_FORMAT_AIFF                          ? textOf(textId::soundKindAiff)
                                                                          : libraryFormatName(library, major);
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return formatText(textId::soundKindBits, {name, "8"});
    case SF_FORMAT_PCM_16:
        return formatText(textId::soundKindBits, {name, "16"});
    case SF_FORMAT_PCM_24:
        return formatText(textId::soundKindBits, {name, "24"});
    case SF_FORMAT_PCM_32:
        return formatText(textId::soundKindBits, {name, "32"});
    case SF_FORMAT_FLOAT:
        return formatText(textId::soundKindFloat, {name, "32"});
    case SF_FORMAT_DOUBLE:
        return formatText(textId::soundKindFloat, {name, "64"});
    default:
        return name;
    }
}

// 64-bit FNV-1a, for the names of decoded files.
struct nameHash {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const void* data, size_t n) {
        auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
    template <class number> void add(number n) { add(&n, sizeof n); }
};

// The folder of decoded sounds with its slash, made when missing; failure: why there is none.
result<std::string> decodedFolder() {
    const std::string cache = cacheHomeFolder();
    if (cache.empty())
        return failure{textOf(textId::noDecodedSoundsFolder)};
    std::string folder = cache;
    for (const char* part : {"", "/velmo", "/decoded"}) {
        folder += part;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return failure{formatText(textId::decodedSoundsFolderNotMade, {folder, std::strerror(errno)}),
                           errno};
    }
    return folder + "/";
}

// The decoded file's name: the same file, unchanged, always has the same one.
std::string decodedName(const std::string& path, const struct stat& info) {
    nameHash hash;
    char* real = realpath(path.c_str(), nullptr);
    const std::string resolved = real ? real : path;
    std::free(real);
    hash.add(resolved.data(), resolved.size());
    hash.add(uint64_t(info.st_dev));
    hash.add(uint64_t(info.st_ino));
    hash.add(int64_t(info.st_size));
    hash.add(int64_t(info.st_mtim.tv_sec));
    hash.add(int64_t(info.st_mtim.tv_nsec));
    hash.add(decodingVersion);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.wav", static_cast<unsigned long long>(hash.value));
    return name;
}

// Removes the decoded files of the folder that nobody used for a long time.
void sweepUnusedDecodedFiles(const std::string& folder) {
    folderWalker walker(folder);
    const std::time_t now = std::time(nullptr);
    while (const char* name = walker.next()) {
        const std::optional<regularFileStatus> status = walker.regularFile(name, linkRule::asItself);
        const std::string_view entry = name;
        if (status && entry.size() == 20 && entry.substr(16) == ".wav" &&
            now - status->modified > decodedFilesKeptFor)
            unlinkat(walker.fd(), name, 0);
    }
}

std::string notDecoded(const std::string& path, const std::string& reason) {
    const size_t slash = path.rfind('/');
    return formatText(textId::soundFileNotDecoded,
                      {slash == std::string::npos ? path : path.substr(slash + 1), reason});
}

// Decodes the open file to 16-bit mono at target: each frame's mean, made 16-bit by the library
// (rounded, and clipped where a float sound goes past full scale).
result<void> decodeTo(const soundLibrary& library, std::FILE* file, const std::string& path,
                      const std::string& target) {
    SF_INFO info;
    result<SNDFILE*> opened = openForLibrary(library, file, info);
    if (!opened) {
        // What no reader knows is the bad format the program's own reader has always named.
        if (opened.error().message == textOf(textId::soundFormatUnsupported))
            return failure{textOf(textId::badWavFileFormat)};
        return failure{notDecoded(path, opened.error().message)};
    }
    soundHandle in(library, *opened);

    fileReplacement replacement;
    if (!replacement.open(target, false))
        return failure{notDecoded(path, systemReason(errno)), errno};
    SF_INFO outInfo{};
    outInfo.samplerate = info.samplerate;
    outInfo.channels = 1;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    soundHandle out(library, library.openFd(fileno(replacement.file()), SFM_WRITE, &outInfo, SF_FALSE));
    if (!out.get())
        return failure{notDecoded(path, library.errorText(nullptr))};
    library.command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const size_t channels = size_t(info.channels);
    std::vector<float> frames(framesPerBlock * channels), mono(framesPerBlock);
    for (uint64_t done = 0;;) {
        const sf_count_t got = library.readFloat(in.get(), frames.data(), sf_count_t(framesPerBlock));
        if (got <= 0)
            break;
        // The reader's header holds sizes in 32 bits; counted as decoded, since a damaged header
        // may claim any length.
        done += uint64_t(got);
        if (36 + done * 2 > UINT32_MAX)
            return failure{textOf(textId::soundTooLongForWav)};
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = frames.data() + size_t(f) * channels;
            float sum = 0;
            for (size_t c = 0; c < channels; ++c)
                sum += frame[c];
            mono[size_t(f)] = channels == 1 ? sum : sum / float(channels);
        }
        if (library.writeFloat(out.get(), mono.data(), got) != got)
            return failure{notDecoded(path, library.errorText(out.get()))};
    }
    // A stream the library could not decode to its end is damaged: no part of it is kept.
    if (library.errorNumber(in.get()) != SF_ERR_NO_ERROR)
        return failure{notDecoded(path, textOf(textId::soundFileDamaged))};
    if (out.close() != 0)
        return failure{notDecoded(path, library.errorText(nullptr))};
    if (!replacement.commit())
        return failure{notDecoded(path, systemReason(errno)), errno};
    return success();
}

} // namespace

result<soundFileFacts> readSoundFileFacts(const std::string& path) {
    uint64_t size = 0;
    result<std::FILE*> opened = openSoundFile(path, &size);
    if (!opened)
        return opened.error();
    fileCloser file{*opened};
    soundFileFacts facts;
    wavFormat format;
    if (readsAsItIs(file.file, format)) {
        // Only what the file holds plays, however much the header claims.
        const uint64_t held = size > format.dataOffset ? size - format.dataOffset : 0;
        facts.sampleRate = format.rate;
        facts.channels = 1;
        facts.frames = std::min(format.dataBytes, held) / format.frameBytes();
        facts.durationMs = durationOf(facts.frames, facts.sampleRate);
        facts.kind =
            formatText(textId::soundKindBits, {textOf(textId::soundKindWav), format.bits == 8 ? "8" : "16"});
        return facts;
    }
    result<const soundLibrary*> library = loadSoundLibrary();
    if (!library)
        return library.error();
    SF_INFO info;
    result<SNDFILE*> handle = openForLibrary(**library, file.file, info);
    if (!handle)
        return handle.error();
    soundHandle closer(**library, *handle);
    facts.sampleRate = uint32_t(info.samplerate);
    facts.channels = info.channels;
    facts.frames = uint64_t(info.frames);
    facts.durationMs = durationOf(facts.frames, facts.sampleRate);
    facts.kind = kindOf(**library, info.format);
    return facts;
}

namespace {

// Where the decoded copy of an open file that is not read as it is lies, or why it cannot lie.
result<std::string> decodedPathOf(std::FILE* file, const std::string& path) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
        return failure{notDecoded(path, systemReason(errno)), errno};
    result<std::string> folder = decodedFolder();
    if (!folder)
        return failure{notDecoded(path, folder.error().message), folder.error().systemError};
    return *folder + decodedName(path, info);
}

} // namespace

bool needsSoundLibrary(const std::string& path) {
    result<std::FILE*> opened = openSoundFile(path, nullptr);
    if (!opened)
        return false;
    fileCloser file{*opened};
    wavFormat format;
    if (readsAsItIs(file.file, format))
        return false;
    result<std::string> decoded = decodedPathOf(file.file, path);
    return decoded && !wavFile::isComplete(*decoded);
}

result<std::string> soundFileForReader(const std::string& path) {
    result<std::FILE*> opened = openSoundFile(path, nullptr);
    if (!opened)
        return path;
    fileCloser file{*opened};
    wavFormat format;
    if (readsAsItIs(file.file, format))
        return path;

    result<std::string> decodedPath = decodedPathOf(file.file, path);
    if (!decodedPath)
        return decodedPath.error();
    const std::string& decoded = *decodedPath;
    const std::string folder = folderOf(decoded);
    // Decoded before, by this process or another; its time says that it is still in use.
    if (utimensat(AT_FDCWD, decoded.c_str(), nullptr, 0) == 0 && wavFile::isComplete(decoded))
        return decoded;

    result<const soundLibrary*> library = loadSoundLibrary();
    if (!library)
        return library.error();
    if (result<void> made = decodeTo(**library, file.file, path, decoded); !made)
        return made.error();
    if (!wavFile::isComplete(decoded))
        return failure{notDecoded(path, textOf(textId::soundFileDamaged))};
    sweepUnusedDecodedFiles(folder);
    return decoded;
}

namespace {

// The extension of the name's last part, in small letters, without the dot; empty when none.
std::string extensionOfName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    return extension;
}

} // namespace

bool hasSoundFileExtension(const std::string& name) {
    static constexpr const char* known[] = {"wav",  "wave", "flac", "ogg", "oga", "opus", "aif", "aiff",
                                            "aifc", "au",   "snd",  "caf", "w64", "rf64", "mp3"};
    const std::string extension = extensionOfName(name);
    return std::find(std::begin(known), std::end(known), extension) != std::end(known);
}

std::optional<exportFormat> exportFormatNamed(const std::string& name) {
    if (name == "wav")
        return exportFormat::wav16;
    if (name == "flac")
        return exportFormat::flac;
    if (name == "ogg")
        return exportFormat::oggVorbis;
    if (name == "opus")
        return exportFormat::opus;
    return std::nullopt;
}

std::optional<exportFormat> exportFormatOfName(const std::string& path) {
    return exportFormatNamed(extensionOfName(path));
}

const char* extensionOf(exportFormat format) {
    switch (format) {
    case exportFormat::wav16:
    case exportFormat::wav24:
        return ".wav";
    case exportFormat::flac:
    case exportFormat::flac24:
        return ".flac";
    case exportFormat::oggVorbis:
        return ".ogg";
    case exportFormat::opus:
        return ".opus";
    }
    return ".wav";
}

namespace {

failure notMade(const std::string& reason = {}, int error = 0) {
    return failure{reason.empty() ? textOf(textId::soundFileNotMade)
                                  : formatText(textId::soundFileNotMadeBecause, {reason}),
                   error};
}

int libraryFormatOf(exportFormat format) {
    switch (format) {
    case exportFormat::wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case exportFormat::flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case exportFormat::flac24:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case exportFormat::oggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case exportFormat::opus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case exportFormat::wav16:
        break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// Keeps the last text said, for a failure to carry it.
class keptMessage final : public messages {
public:
    messageAnswer show(const std::string& said, const std::string&, messageIcon, messageButtons,
                       bool) override {
        text = said;
        return messageAnswer::ok;
    }
    std::string text;
};

// Copies the rendered file as it is, which already is the 16-bit WAV asked for.
result<void> copyWhole(std::FILE* rendered, const std::string& target) {
    if (std::fseek(rendered, 0, SEEK_SET) != 0)
        return notMade({}, errno);
    bool readFailed = false;
    const bool copied = replaceFile(target, [&](std::FILE* out) {
        char block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, rendered)) > 0)
            if (std::fwrite(block, 1, got, out) != got)
                return false;
        readFailed = std::ferror(rendered) != 0;
        return !readFailed;
    });
    if (!copied)
        return notMade({}, readFailed ? EIO : errno);
    return success();
}

// The rendered samples, count of them, into the library's open file.
result<void> encodeSamples(const soundLibrary& library, SNDFILE* out, std::FILE* rendered, uint64_t count) {
    std::vector<unsigned char> bytes(framesPerBlock * 2);
    std::vector<short> samples(framesPerBlock);
    for (uint64_t done = 0; done < count;) {
        const size_t n = size_t(std::min<uint64_t>(count - done, framesPerBlock));
        if (std::fread(bytes.data(), 2, n, rendered) != n)
            return notMade({}, EIO);
        for (size_t i = 0; i < n; ++i)
            samples[i] = short(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
        if (library.writeShort(out, samples.data(), sf_count_t(n)) != sf_count_t(n))
            return notMade(library.errorText(out));
        done += n;
    }
    return success();
}

// The rendered sound at rate, made by the WAV-file effect's resampling, into the library's file.
result<void> encodeResampled(const soundLibrary& library, SNDFILE* out, const std::string& rendered,
                             uint32_t fromRate, uint64_t count, uint32_t rate) {
    const uint64_t lengthMs = (count * 1000 + fromRate - 1) / fromRate;
    const uint64_t wanted = count * rate / fromRate;
    if (lengthMs > UINT32_MAX)
        return notMade({}, EFBIG);
    keptMessage said;
    wavStretch stretch;
    if (!stretch.open(rendered, rate, 0, uint32_t(lengthMs), said))
        return notMade(said.text);
    std::vector<float> samples(framesPerBlock);
    for (uint64_t done = 0; done < wanted;) {
        const size_t n = size_t(std::min<uint64_t>(wanted - done, framesPerBlock));
        std::fill_n(samples.begin(), n, 0.0f);
        stretch.addTo(done, samples.data(), n);
        for (size_t i = 0; i < n; ++i)
            samples[i] /= 32768.0f;
        if (library.writeFloat(out, samples.data(), sf_count_t(n)) != sf_count_t(n))
            return notMade(library.errorText(out));
        done += n;
    }
    return success();
}

} // namespace

result<void> exportRenderedSound(const std::string& renderedWav16, const std::string& target,
                                 const exportChoice& choice) {
    uint64_t size = 0;
    fileCloser rendered{openRegularFile(renderedWav16, UINT64_MAX, &size)};
    if (!rendered.file)
        return notMade({}, errno ? errno : ENOENT);
    wavFormat format;
    if (!readWavHeader(rendered.file, wavHeaderRule::canonical, format) || format.channels != 1 ||
        format.bits != 16)
        return notMade(textOf(textId::badWavFileFormat));
    if (format.rate != choice.sampleRate)
        return notMade({}, EINVAL);
    if (choice.format == exportFormat::wav16)
        return copyWhole(rendered.file, target);

    const uint64_t held = size > format.dataOffset ? size - format.dataOffset : 0;
    const uint64_t count = std::min(format.dataBytes, held) / 2;
    uint32_t rate = format.rate;
    if (choice.format == exportFormat::opus &&
        std::find(std::begin(opusRates), std::end(opusRates), rate) == std::end(opusRates))
        rate = opusRates[std::size(opusRates) - 1];

    result<const soundLibrary*> loaded = loadSoundLibrary();
    if (!loaded)
        return notMade(loaded.error().message);
    const soundLibrary& library = **loaded;
    fileReplacement replacement;
    if (!replacement.open(target))
        return notMade({}, errno);
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = 1;
    info.format = libraryFormatOf(choice.format);
    soundHandle out(library, library.openFd(fileno(replacement.file()), SFM_WRITE, &info, SF_FALSE));
    if (!out.get())
        return notMade(library.errorText(nullptr));
    if (choice.format == exportFormat::oggVorbis || choice.format == exportFormat::opus) {
        double quality = std::clamp(choice.quality, 0.0, 1.0);
        library.command(out.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    result<void> encoded = rate == format.rate
                               ? encodeSamples(library, out.get(), rendered.file, count)
                               : encodeResampled(library, out.get(), renderedWav16, format.rate, count, rate);
    if (!encoded)
        return encoded;
    if (out.close() != 0)
        return notMade(library.errorText(nullptr));
    if (!replacement.commit())
        return notMade({}, errno);
    return success();
}

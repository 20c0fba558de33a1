/*
 * Gives a rendering its memory checks, messages and progress text, and remembers which sound file
 * it wrote last. Buffers grow through the context's memory probe, and a refusal becomes a failure
 * whose message report can show. renderProject calls rememberWritten after a successful write;
 * renderAndPlay later asks wroteSoundOf, which compares path, sample rate, project bytes and file
 * stamp to decide whether the file can be played without rendering again.
 */
#include "engine/renderContext.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

uint64_t systemFreeMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    // UINT64_MAX stands for an unknown amount, so a failed probe reads as plenty rather than none.
    if (!f)
        return UINT64_MAX;
    char line[256];
    uint64_t kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            kib = value;
            found = true;
            break;
        }
    }
    std::fclose(f);
    if (!found) {
        long pages = sysconf(_SC_AVPHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : UINT64_MAX;
    }
    return kib * 1024;
}

void renderContext::clampNonNegative(int32_t& first, int32_t& second) {
    bool corrected = false;
    for (int32_t* value : {&first, &second}) {
        if (*value < 0) {
            *value = 0;
            corrected = true;
        }
    }
    // Only set here, never cleared: renderProject resets it before the tracks run, so one
    // correction marks the whole rendering.
    if (corrected)
        paramsCorrected = true;
}

void renderContext::reportProgress(const char* displayName) {
    if (renderTrackIndex < 0 || !host.popupOpen())
        return;
    char track[16];
    // The index counts from 0 and the text from 1: index 0 shows 001.
    std::snprintf(track, sizeof track, "%03u", static_cast<unsigned>(renderTrackIndex + 1));
    host.setProgressText(formatText(textId::renderProgress, {track, displayName}));
}

std::string outOfMemoryText(uint64_t available) {
    char kib[8];
    // The KiB left over after the whole MiB, 0 to 1023: 5250048 bytes give 5 and 007.
    std::snprintf(kib, sizeof kib, "%03llu", static_cast<unsigned long long>((available >> 10) % 1024));
    return formatText(textId::outOfMemory, {std::to_string(available >> 20), kib});
}

bool renderContext::reportOutOfMemory() {
    showMessage(outOfMemoryText(freeMemory()), messageIcon::error);
    return false;
}

bool renderContext::report(const failure& problem) {
    showMessage(problem.message, messageIcon::error);
    return false;
}

bool renderContext::reportTooLong() {
    showMessage(tooLongText, messageIcon::error);
    return false;
}

namespace {

// The callers probe the free memory again after the refusal, so the figure shown can differ from
// the one that refused.
failure refusalOf(uint64_t count, uint64_t freeBytes) {
    return failure{count > maxSampleCount ? tooLongText : outOfMemoryText(freeBytes)};
}

} // namespace

result<void> renderContext::grow(sampleBuffer& buffer, uint64_t count) {
    if (!growBuffer(buffer, count, memory))
        return refusalOf(count, freeMemory());
    return success();
}

result<void> renderContext::allocate(sampleBuffer& buffer, uint64_t count) {
    if (!allocateBuffer(buffer, count, memory))
        return refusalOf(count, freeMemory());
    return success();
}

void renderContext::shrink(sampleBuffer& buffer) const {
    shrinkBuffer(buffer, memory);
}

bool renderContext::fits(uint64_t bytes) const {
    return fitsInMemory(bytes, memory);
}

std::optional<fileStamp> stampOf(const std::string& path) {
    struct stat info;
    // stat follows links, so a link gets the stamp of the file it leads to.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileStamp{info.st_dev, info.st_ino, info.st_size,
                     int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void renderContext::rememberWritten(const std::string& path, std::vector<unsigned char> projectBytes) {
    std::optional<fileStamp> stamp = stampOf(path);
    // Bytes of no project match none: a project that cannot be written is never taken as rendered.
    if (!stamp || projectBytes.empty()) {
        lastWritten.reset();
        return;
    }
    lastWritten = writtenSound{path, std::move(projectBytes), sampleRate, *stamp};
}

bool renderContext::wroteSoundOf(const std::string& path,
                                 const std::vector<unsigned char>& projectBytes) const {
    // The comparisons in memory come first, so the disk is asked only when they all agree.
    if (!lastWritten || lastWritten->path != path || lastWritten->sampleRate != sampleRate ||
        projectBytes.empty() || lastWritten->projectBytes != projectBytes)
        return false;
    std::optional<fileStamp> stamp = stampOf(path);
    return stamp && *stamp == lastWritten->stamp;
}

#pragma once
// Everything a rendering needs, handed down to every effect: the sample rate, where WAV-file
// effects and the noise effect read, the host that shows progress and plays, the receiver of
// messages, and the state a rendering keeps (the track being rendered, whether a parameter was
// corrected, the noise file's position). Whoever renders owns one; the program keeps its own for
// the whole run, so the noise goes on where the last rendering left it.

#include "base/result.h"
#include "engine/messages.h"
#include "engine/renderHost.h"
#include "engine/sampleBuffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class captureService;

// MemAvailable of /proc/meminfo, or the free pages when it is missing.
uint64_t systemFreeMemory();
// The out-of-memory message with the free physical memory in it.
std::string outOfMemoryText(uint64_t freeBytes);
// The message of a sound longer than a 16-bit WAV file's 32-bit sizes can hold, whatever the
// memory: the catalog's text, read-only.
inline const std::string& tooLongText = textOf(textId::soundTooLongForWav);

// What the noise effects share across renderings.
struct noiseState {
    bool warningShown = false;
    uint32_t samplesRead = 0;
    // The pseudo-random noise of a missing noise file; never seeded, the same on every run.
    uint32_t randomState = 1;
};

// Which file a path names and how it was last written: a file replaced, rewritten or touched since
// has another stamp.
struct fileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const fileStamp&) const = default;
};
// The stamp of the regular file at path; none when there is none.
std::optional<fileStamp> stampOf(const std::string& path);

// A sound file a rendering wrote, with what it was made from.
struct writtenSound {
    std::string path;
    std::vector<unsigned char> projectBytes; // the project as its file would hold it
    uint32_t sampleRate = 0;
    fileStamp stamp;
};

class renderContext {
public:
    renderContext(renderHost& host, messages& out) : host(host), out(out) {}
    renderContext(const renderContext&) = delete;
    renderContext& operator=(const renderContext&) = delete;

    // Sets each of the two parameters that is negative to 0, and then paramsCorrected.
    void clampNonNegative(int32_t& first, int32_t& second);
    // Shows "computing ... track ... effect" in the progress window while a rendering runs.
    void reportProgress(const char* displayName);
    // Shows the out-of-memory message with the free physical memory; always returns false.
    bool reportOutOfMemory();
    // Shows that the sound is too long for a WAV file; always returns false.
    bool reportTooLong();
    // Shows a failure's message as an error; always returns false.
    bool report(const failure& problem);
    // growBuffer and allocateBuffer against this context's free memory. A refusal says why: the
    // too-long message for more samples than a WAV file holds, else the out-of-memory one.
    [[nodiscard]] result<void> grow(sampleBuffer& buffer, uint64_t count);
    [[nodiscard]] result<void> allocate(sampleBuffer& buffer, uint64_t count);
    // shrinkBuffer and fitsInMemory against this context's free memory.
    void shrink(sampleBuffer& buffer) const;
    [[nodiscard]] bool fits(uint64_t bytes) const;
    uint64_t freeMemory() const { return memory(); }

    messageAnswer showMessage(const std::string& text, messageIcon icon,
                              messageButtons buttons = messageButtons::ok) {
        return out.showMessage(text, icon, buttons);
    }
    bool rendering() const { return renderTrackIndex >= 0; }
    // Remembers the file just written at path as the sound of the project whose bytes are given,
    // at this context's rate.
    void rememberWritten(const std::string& path, std::vector<unsigned char> projectBytes);
    // Whether the file at path is the very one this context wrote last, for a project of these
    // bytes at this context's rate: only such a file is the project's sound as it stands.
    bool wroteSoundOf(const std::string& path, const std::vector<unsigned char>& projectBytes) const;

    uint32_t sampleRate = 22050;
    std::string wavPath;   // the WAV folder, ending with '/'
    std::string noiseFile; // raw signed 16-bit mono noise
    memoryProbe memory = systemFreeMemory;
    renderHost& host;
    messages& out;
    // The microphone of the recording effect; none where nothing can record.
    captureService* capture = nullptr;

    // Index of the track being rendered, -1 when no rendering runs.
    int32_t renderTrackIndex = -1;
    // Some parameter was out of range and corrected during the current rendering.
    bool paramsCorrected = false;
    // The sound now handed to the player was started looping.
    bool loopPlayback = false;
    noiseState noise;
    // The last sound this context wrote; none before the first.
    std::optional<writtenSound> lastWritten;
};

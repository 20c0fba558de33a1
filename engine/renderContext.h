#pragma once
// Everything a rendering needs, handed down to every effect: the sample rate, where WAV-file
// effects and the noise effect read, the host that shows progress and plays, the receiver of
// messages, and the state a rendering keeps (the track being rendered, whether a parameter was
// corrected, the noise file's position). Whoever renders owns one; the program keeps its own for
// the whole run, so the noise goes on where the last rendering left it.

#include "engine/messages.h"
#include "engine/renderHost.h"
#include "engine/sampleBuffer.h"

#include <cstdint>
#include <string>

class captureService;

// MemAvailable of /proc/meminfo, or the free pages when it is missing.
uint64_t systemFreeMemory();
// The out-of-memory message with the free physical memory in it.
std::string outOfMemoryText(uint64_t freeBytes);

// What the noise effects share across renderings.
struct noiseState {
    bool warningShown = false;
    uint32_t samplesRead = 0;
    // The pseudo-random noise of a missing noise file; never seeded, the same on every run.
    uint32_t randomState = 1;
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
    // growBuffer, allocateBuffer, shrinkBuffer and fitsInMemory against this context's free memory.
    [[nodiscard]] bool grow(sampleBuffer& buffer, uint64_t count) const;
    [[nodiscard]] bool allocate(sampleBuffer& buffer, uint64_t count) const;
    void shrink(sampleBuffer& buffer) const;
    [[nodiscard]] bool fits(uint64_t bytes) const;
    uint64_t freeMemory() const { return memory(); }

    messageAnswer showMessage(const std::string& text, messageIcon icon,
                              messageButtons buttons = messageButtons::ok) {
        return out.showMessage(text, icon, buttons);
    }
    bool rendering() const { return renderTrackIndex >= 0; }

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
};

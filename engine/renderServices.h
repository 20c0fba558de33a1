#pragma once
// The small services effects and editors call while a project is rendered or changed.

#include <cstdint>
#include <string>

class soundProject;

// Index of the track being rendered, -1 when no rendering runs.
extern int32_t renderTrackIndex;
// Some parameter was out of range and corrected during the current rendering.
extern bool paramsCorrected;

// Sets each of the two parameters that is negative to 0, and then paramsCorrected.
void clampNonNegative(int32_t& first, int32_t& second);

// Shows "computing ... track ... effect" in the progress window while a rendering runs.
void reportProgress(const char* displayName);

// Shows the out-of-memory message with the free physical memory; always returns false.
bool reportOutOfMemory();

// The project's content changed: mark it modified and delete its rendered WAV file once.
void markChanged(soundProject& project);

// wavPath + name + ".wav".
std::string projectWavPath(const soundProject& project);

// Free physical memory in bytes; tests may replace the probe.
uint64_t availablePhysicalMemory();
using memoryProbe = uint64_t (*)();
void setMemoryProbe(memoryProbe probe); // nullptr restores /proc/meminfo

#pragma once
// The working buffer of a track: float samples on the signed 16-bit scale (full scale 32767).

#include <cstdint>

// Free physical memory in bytes.
using memoryProbe = uint64_t (*)();
#include <vector>

using sampleBuffer = std::vector<float>;

// Grows the buffer to count samples, the new ones zero. A smaller count leaves it as it is.
// Returns false, with the buffer unchanged, when the memory cannot hold it; the caller reports that.
[[nodiscard]] bool growBuffer(sampleBuffer& buffer, uint32_t count, memoryProbe freeMemory);

// Replaces the buffer's content by count zero samples; false (buffer unchanged) when memory is short.
[[nodiscard]] bool allocateBuffer(sampleBuffer& buffer, uint32_t count, memoryProbe freeMemory);

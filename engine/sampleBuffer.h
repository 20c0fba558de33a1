#pragma once
// The working buffer of a track: float samples on the signed 16-bit scale (full scale 32767).

#include <cstddef>
#include <cstdint>

// Free physical memory in bytes.
using memoryProbe = uint64_t (*)();
#include <vector>

using sampleBuffer = std::vector<float>;

// The longest sound a WAV file can hold: its header counts 36 + 2 bytes per sample in 32 bits.
// Every buffer stays within it, so that a count of samples also fits in 32 bits.
inline constexpr uint64_t maxSampleCount = (UINT32_MAX - 36) / 2;

// Asks for huge pages for a block of memory not yet touched, when it is large enough to hold some.
void adviseHugePages(const void* data, size_t bytes);

// Whether bytes more can be taken from the free memory now.
[[nodiscard]] bool fitsInMemory(uint64_t bytes, memoryProbe freeMemory);

// Grows the buffer to count samples, the new ones zero. A smaller count leaves it as it is.
// Growing past the capacity moves the sound into a new block of exactly count samples, and both
// blocks must fit in the free memory. Returns false, with the buffer unchanged, when the memory
// cannot hold that or the count is above maxSampleCount; the caller reports that.
[[nodiscard]] bool growBuffer(sampleBuffer& buffer, uint64_t count, memoryProbe freeMemory);

// Replaces the buffer's content by count zero samples, taken as a new block while the old one
// still lives; false (buffer unchanged) when memory is short or the count above maxSampleCount.
[[nodiscard]] bool allocateBuffer(sampleBuffer& buffer, uint64_t count, memoryProbe freeMemory);

// Takes room for count samples, the sound left as it is; false, with the buffer unchanged, when
// the block cannot be had. The caller checks the free memory first and reports a refusal.
[[nodiscard]] bool reserveBuffer(sampleBuffer& buffer, uint64_t count);

// Gives back the capacity beyond the size when the copy this takes fits in the free memory;
// otherwise leaves the buffer as it is. Either way the sound is the same.
void shrinkBuffer(sampleBuffer& buffer, memoryProbe freeMemory);

// The largest magnitude of n samples; NaNs count for nothing.
float largestMagnitude(const float* samples, size_t n);

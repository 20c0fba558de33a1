#include "engine/sampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace {

constexpr uintptr_t hugePage = uintptr_t(2) << 20;

} // namespace

// Sounds of seconds take megabytes; asking for huge pages before the memory is first touched saves
// most of the page faults of filling it.
void adviseHugePages(const void* data, size_t bytes) {
    if (bytes < 2 * hugePage)
        return;
    auto begin = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {

// Takes a block of exactly count samples, so that what was checked is what is taken (a vector left
// to grow by itself may take up to twice the size).
void reserveExactly(sampleBuffer& buffer, uint64_t count) {
    if (count <= buffer.capacity())
        return;
    buffer.reserve(size_t(count));
    adviseHugePages(buffer.data(), buffer.capacity() * sizeof(float));
}

constexpr uint64_t bytesOf(uint64_t samples) {
    return samples * sizeof(float);
}

} // namespace

// Linux promises memory it may not have: the program refuses an allocation larger than the free
// physical memory before asking for it, so a huge sound ends in a message, not in the OOM killer.
bool fitsInMemory(uint64_t bytes, memoryProbe freeMemory) {
    return bytes <= freeMemory();
}

bool growBuffer(sampleBuffer& buffer, uint64_t count, memoryProbe freeMemory) {
    if (count <= buffer.size())
        return true;
    if (count > maxSampleCount)
        return false;
    // Within the capacity only the added samples are touched; beyond it the whole sound moves to a
    // new block while the old one still holds it.
    uint64_t needed = count <= buffer.capacity() ? bytesOf(count - buffer.size())
                                                 : bytesOf(count) + bytesOf(buffer.capacity());
    if (!fitsInMemory(needed, freeMemory))
        return false;
    try {
        reserveExactly(buffer, count);
        buffer.resize(size_t(count), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool allocateBuffer(sampleBuffer& buffer, uint64_t count, memoryProbe freeMemory) {
    if (count > maxSampleCount || !fitsInMemory(bytesOf(count), freeMemory))
        return false;
    try {
        sampleBuffer fresh;
        reserveExactly(fresh, count);
        fresh.resize(size_t(count), 0.0f);
        buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool reserveBuffer(sampleBuffer& buffer, uint64_t count) {
    if (count > maxSampleCount)
        return false;
    // The one place a refused block shows: as false, never as an exception.
    try {
        buffer.reserve(size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void shrinkBuffer(sampleBuffer& buffer, memoryProbe freeMemory) {
    if (buffer.capacity() == buffer.size())
        return;
    if (buffer.empty()) {
        sampleBuffer().swap(buffer); // freeing takes nothing
        return;
    }
    // The copy and the old block live at once.
    if (!fitsInMemory(bytesOf(buffer.size()) + bytesOf(buffer.capacity()), freeMemory))
        return;
    try {
        buffer.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // the buffer keeps its capacity and its sound
    }
}

// Four running maxima let the loop use vector instructions; the largest is the same in any order.
float largestMagnitude(const float* samples, size_t n) {
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = std::max(lanes[lane], std::fabs(samples[i + size_t(lane)]));
    for (; i < n; ++i)
        lanes[0] = std::max(lanes[0], std::fabs(samples[i]));
    return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}

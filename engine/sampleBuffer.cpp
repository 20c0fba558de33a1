#include "engine/sampleBuffer.h"

#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace {

// Linux promises memory it may not have: the program refuses an allocation larger than the free
// physical memory before asking for it, so a huge sound ends in a message, not in the OOM killer.
bool fitsInMemory(uint64_t samples, memoryProbe freeMemory) {
    return samples * sizeof(float) <= freeMemory();
}

// Sounds of seconds take megabytes; asking for huge pages before the memory is first touched saves
// most of the page faults of filling it.
constexpr uintptr_t hugePage = uintptr_t(2) << 20;

void reserveLarge(sampleBuffer& buffer, uint32_t count) {
    if (size_t(count) * sizeof(float) < 2 * hugePage || count <= buffer.capacity())
        return;
    buffer.reserve(count);
    auto begin = (reinterpret_cast<uintptr_t>(buffer.data()) + hugePage - 1) & ~(hugePage - 1);
    auto end = reinterpret_cast<uintptr_t>(buffer.data() + buffer.capacity()) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

bool growBuffer(sampleBuffer& buffer, uint32_t count, memoryProbe freeMemory) {
    if (count <= buffer.size())
        return true;
    if (!fitsInMemory(count - buffer.size(), freeMemory))
        return false;
    try {
        reserveLarge(buffer, count);
        buffer.resize(count, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool allocateBuffer(sampleBuffer& buffer, uint32_t count, memoryProbe freeMemory) {
    if (!fitsInMemory(count, freeMemory))
        return false;
    try {
        sampleBuffer fresh;
        reserveLarge(fresh, count);
        fresh.resize(count, 0.0f);
        buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

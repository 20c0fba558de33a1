#include "engine/sampleBuffer.h"

#include "engine/renderServices.h"

#include <new>
#include <stdexcept>

namespace {

// Linux promises memory it may not have; the device refused an allocation that physical memory
// could not hold, so do the same before asking for it.
bool fitsInMemory(uint64_t samples) {
    return samples * sizeof(float) <= availablePhysicalMemory();
}

} // namespace

bool growBuffer(sampleBuffer& buffer, uint32_t count) {
    if (count <= buffer.size())
        return true;
    if (!fitsInMemory(count - buffer.size()))
        return false;
    try {
        buffer.resize(count, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool allocateBuffer(sampleBuffer& buffer, uint32_t count) {
    if (!fitsInMemory(count))
        return false;
    try {
        sampleBuffer fresh(count, 0.0f);
        buffer.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

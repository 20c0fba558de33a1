// The capture service: one buffer queued at a time, filled by the source's thread and handed to
// the data callback on the capture's own thread, so that a slow consumer never holds up the
// system's audio thread.

#include "platform/audioCapture.h"

#include "base/texts.h"

#include <algorithm>
#include <cstring>
#include <new>

bool audioCapture::allocateBuffer(std::vector<int16_t>& buffer, size_t count) {
    // Made aside, so that a failure leaves the old buffer whole.
    try {
        std::vector<int16_t> fresh(count, 0);
        buffer.swap(fresh);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

audioCapture::audioCapture(std::unique_ptr<captureSource> source, bufferAllocator allocate)
    : source(std::move(source)), allocate(std::move(allocate)) {}

audioCapture::~audioCapture() {
    stopCapture();
}

result<void> audioCapture::startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes,
                                        dataCallback consumer) {
    stopCapture();
    if (!source)
        return failure{textOf(textId::noCaptureDevice)};
    if (bitsPerSample != 16 || rate == 0 || bytes < 2)
        return failure{textOf(textId::captureFormatUnsupported)};
    if (!allocate(buffer, bytes / 2))
        return failure{textOf(textId::captureOutOfMemory)};
    sizeRefused.store(false, std::memory_order_release);
    callback = std::move(consumer);
    requestedBytes.store(bytes, std::memory_order_relaxed);
    filled = 0;
    full = false;
    ending = false;
    queued = true;
    opened = true;
    worker = std::thread([this] { captureLoop(); });
    result<void> started =
        source->open(rate, [this](const int16_t* samples, size_t count) { deliver(samples, count); });
    if (!started)
        stopCapture();
    return started;
}

void audioCapture::setCaptureBufferSize(uint32_t bytes) {
    requestedBytes.store(std::max<uint32_t>(bytes, 2), std::memory_order_relaxed);
    sizeRefused.store(false, std::memory_order_release);
}

void audioCapture::stopCapture() {
    if (!opened)
        return;
    source->close();
    {
        std::lock_guard<std::mutex> lock(guard);
        ending = true;
        queued = false;
    }
    wakeUp.notify_all();
    if (worker.joinable())
        worker.join();
    callback = nullptr;
    std::vector<int16_t>().swap(buffer);
    opened = false;
}

void audioCapture::deliver(const int16_t* samples, size_t count) {
    bool nowFull = false;
    {
        std::lock_guard<std::mutex> lock(guard);
        if (!queued)
            return; // the callback runs or the capture idles: this sound is lost
        const size_t taken = std::min(count, buffer.size() - filled);
        std::memcpy(buffer.data() + filled, samples, taken * sizeof(int16_t));
        filled += taken;
        if (filled == buffer.size()) {
            queued = false;
            full = true;
            nowFull = true;
        }
    }
    if (nowFull)
        wakeUp.notify_all();
}

void audioCapture::captureLoop() {
    std::unique_lock<std::mutex> lock(guard);
    for (;;) {
        wakeUp.wait(lock, [this] { return full || ending; });
        if (ending)
            return;
        full = false;
        const uint32_t bytes = uint32_t(buffer.size() * 2);
        // The source does not touch the buffer while it is not queued: no lock during the callback.
        lock.unlock();
        const bool keepGoing = callback(buffer.data(), bytes);
        lock.lock();
        if (ending || !keepGoing)
            continue; // idles until stopCapture
        const uint32_t wanted = requestedBytes.load(std::memory_order_relaxed);
        // A size the memory cannot hold leaves the old buffer going, and the consumer is told.
        if (wanted / 2 != buffer.size() && !allocate(buffer, wanted / 2))
            sizeRefused.store(true, std::memory_order_release);
        filled = 0;
        queued = true;
    }
}

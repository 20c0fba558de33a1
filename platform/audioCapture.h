#pragma once
// Sound from the microphone, one buffer at a time. A source delivers mono 16-bit samples from a
// thread of its own (SDL's audio thread, or one that plays a WAV file or a made-up signal at its
// own pace); the capture fills its one queued buffer from them and, once the buffer is full, hands
// it to the data callback on a capture thread of its own. Whatever arrives while the callback runs
// is lost: the consumer sees snapshots, not a stream. One capture at a time per audioCapture.

#include "base/result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Where captured samples come from. open and close run on the thread that owns the capture;
// deliver runs on the source's own thread and never after close has returned.
class captureSource {
public:
    using sink = std::function<void(const int16_t* samples, size_t count)>;
    virtual ~captureSource() = default;
    // Starts delivering at the rate; a failure carries the reason in the user's words.
    virtual result<void> open(uint32_t rate, sink deliver) = 0;
    virtual void close() = 0;

    // The default input device through SDL.
    static std::unique_ptr<captureSource> createMicrophone();
    // A WAV file (8- or 16-bit PCM, mono or stereo) from its start, looped, delivered at the file's
    // own pace times speed and converted to the rate asked for. A file that cannot be read fails
    // at open.
    static std::unique_ptr<captureSource> createFromWav(std::string path, double speed = 1.0);
    // Sample n of a signal at the rate asked for, delivered at its pace times speed (tests).
    using signalFunction = std::function<int16_t(uint64_t n, uint32_t rate)>;
    static std::unique_ptr<captureSource> createSignal(signalFunction signal, double speed = 1.0);
    // A device that opens but never delivers (tests of the time-out).
    static std::unique_ptr<captureSource> createSilentDevice();
    // No device at all: open fails with this reason.
    static std::unique_ptr<captureSource> createMissing(std::string reason);
};

class audioCapture {
public:
    // The recorded samples and the byte count; returns true to go on capturing.
    using dataCallback = std::function<bool(const int16_t* samples, uint32_t bytes)>;

    // Gives buffer count samples, leaving it as it was and answering false when the memory
    // cannot hold them (tests put a smaller memory in).
    using bufferAllocator = std::function<bool(std::vector<int16_t>& buffer, size_t count)>;
    static bool allocateBuffer(std::vector<int16_t>& buffer, size_t count);

    explicit audioCapture(std::unique_ptr<captureSource> source, bufferAllocator allocate = allocateBuffer);
    ~audioCapture();
    audioCapture(const audioCapture&) = delete;
    audioCapture& operator=(const audioCapture&) = delete;

    // Queues a buffer of bytes and starts the source; a failure carries the reason (the capture
    // is then closed again). Only 16 bits per sample are taken.
    result<void> startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes, dataCallback callback);
    // The size of the next buffer queued; the one queued now keeps its size.
    void setCaptureBufferSize(uint32_t bytes);
    // The last size asked for could not be had: the capture goes on with the buffer it has.
    bool bufferSizeRefused() const { return sizeRefused.load(std::memory_order_acquire); }
    // Stops the source, waits for a callback that is running to return, and frees the buffer.
    // Must not be called from the data callback.
    void stopCapture();
    bool captureOpen() const { return opened; }

private:
    void deliver(const int16_t* samples, size_t count);
    void captureLoop();

    std::unique_ptr<captureSource> source;
    bufferAllocator allocate;
    dataCallback callback;
    std::mutex guard; // the buffer while queued, the flags below
    std::condition_variable wakeUp;
    std::vector<int16_t> buffer;
    size_t filled = 0;
    bool queued = false; // being filled by the source
    bool full = false;   // waiting for the capture thread
    bool ending = false;
    std::atomic<uint32_t> requestedBytes{0};
    std::atomic<bool> sizeRefused{false};
    std::thread worker;
    bool opened = false;
};

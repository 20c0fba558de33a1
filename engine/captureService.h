#pragma once
// The microphone as the engine and the analyser see it: one capture at a time, each filled buffer
// handed to a data callback on a thread of the capture's own. Whoever owns the program's capture
// implements it; a failed start has already been shown to the user when it returns.

#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class captureService {
public:
    // The recorded signed 16-bit samples and the byte count; returns true to go on capturing.
    using dataCallback = std::function<bool(const int16_t* samples, uint32_t bytes)>;

    virtual ~captureService() = default;
    // A failure after telling the user why, with the reason as the user read it; the caller still
    // calls stopCapture.
    virtual result<void> startCapture(uint32_t rate, uint32_t bitsPerSample, uint32_t bytes,
                                      dataCallback callback) = 0;
    // The size of the next buffer queued.
    virtual void setCaptureBufferSize(uint32_t bytes) = 0;
    // Ends the capture once a running callback has returned; never from the callback itself.
    virtual void stopCapture() = 0;
    // Whether a capture is open (the analyser's, for instance).
    virtual bool captureOpen() const = 0;
    // The last buffer size asked for could not be had: the buffers keep their old size.
    virtual bool bufferSizeRefused() const { return false; }
    // The waits of the capture's users; tests shorten them.
    virtual void sleepMs(uint32_t milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

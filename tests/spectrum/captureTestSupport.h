#pragma once
// The microphone as the tests feed it: the platform's capture over a file, a signal or no device,
// with the messages recorded and the users' waits shortened by the source's speed.

#include "engine/captureService.h"
#include "engine/wavFile.h"
#include "platform/audioCapture.h"
#include "testSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class testMicrophone final : public captureService {
public:
    // speed: how much faster than real time the source plays, and the waits pass.
    testMicrophone(std::unique_ptr<captureSource> source, messages& out, double speed = 1.0)
        : capture(std::move(source)), out(out), speed(speed) {}

    result<void> startCapture(uint32_t rate, uint32_t bits, uint32_t bytes, dataCallback callback) override {
        result<void> started = capture.startCapture(rate, bits, bytes, std::move(callback));
        if (!started)
            out.showMessage(started.error().message, messageIcon::information);
        return started;
    }
    void setCaptureBufferSize(uint32_t bytes) override { capture.setCaptureBufferSize(bytes); }
    void stopCapture() override { capture.stopCapture(); }
    bool captureOpen() const override { return capture.captureOpen(); }
    bool bufferSizeRefused() const override { return capture.bufferSizeRefused(); }
    void sleepMs(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds / speed));
    }

    audioCapture capture;
    messages& out;
    double speed;
};

// A capture that never delivers by itself: the tests hand the analysis its buffers directly.
class handFedCapture final : public captureService {
public:
    result<void> startCapture(uint32_t, uint32_t, uint32_t bytes, dataCallback) override {
        if (refusal)
            return *refusal;
        open = true;
        requested.push_back(bytes);
        return success();
    }
    void setCaptureBufferSize(uint32_t bytes) override { requested.push_back(bytes); }
    void stopCapture() override { open = false; }
    bool captureOpen() const override { return open; }
    bool bufferSizeRefused() const override { return refused; }
    void sleepMs(uint32_t) override {}

    bool open = false;
    bool refused = false;            // as the capture says when the memory refused the last size
    std::optional<failure> refusal;  // what a start answers instead of starting
    std::vector<uint32_t> requested; // buffer sizes, the first one's and every change
};

// count samples of a sine of hz at rate, with the amplitude.
inline std::vector<int16_t> toneSamples(double hz, uint32_t rate, size_t count, double amplitude = 20000) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return samples;
}

inline bool writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    std::vector<float> values(samples.begin(), samples.end());
    return wavFile::write(path, values.data(), rate, uint32_t(values.size()));
}

// The buffers a capture handed over, as its thread left them.
struct takenBuffers {
    std::mutex guard;
    std::vector<std::vector<int16_t>> buffers;
    size_t size() {
        std::lock_guard<std::mutex> lock(guard);
        return buffers.size();
    }
    // A data callback that keeps every buffer and answers goOn.
    audioCapture::dataCallback keeper(bool goOn) {
        return [this, goOn](const int16_t* samples, uint32_t bytes) {
            std::lock_guard<std::mutex> lock(guard);
            buffers.emplace_back(samples, samples + bytes / 2);
            return goOn;
        };
    }
};

// Waits for a condition another thread brings about; false when it has not come after a long while.
inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The sources of captured sound: the microphone through SDL, and sources that play a WAV file or
// a made-up signal on a thread of their own at their own pace, as a device would.

#include "base/regularFile.h"
#include "base/texts.h"
#include "base/wavFormat.h"
#include "platform/audioCapture.h"
#include "platform/quietStderr.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Holds SDL's audio subsystem and one capture device from open to close. Once the subsystem has
// started, a failing open leaves through close, which gives back whatever was taken.
class microphoneSource final : public captureSource {
public:
    ~microphoneSource() override { close(); }

    result<void> open(uint32_t rate, sink deliver) override {
        close();
        quietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return failure{formatText(textId::soundSystemUnavailable, {SDL_GetError()})};
        // Set only after a successful start, so that close balances SDL's count of starts and
        // quits.
        subsystemStarted = true;
        // -1 means the backend cannot tell; opening the default device then says.
        if (SDL_GetNumAudioDevices(1) == 0) {
            close();
            return failure{textOf(textId::noCaptureDevice)};
        }
        // In place before the device opens, because SDL's thread calls it as soon as sound flows.
        receiver = std::move(deliver);
        SDL_AudioSpec wanted{};
        wanted.freq = int(rate);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        // Asks for 1024 samples per callback, about 23 ms at 44100 Hz.
        wanted.samples = 1024;
        wanted.callback = &microphoneSource::received;
        wanted.userdata = this;
        SDL_AudioSpec got{};
        // No changes allowed: SDL converts to the rate and format asked for.
        device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &got, 0);
        if (device == 0) {
            // The reason is fetched before close, whose own SDL calls could replace the error
            // text.
            failure refused{formatText(textId::noCaptureDeviceBecause, {SDL_GetError()})};
            close();
            return refused;
        }
        // SDL opens a device paused; the callbacks begin here.
        SDL_PauseAudioDevice(device, 0);
        return success();
    }

    // The device goes first, so that no callback is still using the receiver when it is cleared. A
    // second call finds nothing left to do.
    void close() override {
        if (device != 0)
            SDL_CloseAudioDevice(device); // joins SDL's audio thread
        device = 0;
        if (subsystemStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
        receiver = nullptr;
    }

private:
    // Runs on SDL's audio thread. The length is in bytes: 2048 of them are 1024 samples.
    static void received(void* self, Uint8* stream, int length) {
        auto* source = static_cast<microphoneSource*>(self);
        source->receiver(reinterpret_cast<const int16_t*>(stream), size_t(length) / 2);
    }

    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
    sink receiver;
};

// Delivers sample n = 0, 1, 2 ... of sampleAt in chunks of 10 ms, each when its time has come.
class pacedSource : public captureSource {
public:
    // Zero, negative and NaN speeds all fail the comparison and become 1, so play never divides by
    // them.
    explicit pacedSource(double speed) : speed(speed > 0 ? speed : 1.0) {}
    // By now the derived part is gone, and its sampleAt with it. A derived class must therefore
    // close in its own destructor, while the worker can still call it.
    ~pacedSource() override { close(); }

    // The preparation runs on the caller's thread before the worker exists, so its failure comes
    // back from here and the worker finds its data complete.
    result<void> open(uint32_t rate, sink deliver) override {
        close();
        result<void> prepared = prepare(rate);
        if (!prepared)
            return prepared;
        // Needs no lock: close has joined any earlier worker.
        stopping = false;
        worker = std::thread([this, rate, deliver = std::move(deliver)] { play(rate, deliver); });
        return success();
    }

    // The flag changes under the guard, so that play cannot miss the wake-up between testing it
    // and going to sleep. Must not be called from the deliver function, since a thread cannot join
    // itself.
    void close() override {
        {
            std::lock_guard<std::mutex> lock(guard);
            stopping = true;
        }
        wakeUp.notify_all();
        if (worker.joinable())
            worker.join();
    }

protected:
    virtual result<void> prepare(uint32_t rate) = 0;
    // Called on the worker without the guard held; n starts at 0 again with each open.
    virtual int16_t sampleAt(uint64_t n, uint32_t rate) = 0;

private:
    void play(uint32_t rate, const sink& deliver) {
        // Rounded down, but at least 1: 44100 gives 441 and 11025 gives 110, while a rate below
        // 100 would give 0 and n would never advance.
        const size_t chunk = std::max<size_t>(1, rate / 100);
        std::vector<int16_t> samples(chunk);
        const auto start = std::chrono::steady_clock::now();
        uint64_t n = 0;
        std::unique_lock<std::mutex> lock(guard);
        while (!stopping) {
            // A chunk is due when its last sample would have been recorded, counted from the start
            // so that small delays do not add up. At 44100 and speed 1 the chunks come after 10
            // and 20 ms, at speed 2 after 5 and 10.
            const double seconds = double(n + chunk) / (double(rate) * speed);
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(seconds));
            // True means a stop was asked for; running into the due time gives false and the chunk
            // goes out.
            if (wakeUp.wait_until(lock, due, [this] { return stopping; }))
                break;
            // Open while the chunk is made and delivered, so that close can set the flag
            // meanwhile; its join then waits for this chunk at most.
            lock.unlock();
            for (size_t i = 0; i < chunk; ++i)
                samples[i] = sampleAt(n + i, rate);
            deliver(samples.data(), chunk);
            n += chunk;
            lock.lock();
        }
    }

    double speed;
    std::mutex guard;
    std::condition_variable wakeUp;
    bool stopping = true;
    std::thread worker;
};

// Keeps the whole file in memory as mono samples at the file's own rate and converts to the asked
// rate sample by sample.
class wavFileSource final : public pacedSource {
public:
    wavFileSource(std::string path, double speed) : pacedSource(speed), path(std::move(path)) {}
    // The thread reads the samples: it ends before they go.
    ~wavFileSource() override { close(); }

protected:
    result<void> prepare(uint32_t) override {
        // Samples once loaded serve later opens too. They must not be empty, since sampleAt takes
        // a remainder by their number.
        if (samples.empty() && !load())
            return failure{formatText(textId::captureFileUnreadable, {path})};
        return success();
    }

    // Linear interpolation between the file's samples at the position of output sample n.
    int16_t sampleAt(uint64_t n, uint32_t rate) override {
        // With a file at 22050 played at 44100, n = 3 lies at 1.5, halfway between samples 1 and
        // 2.
        const double position = double(n) * fileRate / rate;
        const double whole = std::floor(position);
        // The remainder makes the loop, and the last sample blends into the first: of 300 samples,
        // position 299.5 mixes 299 and 0.
        const uint64_t i = uint64_t(whole) % samples.size();
        const uint64_t next = (i + 1) % samples.size();
        const double fraction = position - whole;
        // The value lies between two 16-bit samples, so the cast cannot overflow.
        return int16_t(std::lround(samples[i] + (samples[next] - samples[i]) * fraction));
    }

private:
    bool load() {
        std::FILE* file = openRegularFile(path);
        if (!file)
            return false;
        wavFormat layout;
        bool ok = readWavHeader(file, wavHeaderRule::chunked, layout) && layout.frameBytes() > 0 &&
                  std::fseek(file, long(layout.dataOffset), SEEK_SET) == 0;
        const uint64_t frames = ok ? layout.frames() : 0;
        std::vector<unsigned char> frame(ok ? layout.frameBytes() : 0);
        for (uint64_t f = 0; ok && f < frames; ++f) {
            if (std::fread(frame.data(), 1, frame.size(), file) != frame.size())
                break; // the file holds less than its header says
            // The channels are averaged, in 32 bits so that the sum fits: 30000 and 20000 add up
            // to 50000 and give 25000. Samples of 8 bits are centred on 128, so 0 becomes -32768
            // and 255 becomes 32512.
            int32_t sum = 0;
            for (uint16_t c = 0; c < layout.channels; ++c)
                sum += layout.bits == 8 ? (int32_t(frame[c]) - 128) * 256
                                        : int16_t(uint16_t(frame[2 * c]) | uint16_t(frame[2 * c + 1]) << 8);
            samples.push_back(int16_t(sum / layout.channels));
        }
        std::fclose(file);
        fileRate = layout.rate;
        // A file cut short still plays if it held at least one whole frame.
        return ok && !samples.empty();
    }

    std::string path;
    std::vector<int16_t> samples;
    uint32_t fileRate = 0;
};

// The function is called on the worker thread, so whatever it refers to must last until close has
// returned.
class signalSource final : public pacedSource {
public:
    signalSource(signalFunction signal, double speed) : pacedSource(speed), signal(std::move(signal)) {}
    // Ends the worker before the function it calls is destroyed.
    ~signalSource() override { close(); }

protected:
    result<void> prepare(uint32_t) override { return success(); }
    int16_t sampleAt(uint64_t n, uint32_t rate) override { return signal(n, rate); }

private:
    signalFunction signal;
};

// Drops the receiver it is given, so a capture opened on it waits until it is stopped.
class silentDevice final : public captureSource {
public:
    result<void> open(uint32_t, sink) override { return success(); }
    void close() override {}
};

// Fails the same way at each open; startCapture hands the reason on to its caller.
class missingDevice final : public captureSource {
public:
    explicit missingDevice(std::string reason) : reason(std::move(reason)) {}
    result<void> open(uint32_t, sink) override { return failure{reason}; }
    void close() override {}

private:
    std::string reason;
};

} // namespace

// Makes the object only; SDL is first touched in open.
std::unique_ptr<captureSource> captureSource::createMicrophone() {
    return std::make_unique<microphoneSource>();
}

std::unique_ptr<captureSource> captureSource::createFromWav(std::string path, double speed) {
    return std::make_unique<wavFileSource>(std::move(path), speed);
}

std::unique_ptr<captureSource> captureSource::createSignal(signalFunction signal, double speed) {
    return std::make_unique<signalSource>(std::move(signal), speed);
}

std::unique_ptr<captureSource> captureSource::createSilentDevice() {
    return std::make_unique<silentDevice>();
}

std::unique_ptr<captureSource> captureSource::createMissing(std::string reason) {
    return std::make_unique<missingDevice>(std::move(reason));
}

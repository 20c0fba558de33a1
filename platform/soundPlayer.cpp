// Sound output. The real player reads a PCM WAV file, converts it to the output device's format on
// the audio thread with an SDL audio stream and plays it once or looping; without an output device
// it keeps time as if it played. The headless player only checks the file and records what it was
// asked.

#include "platform/soundPlayer.h"
#include "base/regularFile.h"
#include "base/texts.h"
#include "base/wavFormat.h"
#include "platform/quietStderr.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool readAt(std::FILE* file, uint64_t offset, unsigned char* to, size_t count) {
    return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(to, 1, count, file) == count;
}

// Where the samples lie and what they are; whole frames only, a trailing partial frame left out.
// Only a regular file is read: a FIFO put in a sound's place is refused, never waited on.
std::optional<wavFormat> probeWav(std::FILE* file) {
    if (!file)
        return std::nullopt;
    wavFormat layout;
    if (!readWavHeader(file, wavHeaderRule::chunked, layout))
        return std::nullopt;
    layout.dataBytes -= layout.dataBytes % layout.frameBytes();
    return layout;
}

struct loadedWav {
    wavFormat layout;
    std::vector<uint8_t> samples;
};

std::optional<loadedWav> loadWav(const std::string& path) {
    fileCloser file{openRegularFile(path)};
    std::optional<wavFormat> layout = probeWav(file.file);
    if (!layout)
        return std::nullopt;
    try {
        loadedWav sound{*layout, std::vector<uint8_t>(size_t(layout->dataBytes))};
        if (!readAt(file.file, layout->dataOffset, sound.samples.data(), sound.samples.size()))
            return std::nullopt;
        return sound;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

struct audioStreamFree {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};
using audioStreamHandle = std::unique_ptr<SDL_AudioStream, audioStreamFree>;

// The sound the audio callback is playing. Touched only with the device locked.
struct voice {
    std::vector<uint8_t> samples; // the file's frames
    size_t chunkBytes = 1;        // how much to convert at a time: about 20 ms of the file
    audioStreamHandle converter;  // file format in, device format out
    size_t position = 0;          // next byte of samples to convert
    double bytesPerSecond = 1;
    bool loop = false;
    bool flushed = false;
    bool active = false;
};

class realSoundPlayer : public soundPlayer {
public:
    ~realSoundPlayer() override {
        if (device != 0)
            SDL_CloseAudioDevice(device); // joins the audio thread
        if (subsystemStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    result<soundPlaying> play(const std::string& wavPath, bool loop) override {
        return start(wavPath, loop, 0);
    }

    result<soundPlaying> playFrom(const std::string& wavPath, double startSeconds) override {
        return start(wavPath, false, startSeconds);
    }

    void stop() override {
        silentActive = false;
        stopVoice();
    }

    bool playing() const override {
        if (silentActive && (silentLoop || std::chrono::steady_clock::now() < silentEnd))
            return true;
        if (device == 0)
            return false;
        SDL_LockAudioDevice(device);
        bool active = current.active;
        SDL_UnlockAudioDevice(device);
        return active;
    }

    double position() const override {
        if (silentActive) {
            const double gone =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - silentStart).count();
            const double at = silentFrom + gone;
            if (silentLoop && silentSeconds > 0)
                return std::fmod(at, silentSeconds);
            return std::min(at, silentSeconds);
        }
        if (device == 0)
            return 0;
        SDL_LockAudioDevice(device);
        // What has gone into the converter: ahead of the ear by the converter's and the device's
        // buffers, some tens of milliseconds.
        const double at = current.active ? double(current.position) / current.bytesPerSecond : 0;
        SDL_UnlockAudioDevice(device);
        return at;
    }

private:
    result<soundPlaying> start(const std::string& wavPath, bool loop, double startSeconds) {
        std::optional<loadedWav> sound = loadWav(wavPath);
        if (!sound) {
            stop();
            return failure{textOf(textId::soundNotPcmWav)};
        }
        const wavFormat& layout = sound->layout;
        const uint64_t firstFrame = startFrameOf(layout, startSeconds);
        openDevice();
        if (device != 0 && startVoice(*sound, loop, firstFrame))
            return soundPlaying{};
        // No device, or it cannot take this format: keep the sound's time in silence.
        soundPlaying silent{device == 0 ? openProblem
                                        : formatText(textId::outputRefusesSound, {SDL_GetError()})};
        stopVoice();
        silentActive = firstFrame < layout.frames();
        silentLoop = loop;
        silentSeconds = double(layout.frames()) / layout.rate;
        silentFrom = double(firstFrame) / layout.rate;
        silentStart = std::chrono::steady_clock::now();
        silentEnd = silentStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(silentSeconds - silentFrom));
        return silent;
    }

    // The frame startSeconds falls on, within the sound; a negative or unknown time is its start.
    static uint64_t startFrameOf(const wavFormat& layout, double startSeconds) {
        if (!(startSeconds > 0))
            return 0;
        const double frame = std::floor(startSeconds * layout.rate);
        return frame >= double(layout.frames()) ? layout.frames() : uint64_t(frame);
    }

    // Only on the first play, so that a program that never plays opens nothing. A failure is
    // final: the player then plays silence.
    void openDevice() {
        if (openTried)
            return;
        openTried = true;
        // The audio libraries below SDL write their own complaints to stderr; the program says
        // what matters itself, so keep the terminal clean while the device opens.
        quietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            openProblem = SDL_GetError();
            return;
        }
        subsystemStarted = true;
        SDL_AudioSpec wanted{};
        wanted.freq = 48000;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &realSoundPlayer::feed;
        wanted.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &deviceFormat, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0)
            openProblem = SDL_GetError();
    }

    bool startVoice(loadedWav& sound, bool loop, uint64_t firstFrame) {
        const wavFormat& layout = sound.layout;
        voice next;
        next.converter.reset(SDL_NewAudioStream(
            layout.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, uint8_t(layout.channels), int(layout.rate),
            deviceFormat.format, deviceFormat.channels, deviceFormat.freq));
        if (!next.converter)
            return false;
        next.samples = std::move(sound.samples);
        next.chunkBytes = size_t(std::max<uint32_t>(1, layout.rate / 50)) * layout.frameBytes();
        next.bytesPerSecond = double(layout.rate) * layout.frameBytes();
        next.position = size_t(firstFrame) * layout.frameBytes();
        next.loop = loop;
        next.active = next.position < next.samples.size();
        SDL_LockAudioDevice(device);
        std::swap(current, next);
        SDL_UnlockAudioDevice(device);
        SDL_PauseAudioDevice(device, 0);
        silentActive = false;
        return true; // the sound replaced goes with next, outside the lock
    }

    void stopVoice() {
        if (device == 0)
            return;
        voice ended;
        SDL_LockAudioDevice(device);
        std::swap(current, ended);
        SDL_UnlockAudioDevice(device);
        SDL_PauseAudioDevice(device, 1);
    }

    // The audio thread, with the device locked by SDL.
    static void SDLCALL feed(void* self, Uint8* out, int length) {
        auto& player = *static_cast<realSoundPlayer*>(self);
        std::memset(out, player.deviceFormat.silence, size_t(length));
        voice& v = player.current;
        int written = 0;
        while (v.active && written < length) {
            int got = SDL_AudioStreamGet(v.converter.get(), out + written, length - written);
            if (got < 0) {
                v.active = false;
                break;
            }
            written += got;
            if (got > 0)
                continue;
            if (v.position < v.samples.size()) {
                size_t count = std::min(v.chunkBytes, v.samples.size() - v.position);
                if (SDL_AudioStreamPut(v.converter.get(), v.samples.data() + v.position, int(count)) != 0)
                    v.active = false;
                v.position += count;
                if (v.position == v.samples.size() && v.loop)
                    v.position = 0; // seamless: the converter carries on from the end into the start
            } else if (!v.flushed) {
                SDL_AudioStreamFlush(v.converter.get());
                v.flushed = true;
            } else {
                v.active = false;
            }
        }
    }

    bool openTried = false;
    std::string openProblem;
    bool subsystemStarted = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec deviceFormat{};
    voice current;

    bool silentActive = false;
    bool silentLoop = false;
    double silentSeconds = 0; // the whole sound's
    double silentFrom = 0;    // where in it the silent play started
    std::chrono::steady_clock::time_point silentStart;
    std::chrono::steady_clock::time_point silentEnd;
};

} // namespace

std::unique_ptr<soundPlayer> soundPlayer::createReal() {
    return std::make_unique<realSoundPlayer>();
}

std::unique_ptr<soundPlayer> soundPlayer::createHeadless() {
    return std::make_unique<headlessSoundPlayer>();
}

result<soundPlaying> headlessSoundPlayer::play(const std::string& wavPath, bool loop) {
    return take(wavPath, loop, 0);
}

result<soundPlaying> headlessSoundPlayer::playFrom(const std::string& wavPath, double startSeconds) {
    return take(wavPath, false, startSeconds > 0 ? startSeconds : 0);
}

result<soundPlaying> headlessSoundPlayer::take(const std::string& wavPath, bool loop, double startSeconds) {
    fileCloser file{openRegularFile(wavPath)};
    const std::optional<wavFormat> layout = probeWav(file.file);
    const bool accepted = layout.has_value();
    state.lastPath = wavPath;
    state.lastLoop = loop;
    state.lastStartSeconds = startSeconds;
    // From its end on, as the real player, nothing plays.
    state.isPlaying =
        accepted && (startSeconds <= 0 || startSeconds * layout->rate < double(layout->frames()));
    at = startSeconds;
    if (!accepted)
        return failure{textOf(textId::soundNotPcmWav)};
    ++state.playCount;
    return soundPlaying{outputProblem};
}

void headlessSoundPlayer::stop() {
    state.isPlaying = false;
    ++state.stopCount;
}

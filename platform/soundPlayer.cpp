// Sound output. The real player reads a PCM WAV file piece by piece as the device takes it,
// converts it to the output device's format on the audio thread with an SDL audio stream and plays
// it once or looping; without an output device it keeps time as if it played. The headless player
// only checks the file and records what it was asked.

#include "platform/soundPlayer.h"
#include "base/regularFile.h"
#include "base/texts.h"
#include "base/wavFormat.h"
#include "platform/quietStderr.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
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

struct fileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using fileHandle = std::unique_ptr<std::FILE, fileClose>;

// A sound opened for playing: its samples are read as the device needs them.
struct openedWav {
    wavFormat layout;
    fileHandle file;
};

std::optional<openedWav> openWav(const std::string& path) {
    fileHandle file{openRegularFile(path)};
    std::optional<wavFormat> layout = probeWav(file.get());
    if (!layout)
        return std::nullopt;
    return openedWav{*layout, std::move(file)};
}

struct audioStreamFree {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};
using audioStreamHandle = std::unique_ptr<SDL_AudioStream, audioStreamFree>;

// The sound the audio callback is playing, read from its file a little ahead of the device so
// that a sound of any length takes the same memory. Touched only with the device locked.
struct voice {
    fileHandle file;
    uint64_t dataOffset = 0;    // where the frames start in the file
    uint64_t dataBytes = 0;     // whole frames only
    std::vector<uint8_t> ahead; // read from the file, not yet converted
    size_t aheadAt = 0;         // next byte of ahead to convert
    size_t aheadFill = 0;       // bytes of ahead read
    size_t frameBytes = 1;
    size_t chunkBytes = 1;       // how much to convert at a time: about 20 ms of the file
    audioStreamHandle converter; // file format in, device format out
    uint64_t position = 0;       // next byte of the frames to convert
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
        std::optional<openedWav> sound = openWav(wavPath);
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

    bool startVoice(openedWav& sound, bool loop, uint64_t firstFrame) {
        const wavFormat& layout = sound.layout;
        voice next;
        next.converter.reset(SDL_NewAudioStream(
            layout.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, uint8_t(layout.channels), int(layout.rate),
            deviceFormat.format, deviceFormat.channels, deviceFormat.freq));
        if (!next.converter)
            return false;
        next.file = std::move(sound.file);
        next.dataOffset = layout.dataOffset;
        next.dataBytes = layout.dataBytes;
        next.frameBytes = layout.frameBytes();
        next.chunkBytes = size_t(std::max<uint32_t>(1, layout.rate / 50)) * layout.frameBytes();
        try {
            next.ahead.resize(next.chunkBytes * 16); // about a third of a second
        } catch (const std::bad_alloc&) {
            return false;
        }
        next.bytesPerSecond = double(layout.rate) * layout.frameBytes();
        next.position = firstFrame * layout.frameBytes();
        next.loop = loop;
        next.active = next.position < next.dataBytes;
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
            if (v.position < v.dataBytes) {
                if (v.aheadAt == v.aheadFill && !readAhead(v))
                    continue;
                size_t count = std::min(v.chunkBytes, v.aheadFill - v.aheadAt);
                if (SDL_AudioStreamPut(v.converter.get(), v.ahead.data() + v.aheadAt, int(count)) != 0)
                    v.active = false;
                v.aheadAt += count;
                v.position += count;
                if (v.position == v.dataBytes && v.loop) {
                    // Seamless: the converter carries on from the end into the start.
                    v.position = 0;
                    v.aheadAt = v.aheadFill = 0;
                }
            } else if (!v.flushed) {
                SDL_AudioStreamFlush(v.converter.get());
                v.flushed = true;
            } else {
                v.active = false;
            }
        }
    }

    // The next piece of the file from the voice's position, whole frames only. A file cut short
    // (or unreadable) while it plays ends the sound where its frames end.
    static bool readAhead(voice& v) {
        const size_t wanted = size_t(std::min<uint64_t>(v.ahead.size(), v.dataBytes - v.position));
        const int fd = fileno(v.file.get());
        size_t got = 0;
        while (got < wanted) {
            ssize_t n = pread(fd, v.ahead.data() + got, wanted - got, off_t(v.dataOffset + v.position + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        got -= got % v.frameBytes;
        v.aheadAt = 0;
        v.aheadFill = got;
        if (got == 0) {
            v.dataBytes = v.position;
            v.loop = false;
            return false;
        }
        return true;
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

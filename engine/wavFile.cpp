#include "engine/wavFile.h"

#include "base/regularFile.h"
#include "base/wavFormat.h"
#include "engine/messages.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void putU16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint16_t getU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t getU32(const unsigned char* p) {
    return uint32_t(getU16(p)) | uint32_t(getU16(p + 2)) << 16;
}

// The header's byte rate and sizes are 32-bit fields; a sound beyond them cannot be stored.
bool fitsTheHeader(uint32_t rate, uint32_t count) {
    return uint64_t(rate) * 2 <= UINT32_MAX && 36 + uint64_t(count) * 2 <= UINT32_MAX;
}

// The 44 bytes in front of count 16-bit mono samples at rate.
void canonicalHeader(unsigned char* header, uint32_t rate, uint32_t count) {
    std::memcpy(header, "RIFF", 4);
    putU32(header + 4, 36 + 2 * count);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putU32(header + 16, 16);
    putU16(header + 20, 1);
    putU16(header + 22, 1);
    putU32(header + 24, rate);
    putU32(header + 28, rate * 2);
    putU16(header + 32, 2);
    putU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putU32(header + 40, 2 * count);
}

// Truncates toward zero, held within the 16-bit range; written without branches so that the
// conversion loop vectorises.
int16_t toSample(float value) {
    value = value > 32767.0f ? 32767.0f : value;
    value = value < -32768.0f ? -32768.0f : value;
    value = value == value ? value : 0.0f;
    return static_cast<int16_t>(static_cast<int32_t>(value));
}

// Converts n samples into 16-bit little-endian values at out, which may be the samples' own memory
// (out at or before them): each block is read whole before its values are stored, and the values
// of a block never reach past its samples.
void convertSamples(const float* samples, unsigned char* out, size_t n, double scale) {
    constexpr size_t perBlock = 1024;
    float in[perBlock];
    int16_t values[perBlock];
    for (size_t done = 0; done < n; done += perBlock) {
        size_t m = n - done < perBlock ? n - done : perBlock;
        std::memcpy(in, samples + done, m * sizeof(float));
        if (scale == 1.0) {
            for (size_t i = 0; i < m; ++i)
                values[i] = toSample(in[i]);
        } else {
            for (size_t i = 0; i < m; ++i)
                values[i] = toSample(static_cast<float>(double(in[i]) * scale));
        }
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < m; ++i)
                values[i] = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(values[i])));
        std::memcpy(out + 2 * done, values, m * 2);
    }
}

// All of the bytes at offset, or false.
bool writeAll(int fd, const unsigned char* bytes, size_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t done = pwrite(fd, bytes, n, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        n -= size_t(done);
        offset += uint64_t(done);
    }
    return true;
}

// Up to n bytes at offset, fewer only where the file ends or fails; the count read.
size_t readAll(int fd, unsigned char* bytes, size_t n, uint64_t offset) {
    size_t done = 0;
    while (done < n) {
        ssize_t part = pread(fd, bytes + done, n - done, off_t(offset + done));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        done += size_t(part);
    }
    return done;
}

} // namespace

namespace {

failure fileNotMade(int error = errno) {
    return failure{textOf(textId::soundFileNotMade), error};
}

} // namespace

result<void> wavWriter16::begin(const std::string& path, uint32_t rate, uint64_t samples) {
    if (samples > UINT32_MAX || !fitsTheHeader(rate, uint32_t(samples)))
        return fileNotMade(EFBIG);
    count = samples;
    // A new file replaces the old one only once complete, so that a kill or a full disk during a
    // render leaves the previous sound as it was.
    if (!file.open(path, syncToDisk))
        return fileNotMade();
    unsigned char header[wavHeaderSize];
    canonicalHeader(header, rate, uint32_t(count));
    const int fd = fileno(file.file());
    if (!writeAll(fd, header, sizeof header, 0))
        return fileNotMade();
    return success();
}

result<void> wavWriter16::write(uint64_t first, float* samples, size_t n, double scale) {
    if (!file.file() || first > count || n > count - first)
        return fileNotMade(EINVAL);
    // The 16-bit data takes the first half of the samples' own memory and goes to its place in
    // one call.
    auto* data = reinterpret_cast<unsigned char*>(samples);
    convertSamples(samples, data, n, scale);
    if (!writeAll(fileno(file.file()), data, 2 * n, wavHeaderSize + 2 * first))
        return fileNotMade();
    return success();
}

result<void> wavWriter16::finish() {
    if (!file.commit())
        return fileNotMade();
    return success();
}

bool wavFile::write(const std::string& fileName, const float* samples, uint32_t rate, uint32_t count,
                    double scale) {
    wavWriter16 writer;
    if (!writer.begin(fileName, rate, count))
        return false;
    // The samples stay the caller's: each block is encoded in a copy.
    float block[8192];
    for (uint32_t done = 0; done < count;) {
        uint32_t n = std::min<uint32_t>(count - done, std::size(block));
        std::copy_n(samples + done, n, block);
        if (!writer.write(done, block, n, scale))
            return false;
        done += n;
    }
    return writer.finish().ok();
}

bool wavFile::isComplete(const std::string& fileName) {
    uint64_t size = 0;
    fileCloser file{openRegularFile(fileName, UINT64_MAX, &size)};
    unsigned char header[wavHeaderSize], expected[wavHeaderSize];
    if (!file.file || size < wavHeaderSize ||
        std::fread(header, 1, sizeof header, file.file) != sizeof header)
        return false;
    uint64_t dataBytes = size - wavHeaderSize;
    uint32_t rate = getU32(header + 24);
    if (dataBytes % 2 != 0 || dataBytes / 2 > UINT32_MAX || rate == 0 ||
        !fitsTheHeader(rate, uint32_t(dataBytes / 2)))
        return false;
    canonicalHeader(expected, rate, uint32_t(dataBytes / 2));
    return std::memcmp(header, expected, sizeof header) == 0;
}

bool wavFile::readHeader(std::FILE* file) {
    wavFormat format;
    if (!readWavHeader(file, wavHeaderRule::canonical, format))
        return false;
    sampleRate = format.rate;
    bitsPerSample = format.bits;
    channelCount = format.channels;
    sampleCount = uint32_t(format.dataBytes) / (format.bits / 8);
    return true;
}

namespace {

// Where a stretch of a file lies, as load and a wavStretch read it.
struct stretchPlace {
    wavFile format;
    uint64_t startSample = 0; // in the file, at most its sample count
    uint64_t wanted = 0;      // samples at the target rate
};

// Opens fileName and checks it for a stretch, with load's messages; nullptr where load fails.
std::FILE* openStretch(const std::string& fileName, uint32_t targetRate, uint32_t startMs, uint32_t lengthMs,
                       messages& out, stretchPlace& place) {
    // A FIFO or a device in the file's place would hold the rendering forever: refused unopened.
    fileCloser file{openRegularFile(fileName, UINT64_MAX)};
    if (!file.file)
        return nullptr;
    wavFile& format = place.format;
    if (!format.readHeader(file.file)) {
        out.showMessage(textOf(textId::badWavFileFormat), messageIcon::error);
        return nullptr;
    }
    // Two interleaved channels read as one would play both at half speed; refuse them.
    if (format.channelCount != 1) {
        out.showMessage(textOf(textId::wavNotMono), messageIcon::error);
        return nullptr;
    }
    // In 64 bits: the 32-bit products wrap past about 97 s at 44100 Hz. A start past the data
    // reads nothing.
    place.startSample =
        std::min<uint64_t>((uint64_t(format.sampleRate) * startMs) / 1000, format.sampleCount);
    place.wanted = (uint64_t(targetRate) * lengthMs) / 1000;
    // The count is handed back in 32 bits and no sound is longer than a WAV file holds.
    if (place.wanted > maxSampleCount) {
        out.showMessage(tooLongText, messageIcon::error);
        return nullptr;
    }
    std::FILE* opened = file.file;
    file.file = nullptr;
    return opened;
}

// 8-bit samples are unsigned around 128; scaled to 16 bits they play at their level.
int sampleAt(const unsigned char* data, uint32_t bytesPerSample, size_t b) {
    return bytesPerSample == 2 ? int(int16_t(getU16(data + 2 * b))) : (int(data[b]) - 128) * 256;
}

} // namespace

bool wavFile::load(const std::string& fileName, uint32_t targetRate, std::vector<int16_t>& samples,
                   uint32_t& count, uint32_t startMs, uint32_t lengthMs, messages& out,
                   memoryProbe freeMemory) {
    stretchPlace place;
    fileCloser file{openStretch(fileName, targetRate, startMs, lengthMs, out, place)};
    if (!file.file)
        return false;
    const wavFile& format = place.format;
    uint64_t startSample = place.startSample, wanted = place.wanted;
    uint32_t bytesPerSample = format.bitsPerSample / 8;
    // The seek goes no further than the data's end, which every file system can reach.
    if (fseeko(file.file, off_t(wavHeaderSize) + off_t(bytesPerSample) * off_t(startSample), SEEK_SET) != 0)
        return false;

    std::vector<int16_t> output;
    // Refused with the reason: whoever asked for the stretch only says that it failed.
    if ((wanted + 16) * sizeof(int16_t) > freeMemory()) {
        out.showMessage(outOfMemoryText(freeMemory()), messageIcon::error);
        return false;
    }
    try {
        output.reserve(size_t(wanted) + 16);
        adviseHugePages(output.data(), output.capacity() * sizeof(int16_t));
        output.assign(size_t(wanted) + 16, 0);
    } catch (const std::bad_alloc&) {
        out.showMessage(outOfMemoryText(freeMemory()), messageIcon::error);
        return false;
    }

    const double ratio = double(format.sampleRate) / double(targetRate);
    const uint32_t left = format.sampleCount - static_cast<uint32_t>(startSample);
    uint32_t o = 0;
    uint64_t i = 0;
    int prev = 0;
    // Reads of 64 KB: a minute of sound takes some eighty calls.
    std::array<unsigned char, 65536> block;
    while (o < left && i < wanted) {
        uint32_t n =
            (left - o) < block.size() / bytesPerSample ? left - o : uint32_t(block.size() / bytesPerSample);
        size_t got = std::fread(block.data(), bytesPerSample, n, file.file);
        size_t b = 0;
        if (ratio == 1.0) {
            // At equal rates output i is input i, reached with frac 0 while input i + 1 is read.
            for (; b < got && i < wanted; ++b, ++o) {
                int s = sampleAt(block.data(), bytesPerSample, b);
                if (o > 0)
                    output[i++] = static_cast<int16_t>(prev);
                prev = s;
            }
        }
        for (; b < got && i < wanted; ++b) {
            int s = sampleAt(block.data(), bytesPerSample, b);
            for (double t; i < wanted && (t = i * ratio) < double(o);) {
                double frac = t - double(uint64_t(t));
                output[i] = static_cast<int16_t>(frac * (s - prev) + prev);
                ++i;
            }
            prev = s;
            ++o;
        }
        if (got < n)
            break;
    }

    samples.swap(output);
    count = static_cast<uint32_t>(wanted);
    return true;
}

wavStretch::~wavStretch() {
    if (file)
        std::fclose(file);
}

bool wavStretch::open(const std::string& fileName, uint32_t targetRate, uint32_t startMs, uint32_t lengthMs,
                      messages& out) {
    stretchPlace place;
    std::FILE* opened = openStretch(fileName, targetRate, startMs, lengthMs, out, place);
    if (!opened)
        return false;
    if (file)
        std::fclose(file);
    file = opened;
    bytesPerSample = place.format.bitsPerSample / 8;
    firstByte = wavHeaderSize + uint64_t(bytesPerSample) * place.startSample;
    wanted = place.wanted;
    ratio = double(place.format.sampleRate) / double(targetRate);
    // What load reads: up to the data's end, or the file's when it is cut short.
    struct stat status {};
    uint64_t inFile = fstat(fileno(file), &status) == 0 && uint64_t(status.st_size) > firstByte
                          ? (uint64_t(status.st_size) - firstByte) / bytesPerSample
                          : 0;
    available = std::min<uint64_t>(place.format.sampleCount - place.startSample, inFile);
    return true;
}

// Output i is made when load reads file sample floor(i * ratio) + 1, from it and the one before:
// only those two are needed to make it anywhere.
void wavStretch::addTo(uint64_t from, float* out, size_t n) const {
    constexpr size_t mostRead = 16384;
    unsigned char data[mostRead * 2];
    // Outputs per reading, so that the file samples they need fit.
    auto perReading = size_t(std::max(1.0, double(mostRead - 2) / std::max(ratio, 1.0)));
    uint64_t end = std::min<uint64_t>(from + n, wanted);
    for (uint64_t i = from; i < end;) {
        uint64_t last = std::min<uint64_t>(end, i + perReading);
        auto inputOf = [this](uint64_t at) { return uint64_t(double(at) * ratio); };
        uint64_t first = inputOf(i);
        uint64_t through = std::min<uint64_t>(inputOf(last - 1) + 2, available);
        size_t got = 0;
        if (through > first)
            got = readAll(fileno(file), data, size_t(through - first) * bytesPerSample,
                          firstByte + first * bytesPerSample) /
                  bytesPerSample;
        if (ratio == 1.0 && bytesPerSample == 2) {
            // Output i is file sample i, made once sample i + 1 is read.
            uint64_t made = std::min<uint64_t>(last, first + (got > 0 ? got - 1 : 0));
            float* to = out + (i - from);
            const unsigned char* at = data + 2 * (i - first);
            for (size_t j = 0, m = size_t(made > i ? made - i : 0); j < m; ++j)
                to[j] = float(int16_t(getU16(at + 2 * j))) + to[j];
            i = last;
            continue;
        }
        for (; i < last; ++i) {
            double t = double(i) * ratio;
            uint64_t o = uint64_t(t) + 1;
            if (o >= first + got)
                continue; // past what the file holds: zero
            int s = sampleAt(data, bytesPerSample, size_t(o - first));
            int prev = sampleAt(data, bytesPerSample, size_t(o - 1 - first));
            double frac = t - double(uint64_t(t));
            out[i - from] = float(static_cast<int16_t>(frac * (s - prev) + prev)) + out[i - from];
        }
    }
}

bool wavFile::probe(const std::string& fileName, uint32_t& rate, uint32_t& durationMs) {
    fileCloser file{openRegularFile(fileName, UINT64_MAX)};
    if (!file.file)
        return false;
    wavFile format;
    if (!format.readHeader(file.file))
        return false;
    rate = format.sampleRate;
    // Counted per sample frame and in 64 bits, so stereo and long files show their real length.
    uint64_t duration = uint64_t(format.sampleCount / format.channelCount) * 1000 / format.sampleRate;
    durationMs = duration > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(duration);
    return true;
}

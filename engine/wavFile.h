#pragma once
// RIFF WAVE files with PCM samples and the canonical 44-byte header: "fmt " of 16 bytes followed
// directly by "data". 16-bit mono files are written; 8- and 16-bit files are read.

#include "engine/safeFile.h"
#include "engine/sampleBuffer.h"
#include "engine/soundFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class messages;

inline constexpr uint32_t wavHeaderSize = 44;

struct wavFile {
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t channelCount = 0;
    uint32_t sampleCount = 0; // samples in the data chunk, all channels together

    // Writes count samples as 16-bit mono at the given rate. Each value is truncated toward zero
    // (and held within the 16-bit range). The old file is replaced only by a complete new one.
    // False when the file cannot be created or written, or when the rate or the count does not
    // fit the header's 32-bit fields. With a scale, each value is first multiplied by it in
    // double and rounded to float, as rendering scales a loud mix, without a pass of its own
    // over the samples.
    static bool write(const std::string& fileName, const float* samples, uint32_t rate, uint32_t count,
                      double scale = 1.0);

    // Reads and checks the header of a stream at its start, leaving it at offset 44.
    bool readHeader(std::FILE* file);

    // Loads lengthMs of sound from startMs into the file, resampled to targetRate, into a buffer of
    // count + 16 zeroed samples; count = targetRate * lengthMs / 1000. A file shorter than that
    // leaves the tail zero. A file that is not one the program reads is reported to out.
    static bool load(const std::string& fileName, uint32_t targetRate, std::vector<int16_t>& samples,
                     uint32_t& count, uint32_t startMs, uint32_t lengthMs, messages& out,
                     memoryProbe freeMemory);

    // Whether the file is one write completed: the canonical 16-bit mono header it writes, with
    // sizes that match the file's own.
    static bool isComplete(const std::string& fileName);

    // The file's sample rate and duration in milliseconds; false when it is missing or refused.
    static bool probe(const std::string& fileName, uint32_t& sampleRate, uint32_t& durationMs);
};

// The writer of the files rendering makes: 16-bit mono PCM with the canonical header, each value
// truncated toward zero and held within the 16-bit range. A sound whose rate or length does not fit
// the header's 32-bit fields is refused. With syncToDisk false the finished file is not waited
// for on the disk: a rendered sound can be made again. Every failure says that the sound file
// could not be made.
class wavWriter16 final : public soundFileWriter {
public:
    explicit wavWriter16(bool syncToDisk = true) : syncToDisk(syncToDisk) {}

    result<void> begin(const std::string& path, uint32_t rate, uint64_t count) override;
    result<void> write(uint64_t first, float* samples, size_t n, double scale) override;
    result<void> finish() override;

private:
    bool syncToDisk;
    fileReplacement file;
    uint64_t count = 0;
};

// A stretch of a WAV file, open for reading anywhere: samples resampled to a target rate exactly
// as load gives them, a piece at a time, from any number of threads at once.
class wavStretch {
public:
    wavStretch() = default;
    ~wavStretch();
    wavStretch(const wavStretch&) = delete;
    wavStretch& operator=(const wavStretch&) = delete;

    // Opens the stretch load would read, with its checks and messages; false where load fails.
    bool open(const std::string& fileName, uint32_t targetRate, uint32_t startMs, uint32_t lengthMs,
              messages& out);
    // The samples at the target rate: load's count.
    uint64_t count() const { return wanted; }
    // Adds samples [from, from + n) of the stretch into out; those at or past count() add nothing.
    void addTo(uint64_t from, float* out, size_t n) const;

private:
    std::FILE* file = nullptr;
    uint32_t bytesPerSample = 2;
    uint64_t firstByte = 0;
    uint64_t wanted = 0;
    uint64_t available = 0; // file samples from the stretch's start that can be read
    double ratio = 1.0;     // file samples per output sample
};

#pragma once
// RIFF WAVE files with PCM samples and the canonical 44-byte header: "fmt " of 16 bytes followed
// directly by "data". 16-bit mono files are written; 8- and 16-bit files are read.

#include "engine/sampleBuffer.h"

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

    // write, for samples that are no longer needed: their memory is reused for the 16-bit data,
    // so the sound reaches the file in one piece without a buffer of its own. The samples are
    // overwritten whether or not the file was written. A rendered sound can be made again, so the
    // file is not waited for on the disk.
    static bool writeInPlace(const std::string& fileName, float* samples, uint32_t rate, uint32_t count,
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

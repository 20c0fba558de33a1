#pragma once
// The header of a RIFF WAVE file with PCM samples: where the samples lie and what they are. The
// engine reads the files it wrote itself and so takes the canonical header only; the sound
// player takes whatever a desktop program may have written.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

struct wavFormat {
    uint16_t channels = 0; // 1 or 2
    uint16_t bits = 0;     // 8 or 16
    uint32_t rate = 0;
    uint64_t dataOffset = 0; // of the first sample in the file
    uint64_t dataBytes = 0;  // as the data chunk states it, a partial frame at the end included

    uint32_t frameBytes() const { return uint32_t(channels) * bits / 8; }
    uint64_t frames() const { return dataBytes / frameBytes(); } // whole ones
};

enum class wavHeaderRule {
    // The 44-byte header: "fmt " of 16 bytes, format tag 1, then "data" at once. The data chunk
    // may claim more than the file holds, and the rate may be anything but 0.
    canonical,
    // Chunks in any order, unknown ones skipped, the first "fmt " and "data" taken; the format
    // tag 1 or the extensible form with the PCM sub-format. Every chunk up to both must lie
    // inside the file, and the rate is at most 768000 Hz.
    chunked,
};

// Copies count bytes at offset of the file to `to`; false when they are not all there.
using wavByteReader = std::function<bool(uint64_t offset, unsigned char* to, size_t count)>;

// Reads the header of a file of fileSize bytes (the canonical rule does not look at the size);
// false on anything the rule refuses.
bool parseWavHeader(const wavByteReader& read, uint64_t fileSize, wavHeaderRule rule, wavFormat& format);
// The same over the file's bytes in memory.
bool parseWavHeader(std::span<const unsigned char> file, wavHeaderRule rule, wavFormat& format);
// The same from a stream, read from its start; it is left after the last byte read, which for
// an accepted canonical header is its end at offset 44.
bool readWavHeader(std::FILE* file, wavHeaderRule rule, wavFormat& format);

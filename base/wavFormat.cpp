/*
 * Walks a file's chunks through a reader callback until it has a format chunk and a data chunk,
 * then checks the values gathered. The span and stream entry points differ only in the callback
 * and the size they pass, so both follow the same rules. Sample data is never read, only located.
 */
#include "base/wavFormat.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Built byte by byte, so neither the machine's byte order nor the pointer's alignment matters.
uint16_t little16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t little32(const unsigned char* p) {
    return uint32_t(little16(p)) | uint32_t(little16(p + 2)) << 16;
}

// The tail of the sub-format identifier that marks an extensible format chunk as plain PCM.
constexpr unsigned char pcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t highestRate = 768000;

} // namespace

bool parseWavHeader(const wavByteReader& read, uint64_t fileSize, wavHeaderRule rule, wavFormat& out) {
    const bool canonical = rule == wavHeaderRule::canonical;
    unsigned char head[12];
    if ((!canonical && fileSize < 12) || !read(0, head, 12))
        return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;

    bool haveFormat = false, haveData = false, pcm = false;
    wavFormat format;
    uint64_t position = 12;
    // The room for a chunk header checked here also keeps fileSize - body below from wrapping. The
    // canonical rule needs no such bound, as it ends after two chunks or at a failed read.
    while (!(haveFormat && haveData) && (canonical || position + 8 <= fileSize)) {
        unsigned char chunk[8];
        if (!read(position, chunk, 8))
            return false;
        // Held in 64 bits so that adding a size near 4 GiB to the position does not wrap.
        uint64_t size = little32(chunk + 4);
        uint64_t body = position + 8;
        bool isFormat = !haveFormat && std::memcmp(chunk, "fmt ", 4) == 0;
        bool isData = !haveData && std::memcmp(chunk, "data", 4) == 0;
        if (canonical) {
            // "fmt " of 16 bytes first, "data" right after it.
            if (haveFormat ? !isData : !(isFormat && size == 16))
                return false;
        } else if (size > fileSize - body) {
            return false; // a file that claims more than it holds is corrupt
        }
        if (isFormat) {
            // Zeroed because a chunk may be shorter than 40 bytes; anything past 40 is skipped,
            // not read.
            unsigned char fields[40] = {};
            if (size < 16 || !read(body, fields, size_t(std::min<uint64_t>(size, 40))))
                return false;
            uint16_t tag = little16(fields);
            // The extensible form needs all 40 bytes: the sub-format's own tag lies at 24 and the
            // rest of its identifier at 26.
            pcm = tag == 1 || (!canonical && tag == 0xFFFE && size >= 40 && little16(fields + 24) == 1 &&
                               std::memcmp(fields + 26, pcmGuidTail, sizeof pcmGuidTail) == 0);
            format.channels = little16(fields + 2);
            format.rate = little32(fields + 4);
            format.bits = little16(fields + 14);
            haveFormat = true;
        } else if (isData) {
            format.dataOffset = body;
            format.dataBytes = size;
            haveData = true;
        }
        // A 5-byte body moves the position by 6. In a canonical file the format body starts at 20
        // and ends at 36, which puts the samples at 44.
        position = body + size + (size & 1); // chunks are padded to an even length
    }
    if (!haveFormat || !haveData || !pcm)
        return false;
    if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16))
        return false;
    // Without a rate no duration or resampling ratio exists.
    if (format.rate < 1 || (!canonical && format.rate > highestRate))
        return false;
    // Written only on success; a refused header leaves the caller's format as it was.
    out = format;
    return true;
}

bool parseWavHeader(std::span<const unsigned char> file, wavHeaderRule rule, wavFormat& format) {
    auto read = [file](uint64_t offset, unsigned char* to, size_t count) {
        // Compared by subtraction, since offset + count could wrap.
        if (offset > file.size() || count > file.size() - offset)
            return false;
        std::memcpy(to, file.data() + offset, count);
        return true;
    };
    return parseWavHeader(read, file.size(), rule, format);
}

bool readWavHeader(std::FILE* file, wavHeaderRule rule, wavFormat& format) {
    auto read = [file](uint64_t offset, unsigned char* to, size_t count) {
        return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(to, 1, count, file) == count;
    };
    struct stat info;
    // A size that cannot be had counts as 0, which the chunked rule refuses and the canonical rule
    // ignores.
    uint64_t size = fstat(fileno(file), &info) == 0 && info.st_size > 0 ? uint64_t(info.st_size) : 0;
    return parseWavHeader(read, size, rule, format);
}

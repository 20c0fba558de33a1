/*
 * Converts integers to and from little-endian bytes by shifting, so the host's own byte order
 * plays no part. The fixed-width functions go through two templates that move N bytes via a stack
 * buffer, and the array functions do the same in chunks. A call that fails may already have moved
 * the stream, so trying it again would not start at the same field. bytesLeft gives the bound for
 * counts read this way.
 */
#include "engine/binaryIo.h"

#include <sys/stat.h>

namespace {

// Only the low N bytes of value go out: with N = 2, 0x1234 becomes 34 12.
template <size_t N> bool writeBytes(std::FILE* file, uint64_t value) {
    unsigned char bytes[N];
    for (size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return std::fwrite(bytes, 1, N, file) == N;
}

// On a short read value stays untouched, and the callers then leave their own result alone too.
template <size_t N> bool readBytes(std::FILE* file, uint64_t& value) {
    unsigned char bytes[N];
    if (std::fread(bytes, 1, N, file) != N)
        return false;
    value = 0;
    for (size_t i = 0; i < N; ++i)
        value |= uint64_t(bytes[i]) << (8 * i);
    return true;
}

} // namespace

bool writeU8(std::FILE* file, uint8_t value) {
    return writeBytes<1>(file, value);
}
bool writeU16(std::FILE* file, uint16_t value) {
    return writeBytes<2>(file, value);
}
bool writeU32(std::FILE* file, uint32_t value) {
    return writeBytes<4>(file, value);
}

bool readU8(std::FILE* file, uint8_t& value) {
    uint64_t v;
    if (!readBytes<1>(file, v))
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool readU16(std::FILE* file, uint16_t& value) {
    uint64_t v;
    if (!readBytes<2>(file, v))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool readU32(std::FILE* file, uint32_t& value) {
    uint64_t v;
    if (!readBytes<4>(file, v))
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// The bytes FF FF FF FF arrive as 0xFFFFFFFF, which the cast turns into -1.
bool readI32(std::FILE* file, int32_t& value) {
    uint32_t v;
    if (!readU32(file, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool writeI16Array(std::FILE* file, const int16_t* values, size_t count) {
    unsigned char bytes[2048];
    while (count > 0) {
        // The buffer holds 1024 values, so 2500 values go out as 1024, 1024 and 452.
        size_t chunk = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
        for (size_t i = 0; i < chunk; ++i) {
            auto v = static_cast<uint16_t>(values[i]);
            bytes[2 * i] = static_cast<unsigned char>(v);
            bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        if (std::fwrite(bytes, 2, chunk, file) != chunk)
            return false;
        values += chunk;
        count -= chunk;
    }
    return true;
}

bool readI16Array(std::FILE* file, int16_t* values, size_t count) {
    unsigned char bytes[2048];
    while (count > 0) {
        size_t chunk = count < sizeof bytes / 2 ? count : sizeof bytes / 2;
        // A short read fails the whole call, though the chunks before it are already in values.
        if (std::fread(bytes, 2, chunk, file) != chunk)
            return false;
        for (size_t i = 0; i < chunk; ++i)
            values[i] = static_cast<int16_t>(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        values += chunk;
        count -= chunk;
    }
    return true;
}

// 0 stands both for the end and for a size that cannot be told, as with a pipe.
uint64_t bytesLeft(std::FILE* file) {
    struct stat info;
    long position = std::ftell(file);
    if (position < 0)
        return 0;
    const int descriptor = fileno(file);
    if (descriptor < 0) {
        // A stream in memory: its end is found by seeking there and back.
        if (std::fseek(file, 0, SEEK_END) != 0)
            return 0;
        const long end = std::ftell(file);
        if (std::fseek(file, position, SEEK_SET) != 0 || end < position)
            return 0;
        return uint64_t(end - position);
    }
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Compared before subtracting, as a position past the end would wrap round to a huge number.
    return uint64_t(info.st_size) > uint64_t(position) ? uint64_t(info.st_size) - uint64_t(position) : 0;
}

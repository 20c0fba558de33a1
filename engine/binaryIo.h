#pragma once
// Little-endian fields of the program's binary files, read and written through stdio streams.
// Every call reports whether the whole field went through.

#include <array>
#include <cstdint>
#include <cstdio>

[[nodiscard]] bool writeU8(std::FILE* file, uint8_t value);
[[nodiscard]] bool writeU16(std::FILE* file, uint16_t value);
[[nodiscard]] bool writeU32(std::FILE* file, uint32_t value);
[[nodiscard]] inline bool writeI32(std::FILE* file, int32_t value) {
    return writeU32(file, static_cast<uint32_t>(value));
}

[[nodiscard]] bool readU8(std::FILE* file, uint8_t& value);
[[nodiscard]] bool readU16(std::FILE* file, uint16_t& value);
[[nodiscard]] bool readU32(std::FILE* file, uint32_t& value);
[[nodiscard]] bool readI32(std::FILE* file, int32_t& value);

// 16-bit signed values in index order, as form curves and sample data are stored.
[[nodiscard]] bool writeI16Array(std::FILE* file, const int16_t* values, size_t count);
[[nodiscard]] bool readI16Array(std::FILE* file, int16_t* values, size_t count);

// Bytes between the stream's position and the end of the file, so that a count read from a file
// can be checked against the data that could stand behind it before anything is allocated for it.
uint64_t bytesLeft(std::FILE* file);

#pragma once
// WAV files built byte by byte, for the tests of the readers: any chunk, any declared size, any
// tag, so that a test can write the broken files as easily as the good ones.

#include <cstdint>
#include <optional>
#include <vector>

namespace wavBytes {

using byteVector = std::vector<unsigned char>;

inline void put16(byteVector& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(byteVector& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}

inline byteVector operator+(byteVector a, const byteVector& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A chunk, padded to an even length; declaredSize overrides the size written in it.
inline byteVector chunk(const char* tag, const byteVector& body, std::optional<uint32_t> declaredSize = {}) {
    byteVector out(tag, tag + 4);
    put32(out, declaredSize.value_or(uint32_t(body.size())));
    out = out + body;
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

inline byteVector formatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    byteVector out;
    put16(out, tag);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * bits / 8);
    put16(out, uint16_t(channels * bits / 8));
    put16(out, bits);
    return out;
}

// The extensible form of the format chunk; sub-format 1 is PCM, 3 floating point.
inline byteVector extensibleBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subFormat) {
    byteVector out = formatBody(0xFFFE, channels, rate, bits);
    put16(out, 22);
    put16(out, bits);
    put32(out, channels == 2 ? 3 : 4);
    put16(out, subFormat);
    return out +
           byteVector{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
}

inline byteVector riff(const byteVector& chunks, const char* riffTag = "RIFF", const char* waveTag = "WAVE") {
    byteVector out(riffTag, riffTag + 4);
    put32(out, uint32_t(4 + chunks.size()));
    return out + byteVector(waveTag, waveTag + 4) + chunks;
}

} // namespace wavBytes

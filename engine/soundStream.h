#pragma once
// A track's sound made a stretch at a time: each effect of a chain that can work this way reads
// the stretches it needs from the sound before it. A rendering then never holds a whole sound in
// memory, and stretches are made on several threads at once: read() may be called from any number
// of threads and in any order, and gives the same samples as the whole-buffer rendering.

#include <cstddef>
#include <cstdint>
#include <memory>

class soundStream {
public:
    explicit soundStream(uint64_t length) : size(length) {}
    virtual ~soundStream() = default;
    soundStream(const soundStream&) = delete;
    soundStream& operator=(const soundStream&) = delete;

    uint64_t length() const { return size; }
    // Writes samples [from, from + n) into out; those at or past the length read as zero.
    void read(uint64_t from, float* out, size_t n) const;

private:
    // Samples [from, from + n), all of them before the length.
    virtual void make(uint64_t from, float* out, size_t n) const = 0;

    uint64_t size;
};

// The silence of a track before its first effect.
std::unique_ptr<soundStream> emptyStream();

// The most samples a stream keeps on its stack at once; a longer read is made in pieces.
inline constexpr size_t streamPiece = 4096;

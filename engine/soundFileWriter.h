#pragma once
// Where a rendered sound goes: the writer of one sound file format. The sound's rate and length are
// known before its samples; its blocks are then written anywhere in it, from several threads at
// once, and the finished file takes the old one's place. Rendering knows only this; another format
// is another writer.

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class soundFileWriter {
public:
    virtual ~soundFileWriter() = default;
    // Starts the file at path for count samples at rate; a sound the format cannot hold, or a
    // file that cannot be made, is refused. The old file stays until finish.
    virtual result<void> begin(const std::string& path, uint32_t rate, uint64_t count) = 0;
    // Writes samples [first, first + n) of the sound, each first multiplied by scale in double and
    // rounded to float. The samples' memory is overwritten: it may hold the encoded data. Blocks
    // that do not overlap may be written on several threads at once.
    virtual result<void> write(uint64_t first, float* samples, size_t n, double scale) = 0;
    // Completes the file and puts it in the old one's place; after a failure anywhere, the old
    // file is left as it was.
    virtual result<void> finish() = 0;
};

// The largest piece writeMadeSound asks for at once.
inline constexpr size_t soundPieceSamples = 4096;

// A sound held whole whose samples are no longer needed: each piece is encoded in its own memory,
// the pieces on several cores at once, so the sound reaches the file without a buffer of its own.
result<void> writeWholeSound(soundFileWriter& writer, const std::string& path, float* samples, uint32_t rate,
                             uint64_t count, double scale);

// A sound made a piece at a time by make(first, samples, n): samples [first, first + n) into
// samples, n at most soundPieceSamples. The scale is scaleFor(the sound's largest magnitude): the
// sound is made once, and once more when the scale is not 1. The pieces are made and written on
// several threads at once, so make must be safe to call so.
using pieceMaker = std::function<void(uint64_t first, float* samples, size_t n)>;
using scaleRule = std::function<double(float largest)>;
result<void> writeMadeSound(soundFileWriter& writer, const std::string& path, uint32_t rate, uint64_t count,
                            const pieceMaker& make, const scaleRule& scaleFor);

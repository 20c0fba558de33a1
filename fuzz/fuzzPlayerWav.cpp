// Any bytes as a WAV file for the sound player: its header rule (chunks in any order, each inside
// the file) must stay inside the bytes, and an accepted header must describe samples the file holds.

#include "base/wavFormat.h"

#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const unsigned char> file(data, size);
    wavFormat format;
    bool accepted = parseWavHeader(file, wavHeaderRule::chunked, format);

    // The same rule over a reader that hands out the bytes piece by piece, as the player reads a file.
    auto read = [file](uint64_t offset, unsigned char* to, size_t count) {
        if (offset > file.size() || count > file.size() - offset)
            return false;
        std::memcpy(to, file.data() + offset, count);
        return true;
    };
    wavFormat streamed;
    if (parseWavHeader(read, size, wavHeaderRule::chunked, streamed) != accepted)
        std::abort();
    if (!accepted)
        return 0;
    if (streamed.dataOffset != format.dataOffset || streamed.dataBytes != format.dataBytes ||
        streamed.rate != format.rate || streamed.channels != format.channels || streamed.bits != format.bits)
        std::abort();

    if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16) ||
        format.rate < 1 || format.rate > 768000 || format.dataOffset > size ||
        format.dataBytes > size - format.dataOffset)
        std::abort();
    return 0;
}

/*
 * Clips each read to the stream's length, so make() is asked only for existing samples.
 */
#include "engine/soundStream.h"

#include <algorithm>

void soundStream::read(uint64_t from, float* out, size_t n) const {
    // Testing from first keeps size - from from wrapping. Size 10, from 8, n 5: 2 made, 3 zeroed.
    size_t inside = from >= size ? 0 : size_t(std::min<uint64_t>(n, size - from));
    if (inside > 0)
        make(from, out, inside);
    std::fill(out + inside, out + n, 0.0f);
}

namespace {

class silence : public soundStream {
public:
    silence() : soundStream(0) {}

private:
    void make(uint64_t, float*, size_t) const override {}
};

} // namespace

std::unique_ptr<soundStream> emptyStream() {
    return std::make_unique<silence>();
}

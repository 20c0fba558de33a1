/*
 * Reduces a WAV file to the lowest and highest sample of each stretch, then answers for a pixel
 * column from those stretches. outlineOfWav fixes the number of stretches from the frame count
 * before it reads, so each frame's stretch follows from its position alone. column maps the
 * stretches to whatever width is being drawn, without going back to the file.
 */
#include "editor/soundOutline.h"

#include "base/regularFile.h"
#include "base/texts.h"
#include "base/wavFormat.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/types.h>

namespace {

int16_t sampleAt(const unsigned char* p, uint16_t bits) {
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (bits == 8)
        return int16_t((int(p[0]) - 128) * 256);
    // Built from the low byte first, so the result does not depend on the machine's byte order.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

} // namespace

std::pair<int16_t, int16_t> soundOutline::column(int32_t x, int32_t width) const {
    const size_t n = lows.size();
    if (n == 0 || width <= 0 || x < 0 || x >= width)
        return {0, 0};
    // With 4096 stretches and 240 columns, column 0 covers stretches 0 to 16 and column 1 covers
    // 17 to 33.
    size_t first = size_t(uint64_t(x) * n / uint64_t(width));
    size_t last = size_t(uint64_t(x + 1) * n / uint64_t(width)); // one past
    // With fewer stretches than columns the range can be empty: 3 stretches over 10 columns give 0
    // to 0 for column 1, which then shows stretch 0.
    last = std::max(last, first + 1);
    int16_t low = std::numeric_limits<int16_t>::max(), high = std::numeric_limits<int16_t>::min();
    for (size_t i = first; i < last && i < n; ++i) {
        low = std::min(low, lows[i]);
        high = std::max(high, highs[i]);
    }
    return {low, high};
}

result<soundOutline> outlineOfWav(const std::string& path, size_t stretches) {
    uint64_t fileSize = 0;
    fileCloser file{openRegularFile(path, UINT64_MAX, &fileSize)};
    wavFormat layout;
    if (!file.file || !readWavHeader(file.file, wavHeaderRule::chunked, layout) ||
        fseeko(file.file, off_t(layout.dataOffset), SEEK_SET) != 0)
        return failure{textOf(textId::soundNotPcmWav)};
    // A data chunk that claims more than the file holds ends with the file.
    const uint32_t frameBytes = layout.frameBytes();
    // The comparison keeps the unsigned subtraction from wrapping when the data offset lies past
    // the end.
    const uint64_t held = fileSize > layout.dataOffset ? fileSize - layout.dataOffset : 0;
    soundOutline outline;
    outline.rate = layout.rate;
    // The division drops an incomplete last frame.
    outline.frames = std::min(layout.dataBytes, held) / frameBytes;
    // At least one stretch is asked for, but never more than there are frames, so none stays
    // without a sample. A sound without frames leaves both vectors empty.
    const uint64_t count = std::min<uint64_t>(std::max<size_t>(stretches, 1), outline.frames);
    // Each bound starts at the opposite extreme, so the first sample replaces both.
    outline.lows.assign(size_t(count), std::numeric_limits<int16_t>::max());
    outline.highs.assign(size_t(count), std::numeric_limits<int16_t>::min());

    std::vector<unsigned char> piece(size_t(frameBytes) * 16384);
    const uint32_t sampleBytes = layout.bits / 8u;
    uint64_t frame = 0;
    while (frame < outline.frames) {
        const size_t want = size_t(std::min<uint64_t>(piece.size() / frameBytes, outline.frames - frame));
        if (std::fread(piece.data(), frameBytes, want, file.file) != want)
            return failure{textOf(textId::soundNotPcmWav)};
        for (size_t i = 0; i < want; ++i, ++frame) {
            // Stays below count because frame is below outline.frames. Ten frames in four
            // stretches fall as 3, 2, 3 and 2.
            const size_t s = size_t(frame * count / outline.frames);
            for (uint32_t c = 0; c < layout.channels; ++c) {
                const int16_t v = sampleAt(piece.data() + i * frameBytes + c * sampleBytes, layout.bits);
                outline.lows[s] = std::min(outline.lows[s], v);
                outline.highs[s] = std::max(outline.highs[s], v);
            }
        }
    }
    return outline;
}

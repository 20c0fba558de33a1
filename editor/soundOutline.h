#pragma once
// The outline of a sound file as the editor's strip draws it: the sound cut into equal stretches,
// each with its lowest and highest sample, read in one pass a piece at a time so that an hour of
// sound takes no more memory than a second.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct soundOutline {
    std::vector<int16_t> lows, highs; // per stretch, on the 16-bit scale
    uint64_t frames = 0;
    uint32_t rate = 0;

    double seconds() const { return rate ? double(frames) / rate : 0; }
    // The lowest and highest sample under pixel column x of a strip width columns wide: those of
    // the stretches the column covers.
    std::pair<int16_t, int16_t> column(int32_t x, int32_t width) const;
};

// How finely a sound is cut: each column of the widest strip covers several stretches.
inline constexpr size_t outlineStretches = 4096;

// The outline of a PCM WAV file (8 or 16 bits, one or two channels, both taken together) in at
// most `stretches` stretches; a sound shorter than that has one stretch per frame.
result<soundOutline> outlineOfWav(const std::string& path, size_t stretches = outlineStretches);

// What the strip shows: the outline of the sound rendered last, whether the project has changed
// since, and where the sound playing is, in seconds, while it plays.
struct soundStripState {
    const soundOutline* outline = nullptr;
    bool changed = false;
    std::optional<double> playhead;
};

#pragma once
// Sound files of every kind libsndfile reads, in and out: what a file holds, the file the
// program's own WAV reader is to read for it, and a rendered sound exported in another format.
// The program's own 16-bit and 8-bit mono WAV files never need the library.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>

// What a sound file holds, read from its header without decoding it.
struct soundFileFacts {
    uint32_t sampleRate = 0;
    uint64_t frames = 0; // per channel
    uint32_t durationMs = 0;
    int channels = 0;
    std::string kind; // as the browser shows it: "WAV 16 бит", "FLAC", "OGG Vorbis", ...
};
// Failure: the reason the browser shows beside a file it cannot read ("формат не поддерживается").
result<soundFileFacts> readSoundFileFacts(const std::string& path);

// Whether a file name ends in the extension of a kind of sound file the program reads (".wav",
// ".flac", ".ogg", ".opus", ".aiff", ...), in any letter case.
bool hasSoundFileExtension(const std::string& name);

// The file the program's WAV reader is to read for the sound file at path: path itself when it is
// a mono PCM WAV with the canonical header and 8 or 16-bit samples, or when it cannot be opened
// at all (the reader then answers as it does for a missing file); else the file decoded once to
// 16-bit mono (the mean of its channels) into the user's cache, where it stays while the file
// keeps its size and time, and until it is not used for a month. Failure: the message the user
// reads.
result<std::string> soundFileForReader(const std::string& path);
// Whether soundFileForReader would decode the file now, and so needs libsndfile: a file it reads
// as it is, one it cannot open and one decoded before need none.
bool needsSoundLibrary(const std::string& path);

enum class exportFormat { wav16, wav24, flac, oggVorbis, opus, flac24 };
struct exportChoice {
    exportFormat format = exportFormat::wav16;
    uint32_t sampleRate = 44100;
    double quality = 0.5; // OGG/Opus, 0..1
};
// The format a lower-case name stands for ("wav", "flac", "ogg", "opus"), if any; 16 bits where
// the format has a choice.
std::optional<exportFormat> exportFormatNamed(const std::string& name);
// The format a file name asks for by its extension (.wav, .flac, .ogg, .opus, in any case), if any.
std::optional<exportFormat> exportFormatOfName(const std::string& path);
// The extension a file of the format takes, dot included.
const char* extensionOf(exportFormat format);

// Writes the rendered 16-bit mono WAV (at choice.sampleRate: the caller renders at that rate) to
// target in the chosen format. Opus takes only some rates: a sound at another is resampled to
// 48000 Hz first, as the WAV-file effect resamples. The old target is replaced only by a complete
// new file.
result<void> exportRenderedSound(const std::string& renderedWav16, const std::string& target,
                                 const exportChoice& choice);

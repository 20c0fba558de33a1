// Writes the seed corpora: project files holding every effect, WAV files of each accepted kind, and
// sound files of the other kinds the program exports.
// usage: makeFuzzSeeds PROJECT_DIR WAV_DIR

#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundFiles.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Replaces whatever stood at the path.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// A canonical header by hand, for the kinds the program reads but never writes.
std::vector<unsigned char> wavBytes(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
    std::vector<unsigned char> b;
    // Lowest byte first, as RIFF stores its numbers: 44100 (0xAC44) goes out as 44 AC 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows its own field: 4 bytes for WAVE, 24 for the whole fmt
    // chunk, 8 for the head of the data chunk, then the samples. With 100 data bytes that is 136,
    // in a file of 144.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame: the 16-bit stereo seed at 44100 gives 176400 and 4.
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    tag("data");
    u32(dataBytes);
    // A fixed pattern that wraps at 256 (0, 37, 74 ... 222, 3), so that every run writes the same
    // seed.
    for (uint32_t i = 0; i < dataBytes; ++i)
        b.push_back(static_cast<unsigned char>(i * 37));
    return b;
}

// Chunks in the order given, each padded to an even length, as other programs write them.
std::vector<unsigned char>
chunkedWav(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& chunks) {
    // The form type belongs to the body because the RIFF size below has to count its four letters
    // too.
    std::vector<unsigned char> body = {'W', 'A', 'V', 'E'};
    for (const auto& [tag, bytes] : chunks) {
        // The tag goes out as it is, so it must be exactly four characters long.
        body.insert(body.end(), tag.begin(), tag.end());
        // The chunk's size is its length without the pad byte, while the RIFF size includes it:
        // 201 bytes are announced as 201 and take up 202.
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<unsigned char>(bytes.size() >> (8 * i)));
        body.insert(body.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2)
            body.push_back(0);
    }
    std::vector<unsigned char> file = {'R', 'I', 'F', 'F'};
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<unsigned char>(body.size() >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A "fmt " chunk body: plain PCM, or the extensible form with the PCM sub-format.
std::vector<unsigned char> formatChunk(uint16_t channels, uint32_t rate, uint16_t bits, bool extensible) {
    std::vector<unsigned char> b;
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    // The low half goes first, which together with u16 gives the same byte order as in wavBytes.
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    u16(extensible ? 0xFFFE : 1);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    if (extensible) {
        // 22 more bytes follow: the valid bits (2), the speaker mask (4) and the sub-format (16).
        // The extensible body is thus 40 bytes long, the plain one 16.
        u16(22);
        u16(bits);
        // The speaker mask: front centre for mono, front left and front right otherwise.
        u32(channels == 1 ? 4 : 3);
        const unsigned char pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), pcm, pcm + 16);
    }
    return b;
}

// Repeatable filler: byte i is i * 53 modulo 256, so 0, 53, 106, 159, 212, 9.
std::vector<unsigned char> someSamples(size_t n) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 53);
    return b;
}

} // namespace

// Writes the projects, then the WAV files, then the exports made from one of them. A failed save
// or export does not stop the rest; it only turns the exit status into 1. Wrong arguments give 2.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeFuzzSeeds PROJECT_DIR WAV_DIR\n");
        return 2;
    }
    stderrMessages out;
    trackNumbers numbers;
    // File names are appended to the project path as it stands, so it needs its slash here; wavDir
    // below gets one at each use.
    std::string projectDir = std::string(argv[1]) + "/";
    const projectContext context{projectDir, projectDir, out, numbers, createEffect};

    soundProject fresh;
    newProject(fresh, context);
    fresh.name = "new";
    bool ok = saveProject(fresh, context);

    soundProject every;
    every.name = "every";
    // One track for each effect type, holding that effect alone.
    for (uint8_t type = 0; type < effectTypeCount; ++type) {
        auto track = std::make_unique<soundTrack>(numbers);
        auto effect = createEffect(type, 1000);
        // fuzzRender writes its clip under this name plus .wav; the two must change together, or
        // the effect names a sound that is not there.
        if (type == typeWavFile)
            static_cast<effectWavFile&>(*effect).fileName = "звук";
        // Even types are on and odd ones off, so that both states get into the seed.
        effect->enabled = type % 2 == 0;
        track->effects.push_back(std::move(effect));
        every.tracks.push_back(std::move(track));
    }
    // The save stands to the left of && so that it runs even after an earlier failure.
    ok = saveProject(every, context) && ok;

    // Chains as people build them, for the rendering: a source and the effects after it.
    soundProject chains;
    chains.name = "chains";
    const std::vector<std::vector<uint8_t>> chainTypes = {
        {typeGenerate, typeAmplify, typeEqualizer, typeRepeat},
        {typeWavFile, typeAcceleration, typeReverse},
        {typeNoise, typeRepeat, typeAmplify, typeRepeat},
    };
    // Each list becomes one track, with its effects in the order of the list.
    for (const auto& types : chainTypes) {
        auto track = std::make_unique<soundTrack>(numbers);
        for (uint8_t type : types) {
            auto effect = createEffect(type, 500);
            if (type == typeWavFile)
                static_cast<effectWavFile&>(*effect).fileName = "звук";
            track->effects.push_back(std::move(effect));
        }
        chains.tracks.push_back(std::move(track));
    }
    ok = saveProject(chains, context) && ok;

    std::string wavDir = argv[2];
    std::vector<float> tone(200);
    // Floats on the 16-bit scale, from -10000 up to at most 9999: i = 65 gives 20215 % 20000 -
    // 10000 = -9785.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(int(i * 311) % 20000 - 10000);
    ok = wavFile::write(wavDir + "/mono16.wav", tone.data(), 22050, uint32_t(tone.size())) && ok;
    writeBytes(wavDir + "/mono8.wav", wavBytes(1, 11025, 8, 100));
    writeBytes(wavDir + "/stereo16.wav", wavBytes(2, 44100, 16, 400));
    // The forms only the sound player takes: other chunks, another order, the extensible format.
    writeBytes(wavDir + "/listBeforeData.wav",
               chunkedWav({{"fmt ", formatChunk(1, 22050, 16, false)},
                           {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c'}},
                           {"data", someSamples(300)}}));
    // The odd length puts a pad byte after the samples, which a reader must step over to find the
    // format.
    writeBytes(wavDir + "/dataBeforeFormat.wav",
               chunkedWav({{"data", someSamples(201)}, {"fmt ", formatChunk(1, 8000, 8, false)}}));
    writeBytes(wavDir + "/extensibleStereo.wav",
               chunkedWav({{"fmt ", formatChunk(2, 48000, 16, true)}, {"data", someSamples(400)}}));
    // The same tone as the program exports it in each of its other formats.
    for (exportFormat format : {exportFormat::wav24, exportFormat::flac, exportFormat::flac24,
                                exportFormat::oggVorbis, exportFormat::opus}) {
        exportChoice choice;
        choice.format = format;
        choice.sampleRate = 22050;
        // The format's number keeps the names apart where two formats share an extension.
        const std::string name = wavDir + "/exported" + std::to_string(int(format)) + extensionOf(format);
        // Reads mono16.wav, which therefore has to be written before this loop.
        ok = exportRenderedSound(wavDir + "/mono16.wav", name, choice).ok() && ok;
    }
    return ok ? 0 : 1;
}

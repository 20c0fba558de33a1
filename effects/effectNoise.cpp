#include "effects/effectNoise.h"

#include "engine/binaryIo.h"
#include "engine/messages.h"
#include "engine/renderContext.h"
#include "engine/safeFile.h"

namespace {

// The pseudo-random noise counts on values of 0 to 32767, which the C library's rand() gives only
// on some systems: a generator of that range of our own.
int randomValue(uint32_t& randomState) {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

// The file is rewound after this many samples, counted across runs.
constexpr uint32_t noiseRewindAfter = 441000;

// Reads the noise file sample by sample through a block of its own.
class noiseReader {
public:
    explicit noiseReader(std::FILE* file) : file(file) {}

    bool next(int16_t& value) {
        if (position == available) {
            if (atEnd)
                return false;
            size_t want = sizeof block / 2;
            available = std::fread(block, 2, want, file);
            position = 0;
            atEnd = available < want;
            if (available == 0)
                return false;
        }
        value = static_cast<int16_t>(uint16_t(block[2 * position] | (block[2 * position + 1] << 8)));
        ++position;
        return true;
    }

    void rewind() {
        std::fseek(file, 0, SEEK_SET);
        available = position = 0;
        atEnd = false;
    }

private:
    std::FILE* file;
    unsigned char block[8192];
    size_t available = 0;
    size_t position = 0;
    bool atEnd = false;
};

} // namespace

bool effectNoise::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (result<void> grown = context.grow(buffer, endSample); !grown)
        return context.report(grown.error());

    // Only a regular file: a FIFO in its place would hold the rendering forever.
    std::FILE* file = openRegularFile(context.noiseFile, UINT64_MAX);
    noiseState& noise = context.noise;
    if (!file && !noise.warningShown) {
        context.showMessage(textOf(textId::noiseFileMissing), messageIcon::warning);
        noise.warningShown = true;
    }

    float* samples = buffer.data();
    if (file) {
        noiseReader reader(file);
        int16_t v = 0;
        for (uint64_t i = startSample; i < endSample; ++i) {
            ++noise.samplesRead;
            reader.next(v); // a failed read repeats the last sample
            // The product wraps in 32 bits, as the stored strength may be any value.
            auto product = static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(strength));
            samples[i] = float(product) * 0.01f + samples[i];
            if (noise.samplesRead > noiseRewindAfter) {
                reader.rewind();
                noise.samplesRead = 0;
            }
        }
        std::fclose(file);
    } else {
        for (uint64_t i = startSample; i < endSample; ++i) {
            int32_t v = ((randomValue(noise.randomState) - 16383) * 65536) / 32767;
            samples[i] = (float(v) * float(strength)) * 0.01f + samples[i];
        }
    }
    buffer.resize(endSample);
    return true;
}

bool effectNoise::save(std::FILE* file) const {
    return writeI32(file, startMs) && writeI32(file, lengthMs) && writeI32(file, strength);
}

bool effectNoise::load(std::FILE* file) {
    return readI32(file, startMs) && readI32(file, lengthMs) && readI32(file, strength);
}

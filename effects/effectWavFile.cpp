#include "effects/effectWavFile.h"

#include "engine/binaryIo.h"
#include "engine/renderContext.h"
#include "engine/soundFiles.h"
#include "engine/unicode.h"
#include "engine/wavFile.h"

#include <algorithm>

namespace {

// A file name of the system is at most 255 bytes, so its UTF-16 form with the terminating zero
// never needs more units than this.
constexpr uint32_t longestNameUnits = 256;

// The units the name takes in a project file, its terminating zero included.
size_t storedUnits(const std::string& name) {
    return toUtf16(name).size() + 1;
}

} // namespace

std::string effectWavFile::fileInFolder() const {
    // A name chosen now carries its extension as the file has it ("DRUM.WAV", "drum.flac"); a
    // name from an older project is the base name of a ".wav" file.
    return hasSoundFileExtension(*fileName) ? *fileName : *fileName + ".wav";
}

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool effectWavFile::process(sampleBuffer& buffer, renderContext& context) {
    if (!checkName(context))
        return false;

    uint32_t rate = context.sampleRate;
    // The reader refuses a stretch it cannot hold without a word, as it does a missing file: the
    // memory is checked here first so that the user learns why. It takes 16 samples more than
    // the stretch, each of two bytes.
    uint64_t wanted = msToSamples(static_cast<uint32_t>(lengthMs), rate);
    if (wanted > maxSampleCount)
        return context.reportTooLong();
    if (!context.fits((wanted + 16) * sizeof(int16_t)))
        return context.reportOutOfMemory();
    std::optional<std::string> file = fileToRead(context);
    if (!file)
        return false;
    std::vector<int16_t> loaded;
    uint32_t loadedCount = 0;
    if (!wavFile::load(*file, rate, loaded, loadedCount, static_cast<uint32_t>(fileStartMs),
                       static_cast<uint32_t>(lengthMs), context.out, context.memory))
        return false;

    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (result<void> grown = context.grow(buffer, endSample); !grown)
        return context.report(grown.error());

    // One count for both sides, so that the loop uses vector instructions.
    float* samples = buffer.data() + startSample;
    const int16_t* from = loaded.data();
    size_t n = std::min<uint64_t>(endSample - std::min(startSample, endSample), loaded.size());
    for (size_t i = 0; i < n; ++i)
        samples[i] = float(from[i]) + samples[i];
    return true;
}

namespace {

class wavFileStream : public soundStream {
public:
    wavFileStream(std::unique_ptr<soundStream> input, std::unique_ptr<wavStretch> stretch, uint64_t start,
                  uint64_t end)
        : soundStream(std::max(input->length(), end)), input(std::move(input)), stretch(std::move(stretch)),
          start(start), end(end) {}

private:
    void make(uint64_t from, float* out, size_t n) const override {
        input->read(from, out, n);
        uint64_t first = std::max(from, start), last = std::min(from + n, end);
        if (first < last)
            stretch->addTo(first - start, out + (first - from), size_t(last - first));
    }

    std::unique_ptr<soundStream> input;
    std::unique_ptr<wavStretch> stretch;
    uint64_t start, end;
};

} // namespace

bool effectWavFile::checkName(renderContext& context) const {
    if (!fileName) {
        context.showMessage(textOf(textId::wavFileNotChosen), messageIcon::error);
        return false;
    }
    // A name from a project file must not lead out of the WAV folder.
    if (!isPlainFileName(*fileName)) {
        context.showMessage(textOf(textId::badWavFileName), messageIcon::error);
        return false;
    }
    return true;
}

std::optional<std::string> effectWavFile::fileToRead(renderContext& context) const {
    result<std::string> file = soundFileForReader(context.wavPath + fileInFolder());
    if (!file) {
        context.showMessage(file.error().message, messageIcon::error);
        return std::nullopt;
    }
    return *file;
}

std::unique_ptr<soundStream> effectWavFile::makeStream(std::unique_ptr<soundStream> input,
                                                       renderContext& context) {
    if (!checkName(context))
        return nullptr;
    uint32_t rate = context.sampleRate;
    // As in process(): a stretch longer than any sound is refused before the file is read.
    if (msToSamples(static_cast<uint32_t>(lengthMs), rate) > maxSampleCount) {
        context.reportTooLong();
        return nullptr;
    }
    std::optional<std::string> file = fileToRead(context);
    if (!file)
        return nullptr;
    auto stretch = std::make_unique<wavStretch>();
    if (!stretch->open(*file, rate, static_cast<uint32_t>(fileStartMs), static_cast<uint32_t>(lengthMs),
                       context.out))
        return nullptr;
    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (endSample > maxSampleCount) {
        context.reportTooLong();
        return nullptr;
    }
    return std::make_unique<wavFileStream>(std::move(input), std::move(stretch), startSample, endSample);
}

bool effectWavFile::save(std::FILE* file) const {
    if (!writeI32(file, startMs) || !writeI32(file, fileStartMs) || !writeI32(file, lengthMs))
        return false;
    // A name that would not load again is not saved.
    if (!fileName || storedUnits(*fileName) > longestNameUnits)
        return false;
    std::u16string units = toUtf16(*fileName);
    units.push_back(u'\0');
    std::vector<int16_t> raw(units.begin(), units.end());
    return writeU32(file, static_cast<uint32_t>(units.size())) && writeI16Array(file, raw.data(), raw.size());
}

bool effectWavFile::load(std::FILE* file) {
    uint32_t units = 0;
    if (!readI32(file, startMs) || !readI32(file, fileStartMs) || !readI32(file, lengthMs) ||
        !readU32(file, units))
        return false;
    // The length comes from the file: check it against what a name can be and what the file holds
    // before reading that much.
    if (units > longestNameUnits || uint64_t(units) * 2 > bytesLeft(file))
        return false;
    std::vector<int16_t> raw(units);
    if (!readI16Array(file, raw.data(), raw.size()))
        return false;
    // The name ends at its first zero, or at the length's end when it has none; saved again it
    // takes its zero, which must fit as well.
    std::string name = fromUtf16(std::u16string(raw.begin(), raw.end()));
    if (storedUnits(name) > longestNameUnits)
        return false;
    fileName = std::move(name);
    return true;
}

#pragma once
// The WAV-file source: places lengthMs of the WAV folder's file fileName (from fileStartMs into
// it) at startMs in the track, resampled to the project's rate. A longer sound keeps its length.

#include "effects/effectTable.h"
#include "engine/soundEffect.h"

#include <optional>
#include <string>

class effectWavFile : public soundEffect {
public:
    explicit effectWavFile(uint32_t lengthMs, std::optional<std::string> fileName = std::nullopt)
        : soundEffect(effectIdentityOf(typeWavFile), lengthMs ? lengthMs : 3000),
          fileName(std::move(fileName)) {}

    bool save(std::FILE* file) const override;
    bool load(std::FILE* file) override;
    bool streams() const override { return true; }

    int32_t startMs = 0;
    int32_t fileStartMs = 0;
    // The chosen file's name in the WAV folder, extension included; absent until the user chose
    // a file. Older projects stored the name without ".wav".
    std::optional<std::string> fileName;

    // The name of the file in the WAV folder that fileName stands for.
    std::string fileInFolder() const;

protected:
    windowFields correctedFields() override { return {&startMs, &lengthMs, &fileStartMs}; }

private:
    // The name is chosen and stays in the WAV folder; false after saying why.
    bool checkName(renderContext& context) const;
    // The file the WAV reader reads for the chosen one (a file of another kind decoded first);
    // none after saying why.
    std::optional<std::string> fileToRead(renderContext& context) const;
    bool process(sampleBuffer& buffer, renderContext& context) override;
    std::unique_ptr<soundStream> makeStream(std::unique_ptr<soundStream> input,
                                            renderContext& context) override;
};

// Whether a file name stays inside its folder: not empty, not "." or "..", without '/'.
bool isPlainFileName(const std::string& name);

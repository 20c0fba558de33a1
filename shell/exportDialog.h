#pragma once
// The export's choices, asked after the target is named: the format (the name's own preselected),
// the quality for OGG Vorbis (0 to 10) and the sample rate, then "Экспорт" or "Отмена".

#include "engine/soundFiles.h"
#include "platform/window.h"
#include "ui/dialogFrame.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::array<uint32_t, 4> exportRates = {11025, 22050, 44100, 48000};
inline constexpr std::array<exportFormat, 4> exportFormats = {exportFormat::wav16, exportFormat::wav24,
                                                              exportFormat::flac, exportFormat::oggVorbis};

// The bar along the foot of a chosen format's or rate's button.
inline constexpr colour exportChosenColour = rgb(0, 84, 166);

// The name a format goes by in the dialog: "WAV 16 бит", "FLAC", "OGG Vorbis".
std::string exportFormatName(exportFormat format);

class exportDialog : public modalDialog {
public:
    exportDialog(displayMetrics metrics, std::string fileName, exportChoice initial);

    void paint(deviceContext& dc, int32_t width, int32_t height) override;
    void stylusDown(int32_t x, int32_t y) override;
    void keyDown(int key) override;

    // What the user does, also for scripts.
    void chooseFormat(exportFormat format) { choice.format = format; }
    void chooseRate(uint32_t rate) { choice.sampleRate = rate; }
    // The OGG quality in steps of a tenth, held within 0 to 10.
    void stepQuality(int steps);
    int qualityStep() const;
    void confirm();
    void cancel();

    // Where the last paint put the buttons.
    const std::array<rect, exportFormats.size()>& formatButtonRects() const { return formatButtons; }
    const std::array<rect, exportRates.size()>& rateButtonRects() const { return rateButtons; }
    std::array<rect, 4> otherButtonRects() const {
        return {qualityDown, qualityUp, cancelButton, exportButton};
    }

    std::string fileName;
    exportChoice choice;
    bool confirmed = false;

private:
    dialogFrame frame;
    std::array<rect, exportFormats.size()> formatButtons;
    std::array<rect, exportRates.size()> rateButtons;
    rect qualityDown, qualityUp, exportButton, cancelButton;
};

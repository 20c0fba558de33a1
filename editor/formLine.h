#pragma once
// A line showing an effect's form curve as a small filled plot, with a menu that replaces it by
// a standard shape or opens the form editor on it.

#include "editor/screenProjectEditor.h"
#include "effects/formCurve.h"
#include "platform/window.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

class formLine : public editorLine, public menuOwner {
public:
    formLine(screenProjectEditor* owner, soundEffect* effect, std::string label, formCurve* curve);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void menuCommandChosen(int command) override;

    // Recomputes the 480-column plot from the curve.
    void updateThumbnail();
    // The curve was changed elsewhere: the plot is recomputed when the line is next drawn. Reads
    // nothing, so it is safe even once the project has gone.
    void curveEdited() { thumbnailStale = true; }
    // A link that expires with the line, for screens that may outlive it.
    std::weak_ptr<formLine> weakLink() { return std::shared_ptr<formLine>(alive, this); }

    formCurve* curve;
    std::array<uint8_t, 480> thumbnail{};
    soundEffect* effect;
    bool thumbnailStale = false;

private:
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// "Синусоида", "Меандр", "Пила /", "Пила \\" and "Другая..." that opens the form editor.
menu formMenu();

// The form editor's axis numbers for the effect's curve: the window start and end in ms under an
// amplify or acceleration envelope, 0 to half the sample rate under the equalizer's frequency
// curve, none (0 and 0) under a waveform.
std::pair<int32_t, int32_t> formEditorLabels(const soundEffect& effect, uint32_t sampleRate);

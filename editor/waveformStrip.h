#pragma once
// The strip of the rendered sound above the first track: a header line with the sound's length in
// seconds ("изменено" at its right once the project has changed since) that folds the strip as a
// track's header folds its track, then the rows of its picture, the lowest and highest sample of
// each pixel column around a middle line, with the playhead while the sound plays. A tap on the
// picture plays the sound from that point. The strip is dimmed while the project is changed.

#include "editor/screenProjectEditor.h"

#include <cstdint>

// How many of the editor's rows the picture takes.
inline constexpr int32_t waveformRows = 3;

class soundHeaderLine : public editorLine {
public:
    explicit soundHeaderLine(screenProjectEditor* owner);

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
};

// One row of the strip's picture, band 0 the top one.
class waveformLine : public editorLine {
public:
    waveformLine(screenProjectEditor* owner, int32_t band) : editorLine(owner), band(band) {}

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;

    int32_t band;
};

// The strip's lines, when the editor's context has a rendered sound to show.
void addSoundStripLines(screenProjectEditor& editor);

// Where the picture's colours are: the sound's, dimmed, and the playhead's.
inline constexpr colour waveformColour = rgb(0, 70, 160);
inline constexpr colour waveformDimmedColour = rgb(190, 190, 200);
inline constexpr colour playheadColour = rgb(220, 0, 0);

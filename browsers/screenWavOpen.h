#pragma once
// The WAV browser: the WAV files of a folder, each with its date, duration and sample rate,
// shown over the editor as a child screen. A tap on a name makes that file the one the WAV-file
// effect plays and goes back to the editor; a tap on the play square plays the file. Escape, or
// a tap on a list with nothing to choose, goes back unchanged; the list's keys scroll.

#include "browsers/browserContext.h"
#include "browsers/fileLine.h"

#include <string>

class effectWavFile;

class screenWavOpen : public fileBrowser {
public:
    // Lists the folder's ".wav" files (in any letter case) whose header the program reads; a
    // choice goes to target, an effect of the open project.
    screenWavOpen(uiContext& ui, wavBrowserContext& context, std::string folder, effectWavFile* target);

    // Whether the folder holds a WAV file the browser would list: the track menu asks before it
    // adds a WAV-file effect.
    static bool folderHasWavFiles(const std::string& folder);

    void tap(uint16_t x, uint16_t y) override;
    void key(int key) override;
    void take(fileLine& line) override;
    void play(fileLine& line) override;

    wavBrowserContext& context;
    effectWavFile* target;
};

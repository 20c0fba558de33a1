#pragma once
// The WAV browser: the sound files of a folder (WAV in all its forms, FLAC, OGG, AIFF, ...), each
// with its date, duration, sample rate and kind, and those the program cannot read grey with the
// reason; shown over the editor as a child screen. A tap on a name makes that file the one the
// WAV-file effect plays, its length the file's when the length was the program's, not the user's,
// and goes back to the editor; a tap on the play square plays the file. Escape, or a tap on a
// list with nothing to choose, goes back unchanged; the list's keys scroll.

#include "browsers/browserContext.h"
#include "browsers/fileLine.h"

#include <string>

class effectWavFile;

class screenWavOpen : public fileBrowser {
public:
    // Lists the folder's sound files (by their extensions, in any letter case); a choice goes to
    // target, an effect of the open project.
    screenWavOpen(uiContext& ui, wavBrowserContext& context, std::string folder, effectWavFile* target);

    // Whether the folder holds a sound file the program reads: the track menu asks before it adds
    // a WAV-file effect.
    static bool folderHasWavFiles(const std::string& folder);

    void tap(uint16_t x, uint16_t y) override;
    void key(int key) override;
    void take(fileLine& line) override;
    void play(fileLine& line) override;

    wavBrowserContext& context;
    effectWavFile* target;
};

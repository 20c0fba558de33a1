#pragma once
// Rendering: every track's chain into a buffer, the tracks mixed, a loud mix scaled down to a peak
// of 32500, the result written as the project's WAV file and played.

#include "engine/sampleBuffer.h"

#include <string>

class renderContext;
class soundFileWriter;
class soundProject;
class soundTrack;

// Runs the track's enabled effects on the buffer, as long as the progress window stays open.
// True with the window gone means the user cancelled.
bool runTrackChain(soundTrack& track, sampleBuffer& buffer, renderContext& context);

enum class renderOutcome {
    failed,      // a track failed, after a message about the cause
    cancelled,   // the user closed the progress window; nothing was written
    written,     // the WAV file holds the sound
    writeFailed, // the sound was computed but the WAV file could not be written
};

// Renders the project into the WAV file at wavPath, under the progress window.
renderOutcome renderProject(soundProject& project, const std::string& wavPath, renderContext& context);
// Renders the project into the file the writer makes at path; a failed write shows the writer's
// message.
renderOutcome renderProject(soundProject& project, const std::string& path, renderContext& context,
                            soundFileWriter& writer);

// PLAY: renders into the context's WAV folder unless the WAV file there is the one the context
// wrote for the project as it stands, then plays it; toggles a looping sound off. False when the
// rendering failed (the caller adds its general message); a file that could not be written was
// reported and nothing plays.
bool renderAndPlay(soundProject& project, renderContext& context);

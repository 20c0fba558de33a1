#pragma once
// The project editor: one scrolling list showing the whole project, a header line per track, an
// effect line per effect and a line per editable parameter under it. Every structural change
// builds a new editor from the project instead of patching the list.

#include "ui/screenWithLinesAndScrolling.h"

#include <memory>

class soundProject;
class soundTrack;
class soundEffect;

class screenProjectEditor : public screenWithLinesAndScrolling {
public:
    screenProjectEditor();
    ~screenProjectEditor() override;
};

// A new editor of the project, scrolled to the top; the caller installs it.
std::unique_ptr<screenProjectEditor> makeProjectEditor(soundProject& project);

// The structural operations. Each ends by replacing currentScreen with a new editor of
// currentProject and marking the project modified and stale (its WAV file stays on disk).
void addTrack(soundProject& project, std::unique_ptr<soundTrack> track);
void deleteTrack(soundProject& project, int trackIndex);
void addEffect(soundProject& project, int trackIndex, std::unique_ptr<soundEffect> effect);
bool deleteEffect(soundProject& project, const soundEffect* effect);
bool moveEffect(soundProject& project, const soundEffect* effect, bool up);

// Replaces the current screen by a new editor of the current project (also used after a skin
// change).
void rebuildProjectEditor();

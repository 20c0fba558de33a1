#pragma once
// The project editor: one scrolling list showing the whole project, a header line per track, an
// effect line per effect and a line per editable parameter under it. Every structural change
// builds a new editor from the project instead of patching the list.

#include "editor/editorContext.h"
#include "ui/screenWithLinesAndScrolling.h"

#include <memory>
#include <string>
#include <utility>

class soundProject;
class soundTrack;
class soundEffect;

class screenProjectEditor : public screenWithLinesAndScrolling {
public:
    screenProjectEditor(uiContext& ui, editorContext& editor);
    ~screenProjectEditor() override;

    screenKind kind() const override { return screenKind::projectEditor; }

    editorContext& editor;
    // Whether the rendered sound's strip stands above the tracks.
    bool soundStripShown = false;
};

// A line of the project editor, asking the editor's context what the editor may ask.
class editorLine : public scrLine {
public:
    explicit editorLine(screenProjectEditor* owner, std::string text = {})
        : scrLine(owner, std::move(text)), context(owner->editor) {}

    editorContext& context;
};

inline editorContext& editorOf(const editorLine& line) {
    return line.context;
}

// A new editor of the project, scrolled to the top; the caller installs it. A project without
// tracks gets the one line that adds a track.
std::unique_ptr<screenProjectEditor> makeProjectEditor(uiContext& ui, editorContext& editor,
                                                       soundProject& project);

enum class direction { up, down };

// The structural operations. Each asks for a new editor of the project and marks the project
// modified and stale (its WAV file stays on disk).
void addTrack(editorContext& editor, soundProject& project, std::unique_ptr<soundTrack> track);
void deleteTrack(editorContext& editor, soundProject& project, int trackIndex);
void addEffect(editorContext& editor, soundProject& project, int trackIndex,
               std::unique_ptr<soundEffect> effect);
bool deleteEffect(editorContext& editor, soundProject& project, const soundEffect* effect);
bool moveEffect(editorContext& editor, soundProject& project, const soundEffect* effect, direction way);

#pragma once
// What the project editor and its lines ask of the program around it: the project it shows,
// where projects live, the sample rate its frequency lines are bounded by, and the structural
// changes (a rebuild of the editor, a screen over it), which the program runs once the event that
// asked for them has returned (the line and the menu that asked are still on the stack until
// then), and the strip of the sound PLAY rendered. The form editor a line opens asks what the form
// editor context offers.

#include "editor/formEditorContext.h"
#include "editor/soundOutline.h"

#include <cstdint>
#include <memory>

class effectWavFile;
class screen;
class soundEffect;
class soundProject;
struct projectContext;

class editorContext : public formEditorContext {
public:
    // The project the editor shows; none while no project is open.
    virtual soundProject* project() = 0;
    virtual const projectContext& projects() const = 0;
    virtual uint32_t sampleRate() const = 0;
    // A new editor of the project replaces the current screen after the current event, scrolled so
    // that the effect's line is the first shown when one is given.
    virtual void requestRebuild(const soundEffect* shown = nullptr) = 0;
    // A screen shown over the current one (the form editor): the screen beneath stays alive and
    // comes back when the child closes. It takes effect once the current event has returned, so
    // the screen that asks may still be on the stack.
    virtual void openChildScreen(std::unique_ptr<screen> child) = 0;
    // Whether the WAV folder holds a file the WAV browser would offer.
    virtual bool wavFilesToChoose() = 0;
    // Opens the WAV browser on the WAV folder as a child screen (see openChildScreen), a choice
    // there naming the effect's file. When a rebuild was asked in the same event, the browser
    // stands over the rebuilt editor.
    virtual void chooseWavFile(effectWavFile& target) = 0;

    // The strip of the sound PLAY rendered last for the open project in this run; none before.
    virtual std::optional<soundStripState> soundStrip() = 0;
    // Plays that sound once from the time into it, while it is the project's sound as it stands.
    virtual void playSoundFrom(double seconds) = 0;
    // Whether the strip shows only its header line, as the settings keep it.
    virtual bool soundStripFolded() const = 0;
    virtual void foldSoundStrip(bool folded) = 0;
};

#pragma once
// What the file browsers ask of the program beyond what the editor asks: to make a project from
// the list the open one, and to play a project or a WAV file without touching the open project.

#include "editor/editorContext.h"

#include <memory>
#include <string>

class soundProject;

class browserContext : public editorContext {
public:
    using editorContext::editorContext;

    // The project loaded from the file at path becomes the open one: the program closes the
    // project open now (asking to save it when changed), keeps path as the new project's own
    // file and shows an editor of it, once the current event has returned (the browser that asks
    // is still on the stack until then).
    virtual void openProject(std::unique_ptr<soundProject> project, const std::string& path) = 0;
    // Renders the project when its WAV file is stale and plays it, as PLAY does with the
    // program's render context; the open project and the screen stay as they are.
    virtual void playProject(soundProject& project) = 0;
    // Plays the WAV file at path as it is.
    virtual void playWavFile(const std::string& path) = 0;
};

// The browser context behind a screen context; nullptr when whoever runs the screens has none
// (the editor's own tests).
inline browserContext* browsersOf(uiContext& context) {
    return dynamic_cast<browserContext*>(&context);
}

#pragma once
// What the file browsers ask of the program around them. The project browser makes a project
// from the list the open one, or plays a project without touching the open one; the WAV browser,
// shown over the editor, names the file of an effect of the open project, plays a WAV file and
// goes back to the editor.

#include <memory>
#include <string>
#include <vector>

class soundProject;
struct projectContext;

class projectBrowserContext {
public:
    virtual ~projectBrowserContext() = default;

    virtual const projectContext& projects() const = 0;
    // The project loaded from the file at path becomes the open one: the program closes the
    // project open now (asking to save it when changed), keeps path as the new project's own
    // file and shows an editor of it, once the current event has returned (the browser that asks
    // is still on the stack until then).
    virtual void openProject(std::unique_ptr<soundProject> project, const std::string& path) = 0;
    // Renders the project when its WAV file is stale and plays it, as PLAY does with the
    // program's render context; the open project and the screen stay as they are.
    virtual void playProject(soundProject& project) = 0;
    // The project files opened last, most recent first, as whole paths of files still there.
    virtual std::vector<std::string> recentProjects() const = 0;
    // "Другая папка...": the desktop's file dialog chooses a project anywhere, which then opens
    // as one from the list does; the browser stays when the user cancels.
    virtual void openFromOtherFolder() = 0;
};

class wavBrowserContext {
public:
    virtual ~wavBrowserContext() = default;

    // The open project, whose effect the choice names; none once the program closed it.
    virtual soundProject* project() = 0;
    // The project's sound changed: marks it modified and its WAV file stale.
    virtual void projectChanged() = 0;
    // The browser goes back to the screen beneath it once the current event has returned.
    virtual void closeChildScreen() = 0;
    // Plays the WAV file at path as it is.
    virtual void playWavFile(const std::string& path) = 0;
};

#pragma once
// The project browser: the project files of a folder, each with its date and its track and
// effect counts. A tap on a name opens that project in place of the one open; a tap on the play
// square renders and plays it without opening it. Above them, "Другая папка..." opens a project
// from anywhere through the desktop's dialog, and the projects opened last follow under
// "Недавние", wherever they lie.

#include "browsers/browserContext.h"
#include "browsers/fileLine.h"

#include <memory>
#include <string>

class screenProjectOpen : public fileBrowser {
public:
    // Lists the recent projects and the folder's ".vlm" files (in any letter case) that are
    // project files.
    screenProjectOpen(uiContext& ui, projectBrowserContext& context, std::string folder);

    void take(fileLine& line) override;
    void play(fileLine& line) override;

    projectBrowserContext& context;

private:
    // The line's project, loaded; nullptr after the loader told the user why not.
    std::unique_ptr<soundProject> load(const fileLine& line);
};

#pragma once
// The example projects a new project folder starts with: a few short sounds made with the
// program's own effects and saved in its own format, for a new user to open, play and change.

#include "engine/settings.h"

#include <cstdint>
#include <string>
#include <vector>

class soundProject;
class trackNumbers;

struct exampleProject {
    const char* name;
    // Fills a freshly constructed project, its tracks numbered by numbers.
    void (*build)(soundProject& project, trackNumbers& numbers);
};

// Every example, in the order they are written.
const std::vector<exampleProject>& exampleProjects();

// Writes each example into the folder whose project file is not there yet, letter case aside; a
// file already there is never replaced. Returns how many were written.
uint32_t writeExampleProjects(const std::string& folder);

// At start: a project folder holding nothing at all was just made, and gets the examples.
// Returns how many were written (0 for a folder in use or one that cannot be read).
uint32_t writeExamplesIntoNewFolder(const std::string& folder);

// The settings every command starts from (loadSettings): a project folder that loading them made
// gets the examples, whether the window or "velmo render" runs first.
settingsRecord loadSettingsWithExamples();

#pragma once
// What working with projects needs: the folders they and their sounds live in, the receiver of
// messages, the run's track numbering and the factory that turns a type code into an effect (the
// effects themselves live a layer above the engine). The program owns one, the command-line
// renderer builds its own, tests make theirs.

#include "engine/messages.h"
#include "engine/soundProject.h"

#include <memory>
#include <string>

using effectFactory = std::unique_ptr<soundEffect> (*)(uint8_t typeCode, uint32_t lengthMs);

struct projectContext {
    std::string prjPath; // the project folder, ending with '/'
    std::string wavPath; // the WAV folder, ending with '/'
    messages& out;
    trackNumbers& numbers;
    effectFactory createEffect;
};

// Fills a freshly constructed project as the new project: one track with one 3-second generator.
void newProject(soundProject& project, const projectContext& context);

// prjPath + name + ".vlm" and wavPath + name + ".wav".
std::string projectFilePath(const soundProject& project, const projectContext& context);
std::string projectWavPath(const soundProject& project, const projectContext& context);
// The file a project's sound is rendered into: the project's name with ".wav", in the folder
// wavFolder (which ends with '/') for the path.
std::string projectWavName(const std::string& projectName);
std::string projectWavPath(const std::string& wavFolder, const std::string& projectName);

// The project's content changed: mark it modified and delete its rendered WAV file once.
void markChanged(soundProject& project, const projectContext& context);

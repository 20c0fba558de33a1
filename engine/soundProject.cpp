#include "engine/soundProject.h"

#include "engine/renderServices.h"

uint8_t trackCounter = 0;

soundTrack::soundTrack() : number(++trackCounter) {}

soundTrack::~soundTrack() {
    if (number == trackCounter)
        --trackCounter;
}

uint32_t soundTrack::outputLength() {
    uint32_t length = 0;
    for (auto& effect : effects)
        length = effect->outputLength(length);
    return length;
}

soundProject::soundProject() {
    renderTrackIndex = -1;
}

soundProject::~soundProject() {
    destroyProject(*this);
}

void newProject(soundProject& project) {
    project.name = newProjectName;
    auto track = std::make_unique<soundTrack>();
    track->effects.push_back(createEffect(typeGenerate, 0));
    project.tracks.push_back(std::move(track));
}

void destroyProject(soundProject& project) {
    for (auto& track : project.tracks)
        track.reset();
    project.tracks.clear();
    project.name.clear();
}

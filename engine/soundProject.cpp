/*
 * Ties each track's number to its lifetime and tears down tracks in list order.
 */
#include "engine/soundProject.h"

soundTrack::soundTrack(trackNumbers& numbers) : number(numbers.take()), numbers(numbers) {}

soundTrack::~soundTrack() {
    numbers.giveBack(number);
}

uint32_t soundTrack::outputLength() const {
    uint32_t length = 0;
    for (auto& effect : effects)
        length = effect->outputLength(length);
    return length;
}

soundProject::~soundProject() {
    destroyProject(*this);
}

void destroyProject(soundProject& project) {
    // clear() promises no order. Destroying tracks 1, 2, 3 gives back only 3.
    for (auto& track : project.tracks)
        track.reset();
    project.tracks.clear();
    project.name.clear();
}

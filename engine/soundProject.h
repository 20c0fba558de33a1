#pragma once
// The sound project: a named list of tracks, each a chain of effects.

#include "base/texts.h"
#include "engine/soundEffect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Numbers tracks across the whole run: each new track takes the next value (255 wraps to 0);
// destroying the most recently numbered track gives its number back. The program keeps one for
// every project it opens.
class trackNumbers {
public:
    uint8_t take() { return ++trackCounter; }
    void giveBack(uint8_t number) {
        if (number == trackCounter)
            --trackCounter;
    }

    uint8_t trackCounter = 0;
};

class soundTrack {
public:
    explicit soundTrack(trackNumbers& numbers);
    ~soundTrack();
    soundTrack(const soundTrack&) = delete;
    soundTrack& operator=(const soundTrack&) = delete;

    uint8_t number;
    std::vector<std::unique_ptr<soundEffect>> effects;
    bool expanded = true;

    // The track's length in milliseconds: outputLength folded over every effect, enabled or not.
    uint32_t outputLength() const;

private:
    trackNumbers& numbers;
};

class soundProject {
public:
    soundProject() = default;
    ~soundProject();
    soundProject(const soundProject&) = delete;
    soundProject& operator=(const soundProject&) = delete;

    bool modified = false;
    bool wavStale = true;
    std::string name;
    std::vector<std::unique_ptr<soundTrack>> tracks;
};

// The name of a project not yet named by the user: the catalog's text, read-only.
inline const std::string& newProjectName = textOf(textId::newProjectName);

// Destroys the tracks first to last and forgets the name.
void destroyProject(soundProject& project);

#pragma once
// The undo and redo lists of the open project: each state is the project as its file holds it,
// with the track numbering of that moment, so that a state brought back numbers new tracks as it
// did then.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct projectState {
    std::vector<unsigned char> bytes;
    uint8_t trackCounter = 0;

    bool operator==(const projectState&) const = default;
};

class projectHistory {
public:
    explicit projectHistory(size_t limit = 200) : limit(limit) {}

    // A project opened or made new: no step before or after it.
    void reset(projectState now);
    // The project as it is after a change of the user's: when it differs from the last state, that
    // one becomes the newest undo step and the redo list goes. True when a step was recorded.
    bool record(projectState now);
    // The state to bring back, now the current one; nothing when there is no step.
    std::optional<projectState> undo();
    std::optional<projectState> redo();

    size_t undoSteps() const { return undone.size(); }
    size_t redoSteps() const { return redone.size(); }

private:
    size_t limit;
    projectState current;
    std::deque<projectState> undone;  // oldest first
    std::vector<projectState> redone; // the next redo last
};

/*
 * Keeps one current state between two stacks; a step moves it onto one and takes its successor
 * from the other.
 */
#include "engine/projectHistory.h"

#include <utility>

void projectHistory::reset(projectState now) {
    current = std::move(now);
    undone.clear();
    redone.clear();
}

bool projectHistory::record(projectState now) {
    // Only the bytes count: a different trackCounter alone records nothing.
    if (now.bytes == current.bytes)
        return false;
    undone.push_back(std::exchange(current, std::move(now)));
    if (undone.size() > limit)
        undone.pop_front();
    redone.clear();
    return true;
}

std::optional<projectState> projectHistory::undo() {
    if (undone.empty())
        return std::nullopt;
    // With A and B undone-able and C current, this leaves A, makes B current and puts C up for
    // redo.
    redone.push_back(std::exchange(current, std::move(undone.back())));
    undone.pop_back();
    return current;
}

std::optional<projectState> projectHistory::redo() {
    if (redone.empty())
        return std::nullopt;
    undone.push_back(std::exchange(current, std::move(redone.back())));
    redone.pop_back();
    return current;
}

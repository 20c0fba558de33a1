#pragma once
// Musical note names as the program shows them: the editor's note menu on frequency lines and the
// spectrum analyser's strongest peak.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The note menu for a frequency: up to ten items "Name (N Гц)" around it and their frequencies; in a
// language that writes octave numbers the name carries one ("A4 (440 Hz)").
struct noteMenu {
    std::vector<std::string> items;
    std::array<uint16_t, 32> frequencies{};
    int count = 0;
};
noteMenu buildNoteMenu(int32_t frequencyHz);

// The note nearest to the frequency (in semitones) among those the note menu offers, named as
// the menu names it: "Ля (440 Гц)".
std::string nearestNoteName(double frequencyHz);

/*
 * Derives note names and whole-hertz frequencies from one table for octave 9, halving it by a
 * divisor of 1 to 512 for the lower octaves. The menu builder walks note index and divisor
 * together around a frequency, while the nearest-note search tries every pair; both format their
 * text through the same helper, so their names agree.
 */
#include "effects/musicalNotes.h"

#include "base/texts.h"

#include <algorithm>
#include <cmath>

namespace {

struct note {
    textId name;
    float reference; // octave 9, Hz
};

// Must stay in rising order: the menu search takes the first note not below the frequency.
constexpr note notesOfOctave[12] = {
    {textId::noteC, 8372.0f},       {textId::noteCSharp, 8869.8f},  {textId::noteD, 9397.3f},
    {textId::noteDSharp, 9956.1f},  {textId::noteE, 10548.0f},      {textId::noteF, 11175.0f},
    {textId::noteFSharp, 11840.0f}, {textId::noteG, 12544.0f},      {textId::noteGSharp, 13290.0f},
    {textId::noteA, 14080.0f},      {textId::noteASharp, 14917.0f}, {textId::noteB, 15804.0f},
};

// The table's octave is 9; each halving of the frequency is one octave lower.
int octaveOf(int divisor) {
    // Divisor 32 is five halvings, so octave 4.
    int octave = 9;
    for (; divisor > 1; divisor /= 2)
        --octave;
    return octave;
}

// "Ля (440 Гц)", or "A4 (440 Hz)" in a language that writes octave numbers.
std::string noteItem(const note& n, int divisor, uint32_t hz) {
    static constexpr std::string_view withOctaves = "notes:with-octaves";
    std::string name = textOf(n.name);
    if (textOf(textId::noteOctaveConvention) == withOctaves)
        name = formatText(textId::noteInOctave, {name, std::to_string(octaveOf(divisor))});
    return formatText(textId::noteWithFrequency, {name, std::to_string(hz)});
}

} // namespace

noteMenu buildNoteMenu(int32_t frequencyHz) {
    const float v = static_cast<float>(frequencyHz);
    int divisor = 1;
    int m = 0;
    bool found = false;
    // Finds the highest octave whose C is not above the frequency: 440 stops at divisor 32, where
    // C is 261.6.
    for (divisor = 1; divisor <= 256; divisor *= 2) {
        if (v >= notesOfOctave[0].reference / float(divisor)) {
            found = true;
            break;
        }
    }
    if (!found) {
        divisor = 512;
        m = 0;
    } else {
        // B stands when the frequency is above A sharp, even in the gap before the next C.
        m = 11;
        for (int k = 0; k <= 10; ++k) {
            if (v <= notesOfOctave[k].reference / float(divisor)) {
                m = k;
                break;
            }
        }
    }
    // Start five semitones below.
    for (int k = 0; k < 5; ++k) {
        if (m > 0) {
            --m;
        } else if (divisor < 512) {
            // Stepping below C moves to the B an octave lower; at divisor 512 the start stays at
            // C. From A at 440 Hz the five steps lead to E at 330 Hz.
            divisor *= 2;
            m = 11;
        }
    }

    noteMenu menu;
    for (int item = 0; item < 10; ++item) {
        auto hz = static_cast<uint32_t>(notesOfOctave[m].reference / float(divisor) + 0.5f);
        menu.frequencies[item] = static_cast<uint16_t>(hz);
        menu.items.push_back(noteItem(notesOfOctave[m], divisor, hz));
        menu.count = item + 1;
        if (++m > 11) {
            // Near the top the menu is shorter: 20000 Hz gives six items, F sharp to B.
            if (divisor == 1)
                break; // after the highest B
            divisor /= 2;
            m = 0;
        }
    }
    return menu;
}

std::string nearestNoteName(double frequencyHz) {
    // The names and frequencies the note menu offers: octave 9 divided by 1 to 512.
    std::string best;
    double bestDistance = 0;
    for (int divisor = 1; divisor <= 512; divisor *= 2) {
        for (const note& n : notesOfOctave) {
            const auto hz = static_cast<uint32_t>(n.reference / float(divisor) + 0.5f);
            // The distance is a ratio in octaves, so equal musical intervals count equally; the
            // floor of 1 keeps zero and negative input out of the logarithm.
            const double distance = std::fabs(std::log2(std::max(frequencyHz, 1.0) / hz));
            if (best.empty() || distance < bestDistance) {
                best = noteItem(n, divisor, hz);
                bestDistance = distance;
            }
        }
    }
    return best;
}

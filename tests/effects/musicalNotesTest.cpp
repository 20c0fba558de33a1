// Note names in each language: the names alone in Russian, with their octave numbers as musicians
// write them in English (A4 = 440 Hz), in the note menu and for the nearest note.

#include "effects/musicalNotes.h"
#include "testSupport.h"

#include <string>
#include <vector>

namespace {

TEST(noteNamesTest, theNearestNoteInEachLanguage) {
    struct nameCase {
        double hz;
        const char* russian;
        const char* english;
    };
    const std::vector<nameCase> cases = {
        {16, "До (16 Гц)", "C0 (16 Hz)"}, // the lowest note offered
        {0, "До (16 Гц)", "C0 (16 Hz)"},           {28, "Ля (28 Гц)", "A0 (28 Hz)"},
        {60, "Си (62 Гц)", "B1 (62 Hz)"},          {262, "До (262 Гц)", "C4 (262 Hz)"},
        {440, "Ля (440 Гц)", "A4 (440 Hz)"},       {466, "Ля# (466 Гц)", "A#4 (466 Hz)"},
        {500, "Си (494 Гц)", "B4 (494 Hz)"},       {1030, "До (1047 Гц)", "C6 (1047 Hz)"},
        {4435, "До# (4435 Гц)", "C#8 (4435 Hz)"},  {15804, "Си (15804 Гц)", "B9 (15804 Hz)"}, // the highest
        {20000, "Си (15804 Гц)", "B9 (15804 Hz)"},
    };
    for (const nameCase& c : cases) {
        EXPECT_EQ(nearestNoteName(c.hz), c.russian) << c.hz << " Hz";
        spokenLanguage english(language::english);
        EXPECT_EQ(nearestNoteName(c.hz), c.english) << c.hz << " Hz";
    }
}

TEST(noteNamesTest, theNoteMenuNamesEachOctaveInEnglish) {
    struct menuCase {
        int32_t frequency;
        std::vector<std::string> items;
    };
    const std::vector<menuCase> cases = {
        // Across an octave's end: B4, then C5.
        {440,
         {"E4 (330 Hz)", "F4 (349 Hz)", "F#4 (370 Hz)", "G4 (392 Hz)", "G#4 (415 Hz)", "A4 (440 Hz)",
          "A#4 (466 Hz)", "B4 (494 Hz)", "C5 (523 Hz)", "C#5 (554 Hz)"}},
        // Just above C4 (261.6 Hz): five semitones below C#4, across B3 and C4.
        {262,
         {"G#3 (208 Hz)", "A3 (220 Hz)", "A#3 (233 Hz)", "B3 (247 Hz)", "C4 (262 Hz)", "C#4 (277 Hz)",
          "D4 (294 Hz)", "D#4 (311 Hz)", "E4 (330 Hz)", "F4 (349 Hz)"}},
        {0,
         {"C0 (16 Hz)", "C#0 (17 Hz)", "D0 (18 Hz)", "D#0 (19 Hz)", "E0 (21 Hz)", "F0 (22 Hz)", "F#0 (23 Hz)",
          "G0 (25 Hz)", "G#0 (26 Hz)", "A0 (28 Hz)"}},
        {22050,
         {"F#9 (11840 Hz)", "G9 (12544 Hz)", "G#9 (13290 Hz)", "A9 (14080 Hz)", "A#9 (14917 Hz)",
          "B9 (15804 Hz)"}},
    };
    spokenLanguage english(language::english);
    for (const menuCase& c : cases)
        EXPECT_EQ(buildNoteMenu(c.frequency).items, c.items) << c.frequency << " Hz";
}

} // namespace

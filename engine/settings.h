#pragma once
// The program's settings, read at start and written back at exit by whoever owns them.

#include "base/result.h"
// The settings' places are made from the user's folders, which their users look up there too.
#include "base/userFolders.h"

#include <cstdint>
#include <string>

struct settingsRecord {
    uint32_t sampleRate = 22050;
    uint32_t skin = 1;
    std::string prjPath; // project folder, ends with '/'
    std::string wavPath; // WAV folder, the same folder
    bool deleteWavOnExit = false;
    // The editor shows the rendered sound's strip folded to its header line.
    bool soundStripFolded = false;
    // The analyser's views: levels in dB, a logarithmic frequency axis, the spectrogram.
    bool analyserDecibels = false;
    bool analyserLogAxis = false;
    bool analyserSpectrogram = false;
    // Not stored: this start made the project folder, so nothing of the user's is in it yet.
    bool projectFolderMade = false;
};

inline constexpr const char* settingsKey = "SOFTWARE\\VELMO";

// The settings file: $XDG_CONFIG_HOME/velmo/settings.ini (~/.config when XDG_CONFIG_HOME is not an
// absolute path); empty without a home.
std::string settingsFilePath();

// The project folder: $XDG_DATA_HOME/velmo/prj (~/.local/share likewise); empty without a home.
// The user's work lives there, never beside the program, which a rebuild may delete.
std::string projectFolderPath();

// Whether the settings file and the project folder have their places; without them the program
// refuses to start, and loadSettings must not be called.
bool userFoldersKnown();
// Reads the settings file; the project and WAV folders are always projectFolder, made when missing.
settingsRecord loadSettings();
settingsRecord loadSettingsFrom(const std::string& settingsFile, const std::string& projectFolder);
// Writes the settings back, every value even when one of them cannot be written; a failure names
// the settings file, and the caller decides whether to show it.
result<void> saveSettings(const settingsRecord& settings);
result<void> saveSettingsTo(const settingsRecord& settings, const std::string& settingsFile);

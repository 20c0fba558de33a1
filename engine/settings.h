#pragma once
// The program's settings, read at start and written back at exit by whoever owns them.

#include <cstdint>
#include <string>

struct settingsRecord {
    uint32_t sampleRate = 22050;
    uint32_t skin = 1;
    std::string prjPath; // project folder, ends with '/'
    std::string wavPath; // WAV folder, the same folder
    bool deleteWavOnExit = false;
};

inline constexpr const char* settingsKey = "SOFTWARE\\VELMO";

// The executable's folder, without a trailing '/'.
std::string programFolder();
// The settings file: $XDG_CONFIG_HOME/velmo/settings.ini (~/.config when XDG_CONFIG_HOME is unset).
std::string settingsFilePath();

// Reads the settings file; the folders are always the program's own "prj/", or
// $XDG_DATA_HOME/velmo/prj/ when the program folder cannot be written.
settingsRecord loadSettings();
settingsRecord loadSettingsFrom(const std::string& settingsFile, const std::string& programDir);
// Writes the settings back.
void saveSettings(const settingsRecord& settings);
void saveSettingsTo(const settingsRecord& settings, const std::string& settingsFile);

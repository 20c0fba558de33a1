#pragma once
// The program's settings for the whole run, read at start and written back at exit.

#include <cstdint>
#include <string>

struct settingsRecord {
    uint32_t sampleRate = 22050;
    uint32_t skin = 1;
    std::string prjPath; // project folder, ends with '/'
    std::string wavPath; // WAV folder, the same folder
    bool deleteWavOnExit = false;
};

extern settingsRecord appSettings;

inline constexpr const char* settingsKey = "SOFTWARE\\VELMO";

// The executable's folder, without a trailing '/'.
std::string programFolder();
// The settings file: $XDG_CONFIG_HOME/velmo/settings.ini (~/.config when XDG_CONFIG_HOME is unset).
std::string settingsFilePath();

// Fills appSettings from the settings file; the folders are always the program's own "prj/",
// or $XDG_DATA_HOME/velmo/prj/ when the program folder cannot be written.
void loadSettings();
void loadSettingsFrom(const std::string& settingsFile, const std::string& programDir);
// Writes appSettings back.
void saveSettings();
void saveSettingsTo(const std::string& settingsFile);

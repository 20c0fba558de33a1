#include "engine/settings.h"

#include "engine/settingsFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string environmentFolder(const char* variable, const char* homeFallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + homeFallback;
}

// Beyond any sound card; twice it still fits the 32-bit byte rate of a WAV header.
constexpr long long highestSampleRate = 1000000;

// A decimal number as the settings hold it; nothing for a missing or unreadable text.
std::optional<long long> decimalSetting(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text->c_str(), &end, 10);
    if (end == text->c_str() || errno == ERANGE)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> numberSetting(const std::optional<std::string>& text) {
    auto value = decimalSetting(text);
    return value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}

} // namespace

std::string programFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string settingsFilePath() {
    return environmentFolder("XDG_CONFIG_HOME", "/.config") + "/velmo/settings.ini";
}

std::string projectFolderPath() {
    return environmentFolder("XDG_DATA_HOME", "/.local/share") + "/velmo/prj";
}

settingsRecord loadSettingsFrom(const std::string& settingsFile, const std::string& projectFolder) {
    settingsRecord settings;
    // A rate of 0 would divide by zero in every effect, and a huge one overflow the WAV header;
    // both count as unreadable.
    auto rate = decimalSetting(readSettingsValue(settingsFile, settingsKey, "sampleRate"));
    settings.sampleRate = rate && *rate >= 1 && *rate <= highestSampleRate ? uint32_t(*rate) : 22050;
    settings.skin = numberSetting(readSettingsValue(settingsFile, settingsKey, "skin")).value_or(1);

    struct stat info;
    settings.projectFolderMade = lstat(projectFolder.c_str(), &info) != 0 && makeFolders(projectFolder);
    settings.prjPath = projectFolder + "/";
    settings.wavPath = settings.prjPath;

    auto deleteWav = readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit");
    settings.deleteWavOnExit = deleteWav && !deleteWav->empty() && (*deleteWav)[0] == 'Y';
    return settings;
}

settingsRecord loadSettings() {
    return loadSettingsFrom(settingsFilePath(), projectFolderPath());
}

void saveSettingsTo(const settingsRecord& settings, const std::string& settingsFile) {
    writeSettingsValue(settingsFile, settingsKey, "sampleRate", std::to_string(settings.sampleRate));
    writeSettingsValue(settingsFile, settingsKey, "skin", std::to_string(settings.skin));
    writeSettingsValue(settingsFile, settingsKey, "prjPath", settings.prjPath);
    writeSettingsValue(settingsFile, settingsKey, "wavPath", settings.wavPath);
    writeSettingsValue(settingsFile, settingsKey, "deleteWavOnExit", settings.deleteWavOnExit ? "Y" : "N");
}

void saveSettings(const settingsRecord& settings) {
    saveSettingsTo(settings, settingsFilePath());
}

#include "engine/settings.h"

#include "base/texts.h"
#include "engine/safeFile.h"
#include "engine/settingsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

std::string settingsFilePath() {
    const std::string config = configHomeFolder();
    return config.empty() ? config : config + "/velmo/settings.ini";
}

std::string projectFolderPath() {
    const std::string data = dataHomeFolder();
    return data.empty() ? data : data + "/velmo/prj";
}

bool userFoldersKnown() {
    return !settingsFilePath().empty() && !projectFolderPath().empty();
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

    const auto yes = [&](const char* name) {
        auto value = readSettingsValue(settingsFile, settingsKey, name);
        return value && !value->empty() && (*value)[0] == 'Y';
    };
    settings.deleteWavOnExit = yes("deleteWavOnExit");
    settings.soundStripFolded = yes("soundStripFolded");
    settings.analyserDecibels = yes("analyserDecibels");
    settings.analyserLogAxis = yes("analyserLogAxis");
    settings.analyserSpectrogram = yes("analyserSpectrogram");
    return settings;
}

settingsRecord loadSettings() {
    return loadSettingsFrom(settingsFilePath(), projectFolderPath());
}

result<void> saveSettingsTo(const settingsRecord& settings, const std::string& settingsFile) {
    const std::pair<const char*, std::string> values[] = {
        {"sampleRate", std::to_string(settings.sampleRate)},
        {"skin", std::to_string(settings.skin)},
        {"prjPath", settings.prjPath},
        {"wavPath", settings.wavPath},
        {"deleteWavOnExit", settings.deleteWavOnExit ? "Y" : "N"},
    };
    // One value that cannot be stored keeps none of the others from their file.
    bool written = true;
    for (const auto& [name, text] : values)
        written = writeSettingsValue(settingsFile, settingsKey, name, text) && written;
    // The strip's fold and the analyser's views join the file once chosen, so that the file of a
    // user who never chose them keeps its lines as they were.
    const std::pair<const char*, bool> choices[] = {
        {"soundStripFolded", settings.soundStripFolded},
        {"analyserDecibels", settings.analyserDecibels},
        {"analyserLogAxis", settings.analyserLogAxis},
        {"analyserSpectrogram", settings.analyserSpectrogram},
    };
    for (const auto& [name, on] : choices)
        if (on || readSettingsValue(settingsFile, settingsKey, name))
            written = writeSettingsValue(settingsFile, settingsKey, name, on ? "Y" : "N") && written;
    if (!written)
        return failure{formatText(textId::settingsNotSaved, {settingsFile})};
    return success();
}

result<void> saveSettings(const settingsRecord& settings) {
    return saveSettingsTo(settings, settingsFilePath());
}

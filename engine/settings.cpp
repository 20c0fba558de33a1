#include "engine/settings.h"

#include "base/texts.h"
#include "engine/safeFile.h"
#include "engine/settingsFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder a base-directory variable names when it is an absolute path, or the one below the
// home; empty without either.
std::string environmentFolder(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return value;
    const std::string home = homeFolder();
    return home.empty() ? home : home + belowHome;
}

// Far beyond the accounts of any system; a bound on what is read.
constexpr uint64_t largestAccountsFile = uint64_t(64) << 20;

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

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // The account's entry, read from the file itself: a statically linked program cannot load the
    // modules of other account sources (it crashes in them). A home the entry names that does not
    // exist, such as "/nonexistent", is none.
    std::FILE* accounts = openRegularFile("/etc/passwd", largestAccountsFile);
    if (!accounts)
        return std::string();
    std::string found;
    std::vector<char> buffer(4096);
    passwd entry, *read = nullptr;
    for (int error; (error = fgetpwent_r(accounts, &entry, buffer.data(), buffer.size(), &read)) != ENOENT;) {
        // A line longer than the buffer is read again with a larger one.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0)
            break;
        if (read->pw_uid == getuid()) {
            struct stat info;
            if (read->pw_dir && read->pw_dir[0] == '/' && stat(read->pw_dir, &info) == 0 &&
                S_ISDIR(info.st_mode))
                found = read->pw_dir;
            break;
        }
    }
    std::fclose(accounts);
    return found;
}

std::string dataHomeFolder() {
    return environmentFolder("XDG_DATA_HOME", "/.local/share");
}

std::string settingsFilePath() {
    const std::string config = environmentFolder("XDG_CONFIG_HOME", "/.config");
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

    auto deleteWav = readSettingsValue(settingsFile, settingsKey, "deleteWavOnExit");
    settings.deleteWavOnExit = deleteWav && !deleteWav->empty() && (*deleteWav)[0] == 'Y';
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
    if (!written)
        return failure{formatText(textId::settingsNotSaved, {settingsFile})};
    return success();
}

result<void> saveSettings(const settingsRecord& settings) {
    return saveSettingsTo(settings, settingsFilePath());
}

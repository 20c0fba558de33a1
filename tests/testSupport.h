#pragma once
// Shared fixtures of the test suite: a message receiver that records every text and answers from a
// script, a scratch folder, and settings pointing into it.

#include "base/texts.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/renderContext.h"
#include "engine/renderHost.h"
#include "engine/settings.h"
#include "engine/soundProject.h"
#include "platform/geometry.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Rectangles in failures as their four edges, not as bytes.
inline void PrintTo(const rect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

// Sets an environment variable for the life of the object; the old value, or none, comes back.
// The program speaks the language for the scope, then Russian again, as the tests expect.
struct spokenLanguage {
    explicit spokenLanguage(language chosen) { useLanguage(chosen); }
    ~spokenLanguage() { useLanguage(language::russian); }
    spokenLanguage(const spokenLanguage&) = delete;
    spokenLanguage& operator=(const spokenLanguage&) = delete;
};

class scopedVariable {
public:
    scopedVariable(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~scopedVariable() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    scopedVariable(const scopedVariable&) = delete;
    scopedVariable& operator=(const scopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

// A file's bytes as text; empty when it cannot be read.
std::string contentsOf(const std::filesystem::path& file);

// The 64-bit FNV-1a digest by which the tests compare output with the output recorded when it was
// known to be right, fed a byte at a time.
struct fnvDigest {
    uint64_t value = 1469598103934665603ull;
    void add(unsigned char byte) { value = (value ^ byte) * 1099511628211ull; }
};
inline uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    fnvDigest digest;
    for (unsigned char byte : bytes)
        digest.add(byte);
    return digest.value;
}

// Puts something that is no regular file at path: kind is "fifo", "folder" or "linkToDevZero".
// False when it could not be made.
bool makeSpecialFile(const std::string& path, const std::string& kind);

// The temporary files (".velmo…", or any "….tmp…") in a folder and its subfolders.
std::vector<std::string> temporariesIn(const std::filesystem::path& root);

// This process's environment without the entries that begin with one of dropped ("NAME=") and
// without the language variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), and with added.
std::vector<std::string> environmentWith(const std::vector<std::string>& dropped,
                                         const std::vector<std::string>& added);
// Pointers to the texts and a null pointer after them, as execve takes its lists.
std::vector<char*> execList(std::vector<std::string>& texts);

struct shownMessage {
    std::string text;
    std::string caption;
    messageIcon icon;
    messageButtons buttons;
    bool foreground;
};

// Records every message; questions take the next scripted answer, No when the script is empty.
class recordingMessages : public messages {
public:
    messageAnswer show(const std::string& text, const std::string& caption, messageIcon icon,
                       messageButtons buttons, bool foreground) override;

    std::vector<std::string> texts() const;

    std::vector<shownMessage> shown;
    std::deque<messageAnswer> answers;
};

// The engine as a test uses it: a recording message receiver, a headless render host, and
// settings, project and render contexts pointing at a fresh scratch folder (which is both the
// project and the WAV folder) at 22050 Hz. The noise file is the one beside the test program,
// where there is none, so noise effects fall back on their pseudo-random values.
class engineTest : public ::testing::Test {
protected:
    engineTest();
    void SetUp() override;
    void TearDown() override;

    // A new track numbered by the fixture's numbering.
    std::unique_ptr<soundTrack> newTrack() { return std::make_unique<soundTrack>(numbers); }

    // A path inside the scratch folder.
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Writes raw bytes to a file in the scratch folder and returns its path.
    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::vector<unsigned char> readFile(const std::string& path) const;
    // The 16-bit samples after the 44-byte header of a WAV file the program wrote.
    std::vector<int16_t> wavSamplesOf(const std::string& path) const;

    std::filesystem::path folder;
    recordingMessages messages;
    headlessRenderHost host;
    settingsRecord settings;
    trackNumbers numbers;
    projectContext projects;
    renderContext render;
};

/*
 * Gives the tests odd files, file contents, lists for starting child processes, recorded messages
 * and a scratch folder for the engine. In engineTest, SetUp makes or keeps the folder and passes
 * its path through the settings to the project and render contexts. The file helpers then serve
 * the test, and TearDown deletes the folder. A test fills the recorder's answers before the engine
 * asks and reads the recorded messages afterwards.
 */
#include "testSupport.h"

#include "effects/effectTable.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

bool makeSpecialFile(const std::string& path, const std::string& kind) {
    std::error_code failed;
    if (kind == "fifo")
        return mkfifo(path.c_str(), 0644) == 0;
    if (kind == "folder")
        return std::filesystem::create_directory(path, failed);
    // Every kind other than the two above ends here, not linkToDevZero alone.
    std::filesystem::create_symlink("/dev/zero", path, failed);
    return !failed;
}

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> temporariesIn(const std::filesystem::path& root) {
    std::vector<std::string> found;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can match only at the start, so this is a prefix test, while .tmp
        // counts anywhere. Subfolders are entries too and are tested alike.
        if (name.rfind(".velmo", 0) == 0 || name.find(".tmp") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& dropped,
                                         const std::vector<std::string>& added) {
    std::vector<std::string> environment;
    // The desktop's language stays out: a child speaks the program's own unless a test says.
    std::vector<std::string> left = dropped;
    // The equals sign keeps a prefix to one variable: LANG= drops LANG=ru but not LANGUAGE=ru,
    // which needs its own entry.
    left.insert(left.end(), {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="});
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(left.begin(), left.end(),
                         [&entry](const std::string& name) { return entry.rfind(name, 0) == 0; }))
            environment.push_back(entry);
    }
    // Added entries bypass the filter, so a test can set LANG here. To replace another inherited
    // variable, name it in dropped as well, or it appears twice.
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

std::vector<char*> execList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    // Taken by reference, because the pointers lead into the caller's strings: texts must outlive
    // the list and stay unchanged.
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

messageAnswer recordingMessages::show(const std::string& text, const std::string& caption, messageIcon icon,
                                      messageButtons buttons, bool foreground) {
    shown.push_back({text, caption, icon, buttons, foreground});
    // Returns before the script is touched, so answers holds replies to questions alone.
    if (buttons == messageButtons::ok)
        return messageAnswer::ok;
    if (answers.empty())
        return messageAnswer::no;
    messageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> recordingMessages::texts() const {
    std::vector<std::string> all;
    for (auto& m : shown)
        all.push_back(m.text);
    return all;
}

engineTest::engineTest() : projects{{}, {}, messages, numbers, createEffect}, render(host, messages) {}

void engineTest::SetUp() {
    // A fixture that makes its files before the rest of its set-up keeps the folder it made them in.
    if (folder.empty()) {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/velmoTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    settings.prjPath = folder.string() + "/";
    settings.wavPath = settings.prjPath;
    projects.prjPath = settings.prjPath;
    projects.wavPath = settings.wavPath;
    render.sampleRate = settings.sampleRate;
    render.wavPath = settings.wavPath;
    render.noiseFile = programFolder() + "/noise.pcm";
}

void engineTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string engineTest::writeFile(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

std::vector<unsigned char> engineTest::readFile(const std::string& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int16_t> engineTest::wavSamplesOf(const std::string& p) const {
    std::vector<unsigned char> bytes = readFile(p);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A shorter file
    // gives no samples.
    EXPECT_GE(bytes.size(), 44u) << p;
    std::vector<int16_t> samples;
    // Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1. An odd last byte is dropped.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(uint16_t(bytes[i] | bytes[i + 1] << 8)));
    return samples;
}

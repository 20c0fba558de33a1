#include "testSupport.h"

#include "effects/effectNoise.h"
#include "engine/rendering.h"
#include "engine/renderServices.h"
#include "shell/appSettings.h"

#include <fstream>
#include <unistd.h>

messageAnswer recordingMessages::show(const std::string& text, const std::string& caption, messageIcon icon,
                                      messageButtons buttons, bool foreground) {
    shown.push_back({text, caption, icon, buttons, foreground});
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

void engineTest::SetUp() {
    char pattern[] = "/tmp/velmoTest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    appSettings = settingsRecord{};
    appSettings.prjPath = folder.string() + "/";
    appSettings.wavPath = appSettings.prjPath;
    setMessages(&messages);
    setRenderHost(&host);
    renderTrackIndex = -1;
    paramsCorrected = false;
    loopPlayback = false;
}

void engineTest::TearDown() {
    setMessages(nullptr);
    setRenderHost(nullptr);
    setMemoryProbe(nullptr);
    renderTrackIndex = -1;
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

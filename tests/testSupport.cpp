#include "testSupport.h"

#include "effects/effectTable.h"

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

engineTest::engineTest() : projects{{}, {}, messages, numbers, createEffect}, render(host, messages) {}

void engineTest::SetUp() {
    char pattern[] = "/tmp/velmoTest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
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

#pragma once
// Shared fixture of the browser tests: a browser context without program or window that records
// what the browsers ask for, a scratch folder to fill with project files, WAV files and things
// that are neither, and painting and tapping as the main window does them.

#include "browsers/browserContext.h"
#include "browsers/fileLine.h"
#include "effects/effectGenerate.h"
#include "effects/effectTable.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"
#include "testSupport.h"
#include "ui/uiTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browserTesting {

// A project the browser asked to open, as it came.
struct openRequest {
    std::string name;
    std::string path;
    size_t trackCount;
};

// What the browsers ask, recorded: the screen context and both browsers' own contexts.
class testBrowserContext : public uiContext, public projectBrowserContext, public wavBrowserContext {
public:
    testBrowserContext(displayMetrics metrics, messages& out, const projectContext& places)
        : uiContext(metrics, out), places(places) {}

    uint32_t skinSetting() const override { return skin; }
    soundProject* project() override { return held.get(); }
    const projectContext& projects() const override { return places; }
    void projectChanged() override { ++changes; }
    void closeChildScreen() override { ++childCloses; }

    void openProject(std::unique_ptr<soundProject> project, const std::string& path) override {
        opened.push_back({project->name, path, project->tracks.size()});
    }
    void playProject(soundProject& project) override {
        playedProjects.push_back({project.name, {}, project.tracks.size()});
    }
    void playWavFile(const std::string& path) override { playedWavs.push_back(path); }
    std::vector<std::string> recentProjects() const override { return recent; }
    void openFromOtherFolder() override { ++otherFolderOpens; }

    uint32_t skin = 1;
    const projectContext& places;
    std::unique_ptr<soundProject> held; // the open project; none unless a test opens one
    int changes = 0, childCloses = 0, otherFolderOpens = 0;
    std::vector<std::string> recent;
    std::vector<openRequest> opened;
    std::vector<openRequest> playedProjects;
    std::vector<std::string> playedWavs;
};

// The time zone a test reads dates in; the old one comes back afterwards.
class timeZone {
public:
    explicit timeZone(const char* zone) : variable(std::in_place, "TZ", zone) { tzset(); }
    ~timeZone() {
        variable.reset();
        tzset();
    }
    timeZone(const timeZone&) = delete;
    timeZone& operator=(const timeZone&) = delete;

private:
    std::optional<scopedVariable> variable;
};

// The moment of a calendar date and time in UTC.
inline std::time_t utcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}

class browserTest : public engineTest {
protected:
    void SetUp() override {
        engineTest::SetUp();
        useDisplay(uiTesting::largeDisplay);
    }

    // The display the next browser is built for, and its skin.
    void useDisplay(const uiTesting::displaySize& size, uint32_t skinSetting = 0) {
        display = size;
        ui.metrics = displayMetrics::forScreenWidth(size.screenWidth);
        ui.skin = skinSetting;
    }

    // A project file of trackCount tracks with effectsPerTrack generators each, under fileName.
    std::string writeProject(const std::string& fileName, size_t trackCount, size_t effectsPerTrack) {
        soundProject project;
        project.name = "written";
        for (size_t t = 0; t < trackCount; ++t) {
            auto track = newTrack();
            for (size_t e = 0; e < effectsPerTrack; ++e)
                track->effects.push_back(std::make_unique<effectGenerate>(100));
            project.tracks.push_back(std::move(track));
        }
        EXPECT_TRUE(saveProject(project, projects));
        std::filesystem::rename(path("written.vlm"), path(fileName));
        return path(fileName);
    }
    // A 16-bit mono WAV file of durationMs of silence at the rate.
    std::string writeWav(const std::string& fileName, uint32_t rate, uint32_t durationMs) {
        uint32_t count = uint32_t(uint64_t(rate) * durationMs / 1000);
        std::vector<float> samples(count, 0.0f);
        EXPECT_TRUE(wavFile::write(path(fileName), samples.data(), rate, count));
        return path(fileName);
    }
    void makeFifo(const std::string& name) { ASSERT_EQ(mkfifo(path(name).c_str(), 0666), 0); }
    void makeLink(const std::string& name, const std::string& target) {
        std::filesystem::create_symlink(target, path(name));
    }
    void setModified(const std::string& name, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }

    // Paints the browser as the main window does, over the previous picture.
    void paint(screen& browser) {
        if (picture.width() != display.width || picture.height() != display.height)
            picture = bitmap(display.width, display.height, uiTesting::untouched);
        deviceContext dc(picture);
        uiTesting::prepareLikeWindow(dc);
        browser.paint(dc, display.width, display.height);
    }
    // A tap on the shown line at x, after a paint (taps use what the paint stored).
    void tapLine(fileBrowser& browser, size_t shownRow, int32_t x) {
        paint(browser);
        browser.tap(static_cast<uint16_t>(x),
                    static_cast<uint16_t>(int32_t(shownRow) * browser.rowHeight + browser.rowHeight / 2));
    }
    // x of the text part and of the play square on a browser without a scroll bar.
    int32_t textX() const { return display.width / 2; }
    int32_t playX() const { return display.width - ui.metrics.lineHeight; }

    // The file lines' names and second rows, the headings and the other lines aside.
    static std::vector<const fileLine*> fileLines(const fileBrowser& browser) {
        std::vector<const fileLine*> out;
        for (auto& line : browser.lines)
            if (auto* file = dynamic_cast<const fileLine*>(line.get()))
                out.push_back(file);
        return out;
    }
    static std::vector<std::string> labels(const fileBrowser& browser) {
        std::vector<std::string> out;
        for (const fileLine* line : fileLines(browser))
            out.push_back(line->text);
        return out;
    }
    static std::vector<std::string> infos(const fileBrowser& browser) {
        std::vector<std::string> out;
        for (const fileLine* line : fileLines(browser))
            out.push_back(line->info);
        return out;
    }
    // Every line's text, headings and file lines alike, in order.
    static std::vector<std::string> allTexts(const fileBrowser& browser) {
        std::vector<std::string> out;
        for (auto& line : browser.lines)
            out.push_back(line->text);
        return out;
    }
    static const fileLine& lineAt(const fileBrowser& browser, size_t i) { return *fileLines(browser).at(i); }

    uiTesting::displaySize display{};
    testBrowserContext ui{displayMetrics::forScreenWidth(480), messages, projects};
    bitmap picture;
};

} // namespace browserTesting

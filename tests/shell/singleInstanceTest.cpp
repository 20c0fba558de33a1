// One running program per user and display: the first start takes the name, a later one finds it
// there and asks it to come forward; the running program's window comes to the front then.

#include "shell/singleInstance.h"

#include "../editor/editorTestSupport.h"

#include <cstdlib>
#include <optional>
#include <unistd.h>

using namespace editorTesting;

namespace {

// A name no other test run uses.
std::string freshName() {
    static int serial = 0;
    return "velmoTest-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

TEST(singleInstance, theFirstStartOwnsTheNameAndHearsEachLaterStartOnce) {
    const std::string name = freshName();
    singleInstance first(name);
    EXPECT_FALSE(first.anotherIsRunning());
    EXPECT_FALSE(first.frontRequested());
    {
        singleInstance second(name);
        EXPECT_TRUE(second.anotherIsRunning());
        EXPECT_FALSE(second.frontRequested()) << "a later start listens for nobody";
    }
    EXPECT_TRUE(first.frontRequested());
    EXPECT_FALSE(first.frontRequested());
    {
        singleInstance third(name);
        singleInstance fourth(name);
        EXPECT_TRUE(third.anotherIsRunning());
        EXPECT_TRUE(fourth.anotherIsRunning());
    }
    EXPECT_TRUE(first.frontRequested());
    EXPECT_FALSE(first.frontRequested());
}

TEST(singleInstance, theNameIsFreeAgainOnceTheFirstHasEnded) {
    const std::string name = freshName();
    {
        singleInstance first(name);
        ASSERT_FALSE(first.anotherIsRunning());
    }
    singleInstance next(name);
    EXPECT_FALSE(next.anotherIsRunning());
    singleInstance later(name);
    EXPECT_TRUE(later.anotherIsRunning());
}

TEST(singleInstance, otherNamesDoNotMeet) {
    singleInstance a(freshName());
    singleInstance b(freshName());
    EXPECT_FALSE(a.anotherIsRunning());
    EXPECT_FALSE(b.anotherIsRunning());
    EXPECT_FALSE(a.frontRequested());
}

TEST(singleInstance, theNameBelongsToTheUserAndTheDisplay) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> display = saved("DISPLAY"), wayland = saved("WAYLAND_DISPLAY");
    struct nameCase {
        std::optional<std::string> display, wayland;
        std::string seat;
    };
    const std::vector<nameCase> cases = {
        {":1", std::nullopt, ":1"},
        {":1", "wayland-0", "wayland-0"},
        {std::nullopt, "wayland-1", "wayland-1"},
        {std::nullopt, std::nullopt, "console"},
        {"", "", "console"},
    };
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(instanceName(), "velmo-" + std::to_string(getuid()) + "-" + c.seat);
    }
    put("DISPLAY", display);
    put("WAYLAND_DISPLAY", wayland);
}

using runningProgram = appTest;

TEST_F(runningProgram, comesToTheFrontWhenALaterStartAsks) {
    const std::string name = freshName();
    singleInstance first(name);
    ASSERT_FALSE(first.anotherIsRunning());
    app.watchInstance(&first);
    win->setTimer(instanceTimer, 300);
    win->advanceTime(300);
    EXPECT_EQ(headlessRaiseCount(*win), 0);
    {
        singleInstance later(name); // finds the first, asks it forward and ends
        EXPECT_TRUE(later.anotherIsRunning());
    }
    EXPECT_EQ(headlessRaiseCount(*win), 0) << "only the next check brings it forward";
    win->advanceTime(300);
    EXPECT_EQ(headlessRaiseCount(*win), 1);
    win->advanceTime(600);
    EXPECT_EQ(headlessRaiseCount(*win), 1);
    app.watchInstance(nullptr);
}

} // namespace

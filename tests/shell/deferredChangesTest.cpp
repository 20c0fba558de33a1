// The queue of structural changes: what an event asks for runs after it, in the order asked, and
// the program runs the queue after every event, a menu command's too.

#include "shell/deferredChanges.h"
#include "editor/editorTestSupport.h"
#include "ui/askText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using runLog = std::vector<std::string>;

// Each case gets a fresh queue and log. After the asking the log must still be empty, and after
// one runAll it must hold the whole expected order, with nothing pending.
TEST(deferredChangesTest, changesRunInTheOrderAskedOnlyWhenTheQueueRuns) {
    struct queueCase {
        const char* what;
        // The deferred lambdas keep references to the queue and the log, so both must live until
        // runAll has returned; the loop below declares them side by side for that.
        std::function<void(deferredChanges&, runLog&)> ask;
        runLog ran;
    };
    const std::vector<queueCase> cases = {
        {"nothing asked", [](deferredChanges&, runLog&) {}, {}},
        {"two changes",
         [](deferredChanges& q, runLog& l) {
             q.defer([&l] { l.push_back("a"); });
             q.defer([&l] { l.push_back("b"); });
         },
         {"a", "b"}},
        {"a change asking another: it comes after those asked before",
         [](deferredChanges& q, runLog& l) {
             // The queue is captured too, because this change defers another while it runs. "c"
             // lands behind "b", which was already waiting, and the same runAll still reaches it:
             // a, b, c.
             q.defer([&q, &l] {
                 l.push_back("a");
                 q.defer([&l] { l.push_back("c"); });
             });
             q.defer([&l] { l.push_back("b"); });
         },
         {"a", "b", "c"}},
        {"a change running the queue itself, as a box's loop may: the rest waits for it",
         [](deferredChanges& q, runLog& l) {
             q.defer([&q, &l] {
                 l.push_back("a begins");
                 // This inner call must return without running "b"; otherwise the log would read
                 // "a begins", "b", "a ends".
                 q.runAll();
                 l.push_back("a ends");
             });
             q.defer([&l] { l.push_back("b"); });
         },
         {"a begins", "a ends", "b"}},
    };
    for (const auto& c : cases) {
        deferredChanges queue;
        runLog ran;
        c.ask(queue, ran);
        EXPECT_TRUE(ran.empty()) << c.what;
        // The expected log doubles as the expected pending state, which works because every case
        // that defers anything also logs something.
        EXPECT_EQ(queue.pending(), !c.ran.empty()) << c.what;
        queue.runAll();
        EXPECT_EQ(ran, c.ran) << c.what;
        EXPECT_FALSE(queue.pending()) << c.what;
    }
}

TEST(deferredChangesTest, clearedChangesNeverRun) {
    deferredChanges queue;
    bool ran = false;
    queue.defer([&ran] { ran = true; });
    queue.clear();
    queue.runAll();
    EXPECT_FALSE(ran);
}

// A screen in the editor's place whose tap asks for the changes a test gives it.
class askingScreen : public screen {
public:
    using screen::screen;
    void paint(deviceContext&, int32_t, int32_t) override {}
    void tap(uint16_t, uint16_t) override {
        // Calling an empty std::function throws, so a screen whose test set no handler ignores the
        // tap.
        if (onTap)
            onTap();
    }
    std::function<void()> onTap;
};

class deferredAppTest : public editorTesting::appTest {
protected:
    askingScreen& showAskingScreen() {
        // The reference is taken before the move, since owned is null afterwards. It is good only
        // while the program keeps this screen, so the tests don't use it once a tap has replaced
        // the screen.
        auto owned = std::make_unique<askingScreen>(app);
        askingScreen& shown = *owned;
        app.showScreen(std::move(owned));
        return shown;
    }
};

TEST_F(deferredAppTest, theChangesATapAsksForComeAfterItInTheOrderAsked) {
    askingScreen& asking = showAskingScreen();
    screen* child = nullptr;
    bool stillShownInTap = false;
    // The handler captures the test's locals by reference; this works because it runs inside the
    // tap call below, while they are alive.
    asking.onTap = [&] {
        app.requestRebuild();
        auto owned = std::make_unique<editorTesting::recordingScreen>(app);
        child = owned.get();
        app.openChildScreen(std::move(owned));
        stillShownInTap = app.currentScreen() == &asking;
    };
    tap(100, 100);
    EXPECT_TRUE(stillShownInTap) << "nothing changes while the tap runs";
    // The rebuild came first: the child stands over a new editor, which comes back when it closes.
    EXPECT_EQ(app.currentScreen(), child);
    // Closing the child here happens outside any event, so the queue is run by hand before the
    // editor is looked for.
    app.closeChildScreen();
    app.runDeferredChanges();
    ASSERT_NE(editor(), nullptr);
}

TEST_F(deferredAppTest, aChildAskedForTheOpenProjectNeverStandsOverAnotherOneOpenedBeforeIt) {
    askingScreen& asking = showAskingScreen();
    // The order matters: the project is replaced first, so by the time the child's turn comes, the
    // project it was asked for is gone and it must be dropped.
    asking.onTap = [&] {
        auto other = std::make_unique<soundProject>();
        newProject(*other, app.projects());
        other->name = "other";
        app.openProject(std::move(other), path("other.vlm"));
        app.openChildScreen(std::make_unique<editorTesting::recordingScreen>(app));
    };
    project().modified = false; // no save question
    tap(100, 100);
    ASSERT_NE(editor(), nullptr) << "the other project's editor, with nothing over it";
    EXPECT_EQ(project().name, "other");
}

TEST_F(deferredAppTest, aRebuildAskedWhileAMenuCommandRunsComesOnceTheCommandReturns) {
    // "Сохранить как..." keeps the command going while its dialog runs: a rebuild asked then waits.
    screen* before = app.currentScreen();
    bool stillShownInCommand = false;
    // The callback runs while the command waits in its dialog. It asks for the rebuild, notes that
    // the screen is unchanged, then cancels so that the command can return.
    win->scriptDialogs([&](modalDialog& dialog) {
        app.requestRebuild();
        stillShownInCommand = app.currentScreen() == before;
        auto* ask = dynamic_cast<askTextDialog*>(&dialog);
        ASSERT_NE(ask, nullptr);
        ask->cancel();
    });
    win->chooseMenuCommand(commandSaveAs);
    EXPECT_TRUE(stillShownInCommand);
    ASSERT_NE(editor(), nullptr);
    EXPECT_NE(app.currentScreen(), before) << "a new editor replaced the one the command began on";
}

} // namespace

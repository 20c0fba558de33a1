// What the program hands down follows its one settings record: the render context, the project
// folders and the skin of new screens change as soon as the settings do, by a menu command or a
// new record.

#include "editor/editorTestSupport.h"
#include "ui/skin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class contextsTest : public editorTesting::appTest {};

TEST_F(contextsTest, theContextsHandedDownFollowTheSettingsAtOnce) {
    struct settingsCase {
        const char* what;
        std::function<void()> change;
        uint32_t rate;
        uint32_t skin;
        std::string folder; // of projects and WAV files; empty for the scratch folder
    };
    const std::vector<settingsCase> cases = {
        {"the rate 11025 chosen", [this] { win->chooseMenuCommand(commandRate11025); }, 11025, 1, ""},
        {"the rate 44100 chosen", [this] { win->chooseMenuCommand(commandRate44100); }, 44100, 1, ""},
        {"the Red skin chosen", [this] { win->chooseMenuCommand(commandSkinRed); }, 22050, 2, ""},
        {"the Standart skin chosen", [this] { win->chooseMenuCommand(commandSkinStandart); }, 22050, 0, ""},
        {"a new record",
         [this] {
             changeSettings([&](settingsRecord& s) {
                 s.sampleRate = 11025;
                 s.skin = 3;
                 s.prjPath = s.wavPath = path("other") + "/";
             });
         },
         11025, 3, "other/"},
    };
    for (const auto& c : cases) {
        app.useSettings(settings);
        c.change();
        const std::string folder = c.folder.empty() ? settings.prjPath : path("") + c.folder;
        EXPECT_EQ(app.renderingContext().sampleRate, c.rate) << c.what;
        EXPECT_EQ(app.sampleRate(), c.rate) << c.what;
        EXPECT_EQ(app.renderingContext().wavPath, folder) << c.what;
        EXPECT_EQ(app.projects().prjPath, folder) << c.what;
        EXPECT_EQ(app.projects().wavPath, folder) << c.what;
        EXPECT_EQ(app.skinSetting(), c.skin) << c.what;
        // A screen made now is drawn with the skin of the settings.
        app.requestRebuild();
        app.runDeferredChanges();
        ASSERT_NE(editor(), nullptr) << c.what;
        EXPECT_EQ(dynamic_cast<skinStandart*>(editor()->activeSkin.get()) != nullptr, c.skin == 0) << c.what;
    }
}

} // namespace

// The program's picture on both screen sizes and every skin, against digests recorded when the
// picture was known to be right: the editor of a project with every effect, scrolled, with an
// effect's menu and the track menu open. A change of wiring must not move a single pixel.

#include "engine/projectFile.h"
#include "engine/soundProject.h"
#include "headlessProgramTest.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "shell/aboutDialog.h"
#include "shell/application.h"
#include "testSupport.h"
#include "ui/activeWindow.h"
#include "ui/uiContext.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds the pixels to the digest row by row from the top, left to right. The recorded values
// depend on this order, so changing the loops changes every digest even when the picture stays the
// same.
uint64_t pictureDigest(const bitmap& picture) {
    fnvDigest digest;
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x) {
            colour c = picture.pixel(x, y);
            // The colour is split by shifts, lowest byte first, so the result doesn't depend on
            // the machine's byte order: 0x00112233 is added as 33, 22, 11, 00. The top byte counts
            // too.
            for (int shift = 0; shift < 32; shift += 8)
                digest.add(static_cast<unsigned char>((c >> shift) & 0xFF));
        }
    return digest.value;
}

// One run of the suite. Both values also form the start of the key into expectedDigests, as in
// "480/2/opened".
struct screenCase {
    int32_t width;
    uint32_t skin;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// screenCase.
void PrintTo(const screenCase& c, std::ostream* os) {
    *os << c.width << " pixels, skin " << c.skin;
}

// Recorded digests by "width/skin/step".
const std::map<std::string, uint64_t> expectedDigests = {
    {"240/0/lineMenu", 0xa95a8fd9ad2a9d3eull}, {"240/0/opened", 0x9c890f71ecfa04aeull},
    {"240/0/pageDown", 0x97cb639df14b970eull}, {"240/0/trackMenu", 0xa822a9dd1868999dull},
    {"240/1/lineMenu", 0x2754f9d24d3c7833ull}, {"240/1/opened", 0x8b0ba448cfeb1791ull},
    {"240/1/pageDown", 0x4c680032a3820582ull}, {"240/1/trackMenu", 0xbd74df648ea381acull},
    {"240/2/lineMenu", 0x9d3f4c817be6ed6full}, {"240/2/opened", 0x001424a91a65cda8ull},
    {"240/2/pageDown", 0xfb312e9e3d51ee3cull}, {"240/2/trackMenu", 0xf10e3073c50bb929ull},
    {"240/3/lineMenu", 0x6a776fed898a6204ull}, {"240/3/opened", 0x85a7a3293c3239ceull},
    {"240/3/pageDown", 0xaec7bf208c899c78ull}, {"240/3/trackMenu", 0xe809e7af1d5b8ecdull},
    {"480/0/lineMenu", 0xac8da0c2801d707cull}, {"480/0/opened", 0xcbd53b9ac31250e5ull},
    {"480/0/pageDown", 0x853c1b443772bf8cull}, {"480/0/trackMenu", 0x20bbfcb6bd9e01f0ull},
    {"480/1/lineMenu", 0xa7298a64fad74edaull}, {"480/1/opened", 0x8ae69c8a87b08d29ull},
    {"480/1/pageDown", 0xd89b99fab5308445ull}, {"480/1/trackMenu", 0x37cae1db18519874ull},
    {"480/2/lineMenu", 0x6bdc58c59895cd39ull}, {"480/2/opened", 0x2210fdde9f70b3eaull},
    {"480/2/pageDown", 0xe8ce08baa8f167cdull}, {"480/2/trackMenu", 0xafec7642bf2b070bull},
    {"480/3/lineMenu", 0x728247c3cbd52762ull}, {"480/3/opened", 0x6b2c56a53e54da0aull},
    {"480/3/pageDown", 0xc987ce3ae6368b87ull}, {"480/3/trackMenu", 0x613ca072562361bbull},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one already inherited.
class screenDigestTest : public headlessProgramTest, public ::testing::WithParamInterface<screenCase> {
protected:
    // The order matters: the skin is set and the project saved before startProgram, which is given
    // the path of that project.
    void SetUp() override {
        engineTest::SetUp();
        settings.skin = GetParam().skin;
        writeProject();
        startProgram(GetParam().width, path("every.vlm"));
    }

    void writeProject() {
        // The name goes with the "every.vlm" that SetUp opens, so change the two together.
        soundProject p;
        p.name = "every";
        for (int t = 0; t < 2; ++t) {
            p.tracks.push_back(newTrack());
            appendEveryKind(p.tracks.back()->effects);
        }
        ASSERT_TRUE(saveProject(p, projects));
    }

    // Compares the picture as it stands after the taps so far. A missing key ends only this call,
    // so the test goes on and one run prints a line for each step that has no digest.
    void expectPicture(const std::string& step) {
        win->advanceTime(0);
        std::string key =
            std::to_string(GetParam().width) + "/" + std::to_string(GetParam().skin) + "/" + step;
        uint64_t actual = pictureDigest(win->screenPicture());
        // Laid out like an entry of expectedDigests. The longest key, such as "480/3/trackMenu",
        // has 15 characters and gives 43 in all, well within the buffer.
        char line[120];
        std::snprintf(line, sizeof line, "{\"%s\", 0x%016" PRIx64 "ull},", key.c_str(), actual);
        auto expected = expectedDigests.find(key);
        // Has to come before the comparison, which dereferences the iterator.
        ASSERT_NE(expected, expectedDigests.end()) << "no digest recorded: " << line;
        EXPECT_EQ(actual, expected->second) << line;
    }
};

TEST_P(screenDigestTest, pictureMatchesTheRecordedDigest) {
    // Tap positions are multiples of row, so one script serves both sizes: the page-down tap lands
    // at (462, 144) on 480 pixels and at (231, 72) on 240. Each step starts from the state the
    // last one left, so an added or moved tap affects the later pictures too.
    const int32_t w = GetParam().width, row = GetParam().width > 360 ? 36 : 18;
    expectPicture("opened");
    // The scroll bar's lower track: a page down.
    tap(w - row / 2, row * 4);
    expectPicture("pageDown");
    // The menu of the effect line shown first now, then closed by a tap beside it.
    tap(w / 2, row / 2);
    expectPicture("lineMenu");
    tap(2, row * 10);
    // Back to the top and the first track's menu.
    tap(w - row / 2, row / 2);
    tap(w - row / 2, row / 2);
    // No picture is compared between these taps, so one that misses its target shows up only in
    // the trackMenu digest.
    tap(w - row / 2, row * 2);
    tap(w - 2 * row, row / 2);
    expectPicture("trackMenu");
}

// Each case needs four entries in expectedDigests, one per step: 8 cases, 32 entries.
INSTANTIATE_TEST_SUITE_P(screens, screenDigestTest,
                         ::testing::Values(screenCase{480, 0}, screenCase{480, 1}, screenCase{480, 2},
                                           screenCase{480, 3}, screenCase{240, 0}, screenCase{240, 1},
                                           screenCase{240, 2}, screenCase{240, 3}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, so the
                             // name is "480skin0" and not the slashed form of the keys.
                             return std::to_string(info.param.width) + "skin" +
                                    std::to_string(info.param.skin);
                         });

// The about box on both screen sizes, against the digests recorded when it was known to be right.
TEST(aboutBoxDigestTest, pictureMatchesTheRecordedDigest) {
    const std::map<int32_t, uint64_t> recorded = {{240, 0x123c270143319083ull}, {480, 0xb0a75203d8eb16e3ull}};
    for (const auto& [width, digest] : recorded) {
        aboutDialog about(displayMetrics::forScreenWidth(width),
                          [](const std::string&, const std::string&) {});
        // Multiplied before dividing, since 4 / 3 alone is 1 in integers: 240 gives 320 and 480
        // gives 640. The white fill is part of the digest wherever the dialog paints nothing.
        bitmap picture(width, width * 4 / 3, white);
        deviceContext dc(picture);
        about.paint(dc, picture.width(), picture.height());
        // The width is written before std::hex and so stays decimal, while the digest appears in
        // hex, ready to compare with the recorded one.
        EXPECT_EQ(pictureDigest(picture), digest) << width << std::hex << ": 0x" << pictureDigest(picture);
    }
}

} // namespace

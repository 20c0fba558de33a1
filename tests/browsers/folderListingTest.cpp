// Names as the browsers and the clean-up compare, sort and show them.

#include "browsers/folderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(folderListingTest, namesSortAsAPersonReadsAFolder) {
    struct orderCase {
        const char* before;
        const char* after;
    };
    const orderCase cases[] = {
        {"apple", "Banana"},     // letter case aside
        {"Apple", "banana"},     //
        {"звук", "Звуки"},       // Cyrillic too
        {"Еда", "ёлка"},         // "ё" stands with "е", not after "я"
        {"ёлка", "жук"},         //
        {"track 2", "track 10"}, // numbers by value
        {"track 9", "track 10"}, //
        {"v1.9", "v1.10"},       //
        {"a", "a1"},             // a prefix first
        {"Zebra", "абв"},        // Latin before Cyrillic
        {"Song", "song"},        // equal but for case: the bytes decide, upper first
        {"track 02", "track 2"}, // equal in value: the digits decide
    };
    // Each pair is asked in both directions, so an order that answers true both ways, or false
    // both ways for two different names, fails here.
    for (const orderCase& c : cases) {
        EXPECT_TRUE(readingOrderLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(readingOrderLess(c.after, c.before)) << c.after << " > " << c.before;
    }
    // A name is not less than itself; std::sort below needs this strict ordering.
    EXPECT_FALSE(readingOrderLess("same", "same"));

    // The mixed list joins several rules: "Ёж" comes before "ель" because "ё" ranks with "е" and
    // "ж" precedes "л", and 1, 2, 10 follow their values although the letter case of "звук"
    // varies.
    std::vector<std::string> names = {"Звук 10", "звук 2", "Ёж", "apple", "Banana", "ель", "Звук 1"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return readingOrderLess(a, b); });
    EXPECT_EQ(names,
              (std::vector<std::string>{"apple", "Banana", "Ёж", "ель", "Звук 1", "звук 2", "Звук 10"}));
}

TEST(folderListingTest, namesCompareWithoutLetterCase) {
    struct sameCase {
        const char* a;
        const char* b;
        bool same;
    };
    // Equality is stricter than the sort order, which puts "ё" beside "е". A raw \xff also differs
    // from the encoded U+FFFD, so names may not be compared by their drawn form.
    const sameCase cases[] = {
        {"Song.VLM", "SONG.vlm", true},
        {"Звук.wav", "ЗВУК.WAV", true},
        {"Ёлка", "ёлка", true},
        {"ёлка", "елка", false}, // different letters
        {"ÄÖÜ", "äöü", true},
        {"Ωμέγα", "ωμέγα", true},
        {"a\xff", "A\xff", true},
        {"a\xff", "a\xfe", false}, // bad bytes keep their identity
        {"a\xff", "a\xef\xbf\xbd", false},
        {"a.wav", "a.wav ", false},
    };
    for (const sameCase& c : cases)
        EXPECT_EQ(sameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// The last dot counts, and something must stand before it: "a.b.Wav" matches, ".wav" does not.
TEST(folderListingTest, extensionsMatchInAnyLetterCaseAfterADot) {
    EXPECT_TRUE(hasExtension("a.wav", "wav"));
    EXPECT_TRUE(hasExtension("a.WAV", "wav"));
    EXPECT_TRUE(hasExtension("a.b.Wav", "wav"));
    EXPECT_FALSE(hasExtension(".wav", "wav")); // a hidden name without a base
    EXPECT_FALSE(hasExtension("awav", "wav"));
    EXPECT_FALSE(hasExtension("a.wave", "wav"));
    EXPECT_FALSE(hasExtension("a.vlm", "wav"));
    EXPECT_FALSE(hasExtension("", "wav"));
}

TEST(folderListingTest, namesThatAreNoProperTextAreDrawnSafely) {
    struct shownCase {
        std::string raw;
        std::string shown;
        bool wellFormed;
    };
    // The two results are independent. A line feed, \x7f, U+0085 and U+202E are proper UTF-8 and
    // are still replaced for drawing. In broken text the overlong pair \xc0\xaf gives two marks,
    // one for each byte, while a lead byte cut off at the end gives one.
    const shownCase cases[] = {
        {"Звук 1", "Звук 1", true},
        {"bad\xff", "bad\uFFFD", false},
        {"cut\xd0", "cut\uFFFD", false},
        {"over\xc0\xaf", "over\uFFFD\uFFFD", false},
        {"line\nfeed", "line\uFFFDfeed", true},
        {"bell\x07", "bell\uFFFD", true},
        {"del\x7f", "del\uFFFD", true},
        {"c1\xc2\x85", "c1\uFFFD", true},
        {"rtl\u202eevil", "rtl\uFFFDevil", true},
        {"real \uFFFD", "real \uFFFD", true},
    };
    for (const shownCase& c : cases) {
        EXPECT_EQ(printableName(c.raw), c.shown) << c.raw;
        EXPECT_EQ(isWellFormedUtf8(c.raw), c.wellFormed) << c.raw;
    }
}

// The slash is added where the folder lacks one. An empty folder adds none, since "/c.wav" would
// point to the root.
TEST(folderListingTest, pathsHaveOneSlashBetweenFolderAndName) {
    EXPECT_EQ(pathInFolder("/a/b/", "c.wav"), "/a/b/c.wav");
    EXPECT_EQ(pathInFolder("/a/b", "c.wav"), "/a/b/c.wav");
    EXPECT_EQ(pathInFolder("", "c.wav"), "c.wav");
}

} // namespace

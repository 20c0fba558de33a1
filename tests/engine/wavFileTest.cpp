/*
 * Checks how WAV files are written, recognised, probed and loaded, mostly by comparing bytes or
 * samples with values worked out in the tests. Input files come from wavBytes(), which turns a
 * wavLayout into a file image, so one changed field gives one spoiled or unusual header. The
 * writing tests take the output of wavFile::write() as the reference for the in-place and
 * piecewise writers, after the first tests have pinned that output down byte by byte. Other tests
 * interrupt, limit or misdirect the writers and look at what is left in the test's folder. Tests
 * that might hang or crash run their calls through runInChild() and compare the result that comes
 * back.
 */
#include "engine/wavFile.h"
#include "engine/childProcess.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/safeFile.h"
#include "testSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace {

using byteVector = std::vector<unsigned char>;

// Low byte first, as WAV fields are stored: 0x1234 becomes 34 12. The cast drops the high bits.
void putU16(byteVector& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Shifts by 0, 8, 16 and 24 bits, so 44100 (0xAC44) becomes 44 AC 00 00.
void putU32(byteVector& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The terminating zero is left out, since the tags in a WAV file have none.
void putText(byteVector& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// The index is not checked, so a test must assert the file's size before it reads a field. Each
// byte is widened before its shift, which keeps a top byte of 0x80 or more out of the sign bit of
// an int.
uint32_t getU32(const byteVector& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The two bytes are joined as an unsigned value and only then taken as signed: FF FF gives 65535,
// which becomes -1.
int16_t getI16(const byteVector& b, size_t at) {
    return static_cast<int16_t>(uint16_t(b[at] | (b[at + 1] << 8)));
}

// The parts of a WAV file, each of which a test may spoil.
struct wavLayout {
    const char* riff = "RIFF";
    // Two tags in one string: the form type and the name of the chunk that follows it. They must
    // stay eight characters together, or every later field moves.
    const char* waveFmt = "WAVEfmt ";
    // Changes only the size field. A test that claims a longer chunk has to supply the additional
    // bytes through betweenFmtAndData.
    uint32_t fmtSize = 16;
    // 1 stands for PCM, the only format the header tests expect to be accepted.
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // Goes in unchanged after the 16 bytes of format fields, so it can hold the rest of a longer
    // format chunk or whole chunks of its own.
    byteVector betweenFmtAndData;
    const char* data = "data";
    std::optional<uint32_t> dataSize; // the size of payload when not given
    byteVector payload;
};

// With betweenFmtAndData empty and the tags at their usual lengths, the header takes 44 bytes and
// the payload starts at offset 44.
byteVector wavBytes(const wavLayout& w) {
    byteVector out;
    putText(out, w.riff);
    // The size counts what follows this field: the 44 header bytes less the first 8 make 36. It is
    // taken from the real payload even when dataSize claims something else.
    putU32(out, uint32_t(36 + w.betweenFmtAndData.size() + w.payload.size()));
    putText(out, w.waveFmt);
    putU32(out, w.fmtSize);
    putU16(out, w.format);
    putU16(out, w.channels);
    putU32(out, w.rate);
    // Bytes per second, then bytes per frame: 22050 Hz mono at 16 bits gives 44100 and 2. Both
    // follow the other fields, so a test that changes the rate, channels or bits still gets
    // matching values here.
    putU32(out, w.rate * w.channels * (w.bits / 8));
    putU16(out, uint16_t(w.channels * (w.bits / 8)));
    putU16(out, w.bits);
    out.insert(out.end(), w.betweenFmtAndData.begin(), w.betweenFmtAndData.end());
    putText(out, w.data);
    // A given dataSize is written as it is, even if the payload is shorter or longer. This lets a
    // test claim 4 GiB of sound with a tiny file.
    putU32(out, w.dataSize.value_or(uint32_t(w.payload.size())));
    out.insert(out.end(), w.payload.begin(), w.payload.end());
    return out;
}

// Values must fit in 16 signed bits to survive the casts; -1 is stored as FF FF.
byteVector pcm16(const std::vector<int>& samples) {
    byteVector out;
    for (int s : samples)
        putU16(out, static_cast<uint16_t>(static_cast<int16_t>(s)));
    return out;
}

// Each int is narrowed to one byte, so the values are raw unsigned samples from 0 to 255, with
// silence at 128.
byteVector pcm8(const std::vector<int>& bytes) {
    return byteVector(bytes.begin(), bytes.end());
}

// Mixed signs and magnitudes, so that swapped or shifted samples show.
std::vector<int> mixedSamples(int n) {
    std::vector<int> out;
    // The values run from -30000 to 30000. They climb by 2671 and wrap: sample 22 is 28762 and
    // sample 23 is -28568.
    for (int k = 0; k < n; ++k)
        out.push_back((k * 2671) % 60001 - 30000);
    return out;
}

// The folder being listed is itself open while it is counted, which adds the same one to each
// call. Only the difference between two calls means anything.
size_t openDescriptors() {
    size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

class wavFileTest : public engineTest {
protected:
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed write the reading still goes on.
    byteVector writeAndRead(const std::vector<float>& samples) {
        std::string p = path("out.wav");
        EXPECT_TRUE(wavFile::write(p, samples.data(), settings.sampleRate, uint32_t(samples.size())));
        return readFile(p);
    }
};

// ---- writing ----

TEST_F(wavFileTest, writingNoSamplesGivesTheBareHeader) {
    // The expected bytes are spelled out by hand with 22050 Hz, the rate the fixture's settings
    // are expected to start with.
    byteVector expected;
    putText(expected, "RIFF");
    // With no samples only the 36 header bytes after this field are left to count.
    putU32(expected, 36);
    putText(expected, "WAVEfmt ");
    putU32(expected, 16);
    putU16(expected, 1);
    putU16(expected, 1);
    putU32(expected, 22050);
    // 22050 samples of 2 bytes each per second.
    putU32(expected, 44100);
    putU16(expected, 2);
    putU16(expected, 16);
    putText(expected, "data");
    putU32(expected, 0);
    ASSERT_EQ(expected.size(), 44u);

    EXPECT_EQ(writeAndRead({}), expected);
}

TEST_F(wavFileTest, writtenSamplesAreTruncatedTowardZero) {
    // Must come before writeAndRead(), which takes the rate from the settings.
    settings.sampleRate = 44100;
    // The pairs of opposite sign tell truncation from its neighbours: rounding would turn 0.9 into
    // 1, and rounding down would turn -0.9 into -1, where 0 is expected for both.
    std::vector<float> in = {0.9f, -0.9f, 1.5f, -1.5f, 32499.7f, -32499.7f, 100.0f, -32500.0f, 2.999f};
    std::vector<int16_t> expected = {0, 0, 1, -1, 32499, -32499, 100, -32500, 2};

    byteVector file = writeAndRead(in);
    // Nine samples give 44 + 18 = 62 bytes. The test stops here on a wrong size, because the reads
    // below do not check their offsets.
    ASSERT_EQ(file.size(), 44u + 2 * in.size());
    EXPECT_EQ(getU32(file, 4), 36u + 2 * in.size());
    EXPECT_EQ(getU32(file, 24), 44100u);
    EXPECT_EQ(getU32(file, 28), 88200u);
    EXPECT_EQ(getU32(file, 40), 2 * in.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(getI16(file, 44 + 2 * i), expected[i]) << "sample " << i << " from " << in[i];
}

TEST_F(wavFileTest, writtenFileReadsBackThroughTheLoader) {
    std::vector<float> in;
    // The added half makes the direction of truncation matter: -29999.5 has to come back as
    // -29999, not -30000. Forty samples are more than the 22 asked for below, so the end of the
    // file plays no part.
    for (int s : mixedSamples(40))
        in.push_back(float(s) + 0.5f);
    std::string p = path("back.wav");
    ASSERT_TRUE(wavFile::write(p, in.data(), 22050, uint32_t(in.size())));

    std::vector<int16_t> loaded;
    uint32_t count = 0;
    // 1 ms at 22050 Hz is 22 samples.
    ASSERT_TRUE(wavFile::load(p, 22050, loaded, count, 0, 1, messages, render.memory));
    ASSERT_EQ(count, 22u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(loaded[i], int16_t(std::trunc(in[i]))) << i;
}

// The in-place write reuses the samples' memory for the 16-bit data: a conversion that stored a
// block's values over samples not yet read, or cut the sound at a block's edge, changes the file.
struct inPlaceCase {
    const char* name;
    uint32_t count;
    // Handed to both writers alike, so that the files can only differ through the way the samples
    // are converted.
    double scale;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the struct. Without it a failure would show the raw bytes of the case.
void PrintTo(const inPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds only the parameter interface, because the fixture already brings in the test base class;
// TestWithParam would bring in a second one.
class inPlaceWriteTest : public wavFileTest, public ::testing::WithParamInterface<inPlaceCase> {};

TEST_P(inPlaceWriteTest, writesTheFileThatWriteWrites) {
    const inPlaceCase& c = GetParam();
    // The formula below needs its 64-bit product: the last index of the longest case, 2100006,
    // times 7919 is about 16.6 billion. The results lie between -39999.25 and 39999.75.
    std::vector<float> sound(c.count);
    // Every sample differs from its neighbours, past the 16-bit range at times, and a NaN.
    for (uint32_t i = 0; i < c.count; ++i)
        sound[i] = float((int64_t(i) * 7919) % 80000 - 40000) + 0.75f;
    // The two shortest cases have no sample 5 and go without the NaN.
    if (c.count > 5)
        sound[5] = std::nanf("");
    // This writer leaves its samples as they were, so the same sound can then go to the in-place
    // writer. The bytes it produces are the reference.
    ASSERT_TRUE(wavFile::write(path("copy.wav"), sound.data(), 22050, c.count, c.scale));
    byteVector expected = readFile(path("copy.wav"));

    // The in-place writer overwrites the memory it is given, so it gets a copy of its own.
    std::vector<float> consumed = sound;
    wavWriter16 writer(false);
    ASSERT_TRUE(writeWholeSound(writer, path("inPlace.wav"), consumed.data(), 22050, c.count, c.scale).ok());
    EXPECT_EQ(readFile(path("inPlace.wav")), expected);
}

// The counts lie on both sides of the block's edge, 1024, and far past it, with lengths that leave
// a partly filled last block. The lambda at the end names each test after its case, so the names
// must be unique and made only of characters GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(wavWrite, inPlaceWriteTest,
                         ::testing::Values(inPlaceCase{"noSamples", 0, 1.0}, inPlaceCase{"oneSample", 1, 1.0},
                                           inPlaceCase{"lessThanABlock", 1000, 1.0},
                                           inPlaceCase{"exactlyOneBlock", 1024, 1.0},
                                           inPlaceCase{"oneMoreThanABlock", 1025, 1.0},
                                           inPlaceCase{"manyBlocks", 100003, 1.0},
                                           // Long enough to be converted in pieces on several cores.
                                           inPlaceCase{"severalPieces", 2100007, 1.0},
                                           inPlaceCase{"scaledDown", 100003, 32500.0 / 40000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(wavFileTest, inPlaceWriteRefusesWhatTheHeaderCannotHold) {
    std::vector<float> sound(16, 1.0f);
    wavWriter16 writer(false);
    // At two bytes a sample the byte rate would be twice UINT32_MAX, which the 32-bit field cannot
    // hold. The refusal must also come before the file is created.
    EXPECT_FALSE(writeWholeSound(writer, path("rate.wav"), sound.data(), UINT32_MAX, 16, 1.0).ok());
    EXPECT_FALSE(std::filesystem::exists(path("rate.wav")));
}

TEST_F(wavFileTest, writeFailuresReturnFalse) {
    std::vector<float> samples(1000, 1000.0f);
    // The parent folders do not exist, and the write is expected to fail instead of creating them.
    EXPECT_FALSE(wavFile::write(path("missing/folder/x.wav"), samples.data(), 22050, 1000));
    // Only the device checks are skipped; a failure of the check above still counts.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // A device is neither written nor replaced by a sound.
    EXPECT_FALSE(wavFile::write("/dev/full", samples.data(), 22050, 0));
    // The call above has no samples to store and this one has 1000, so the refusal does not hang
    // on running out of space.
    EXPECT_FALSE(wavFile::write("/dev/full", samples.data(), 22050, uint32_t(samples.size())));
    // Replacing by a rename would have left a regular file under this name.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A sound of `count` samples, different for each version.
std::vector<float> versionedSound(uint32_t count, int version) {
    std::vector<float> sound(count);
    // The step is version + 3, so version 0 starts -15000, -14997 and version 1 starts -15000,
    // -14996. The first sample is the same in both. All values lie from -15000 to 14999, well
    // inside 16 bits.
    for (uint32_t i = 0; i < count; ++i)
        sound[i] = float(int(i * (version + 3)) % 30000 - 15000);
    return sound;
}

// A rendered sound replaces the old file by swapping names with it: the path, reached through a
// link too, must end up naming the new sound with the old file's mode, and neither the old file
// nor a temporary may stay behind.
TEST_F(wavFileTest, inPlaceWriteReplacesTheOldSoundThroughALinkKeepingItsMode) {
    const std::string target = path("sound.wav"), link = path("link.wav");
    // The lengths differ by one sample, so the file's size alone would give away an old sound left
    // in place.
    std::vector<float> old = versionedSound(300000, 0), next = versionedSound(300001, 1);
    ASSERT_TRUE(wavFile::write(target, old.data(), 22050, uint32_t(old.size())));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // The link's text is relative, so it is resolved from the link's own folder and names the
    // target beside it.
    std::filesystem::create_symlink("sound.wav", link);
    // Written under another name with the same rate and samples, as the content the target must
    // end up with.
    ASSERT_TRUE(wavFile::write(path("expected.wav"), next.data(), 22050, uint32_t(next.size())));

    wavWriter16 writer(false);
    ASSERT_TRUE(writeWholeSound(writer, link, next.data(), 22050, next.size(), 1.0).ok());
    // Renaming the new file onto the link itself would have put a regular file here and left the
    // target with the old sound.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), readFile(path("expected.wav")));
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
    // The sound, its link and the expected copy.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 3);
}

// The three ways a sound reaches its file: from samples kept, from samples given up, and made a
// piece at a time.
struct soundWriter {
    const char* name;
    // The sound is taken by value because a writer may use up its samples; the caller's vector
    // stays whole for the next writer. A plain function pointer is enough, since the lambdas in
    // the table capture nothing.
    bool (*write)(const std::string& path, std::vector<float> sound);
};

// Each entry returns true only when its writer reports success, and all use 22050 Hz and a scale
// of 1, so the same samples should give the same file whichever entry is used.
const soundWriter soundWriters[] = {
    {"write", [](const std::string& p,
                 std::vector<float> s) { return wavFile::write(p, s.data(), 22050, uint32_t(s.size())); }},
    {"writeWholeSound",
     [](const std::string& p, std::vector<float> s) {
         wavWriter16 writer(false);
         return writeWholeSound(writer, p, s.data(), 22050, s.size(), 1.0).ok();
     }},
    {"writeMadeSound",
     [](const std::string& p, std::vector<float> s) {
         wavWriter16 writer(false);
         // The first callback fills out with n samples starting at index first. The second turns
         // the largest magnitude into a scale and here always answers 1.
         return writeMadeSound(
                    writer, p, 22050, s.size(),
                    [&s](uint64_t first, float* out, size_t n) {
                        std::copy_n(s.begin() + ptrdiff_t(first), n, out);
                    },
                    [](float) { return 1.0; })
             .ok();
     }},
};

TEST_F(wavFileTest, fullDiskLeavesThePreviousSoundAndNoTemporary) {
    const std::string p = path("sound.wav");
    // Each sound makes a file of 44 + 400000 bytes, far above the 64 KB limit set below, so the
    // new one cannot be completed.
    const std::vector<float> old = versionedSound(200000, 0), next = versionedSound(200000, 1);
    ASSERT_TRUE(wavFile::write(p, old.data(), 22050, uint32_t(old.size())));
    const byteVector before = readFile(p);

    // Each writer meets the same old file, because the one before it must have failed without
    // touching it. A result of 0 is the writer's own false.
    for (const soundWriter& writer : soundWriters) {
        SCOPED_TRACE(writer.name);
        // The disk "fills" at 64 KB.
        EXPECT_EQ(runWithFileSizeLimit(64 * 1024, [&] { return int(writer.write(p, next)); }), 0);
        EXPECT_EQ(readFile(p), before);
        EXPECT_TRUE(wavFile::isComplete(p));
        EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
    }
}

// A sound made in pieces is the file write() makes of the whole, at the scale its rule gives for
// the largest magnitude, which it is handed.
TEST_F(wavFileTest, soundMadeInPiecesIsTheFileOfTheWholeSound) {
    std::vector<float> sound = versionedSound(300001, 2);
    // The loudest sample is negative and lies well inside the sound, so its magnitude is found
    // only by looking at absolute values beyond the beginning. The other samples stay within
    // 15000.
    sound[123457] = -40000.0f;
    // At 0.8125 the peak becomes -32500 and fits in 16 bits. At 1 it stays at -40000, outside the
    // range, and both ways of writing must treat it alike.
    for (double loudScale : {1.0, 0.8125}) {
        SCOPED_TRACE(loudScale);
        float handed = 0.0f;
        wavWriter16 writer(false);
        ASSERT_TRUE(writeMadeSound(
                        writer, path("made.wav"), 22050, sound.size(),
                        [&sound](uint64_t first, float* out, size_t n) {
                            // On failure this leaves only the lambda, not the test. It may stand
                            // here because the lambda returns nothing.
                            ASSERT_LE(n, soundPieceSamples);
                            std::copy_n(sound.begin() + ptrdiff_t(first), n, out);
                        },
                        [&](float largest) {
                            // Kept for the check after the write, which expects the magnitude
                            // 40000 and not the signed value.
                            handed = largest;
                            return loudScale;
                        })
                        .ok());
        EXPECT_EQ(handed, 40000.0f);
        ASSERT_TRUE(
            wavFile::write(path("whole.wav"), sound.data(), 22050, uint32_t(sound.size()), loudScale));
        EXPECT_EQ(readFile(path("made.wav")), readFile(path("whole.wav")));
    }
}

TEST_F(wavFileTest, killedWritesLeaveThePreviousSoundWhole) {
    const std::string p = path("sound.wav");
    const std::vector<float> versions[2] = {versionedSound(200000, 0), versionedSound(200000, 1)};
    for (const soundWriter& writer : soundWriters) {
        SCOPED_TRACE(writer.name);
        // The order matters: versions[1] is written and read back first, then versions[0], so the
        // path starts the rounds with a complete sound and both legal contents are known.
        ASSERT_TRUE(writer.write(p, versions[1]));
        const byteVector second = readFile(p);
        // Times the write that replaces an existing file, which is the kind of write repeated in
        // the rounds below.
        auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(writer.write(p, versions[0]));
        auto oneWrite =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        const byteVector first = readFile(p);

        // Three times the measured write, held between 0.5 and 20 ms: a write of 2 ms gives 6 ms,
        // one of 0.1 ms gives 0.5 ms and one of 10 ms gives 20 ms. The kills can so fall before,
        // during and after a write.
        auto maxDelay =
            std::clamp(3 * oneWrite, std::chrono::microseconds(500), std::chrono::microseconds(20000));
        // The counter lives inside the mutable lambda and makes successive writes alternate
        // between the two sounds, so a replacement always changes the content.
        int rounds = killRepeatedly(
            300, maxDelay, [&, turn = 0]() mutable { (void)writer.write(p, versions[turn++ % 2]); },
            [&](int round) {
                // Read before the sweep, so that this is what the kill itself left. A mixture or a
                // cut file equals neither version.
                const byteVector now = readFile(p);
                EXPECT_TRUE(now == first || now == second)
                    << "round " << round << ": " << now.size() << " bytes";
                EXPECT_TRUE(wavFile::isComplete(p)) << "round " << round;
                // A killed writer cannot tidy up after itself, so a temporary may be there now.
                // The sweep has to remove it before the folder is checked.
                sweepStaleTemporaries(folder.string());
                EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{}) << "round " << round;
                // Turns false once a check in this test has failed.
                return !HasFailure();
            });
        RecordProperty(std::string("rounds of ") + writer.name, rounds);
    }
}

struct headerLimitCase {
    const char* label;
    uint32_t rate;
    uint32_t count;
    // The expected outcome. It also decides whether the test passes real samples or a null
    // pointer.
    bool writes;
};

void PrintTo(const headerLimitCase& c, std::ostream* os) {
    *os << c.label;
}

class headerLimitTest : public wavFileTest, public ::testing::WithParamInterface<headerLimitCase> {};

// The byte rate and the sizes are 32-bit fields: a sound they cannot describe is refused before
// anything is written (or a sample read: a refused sound here has none to read).
TEST_P(headerLimitTest, soundBeyondTheHeaderIsRefused) {
    const headerLimitCase& c = GetParam();
    const std::string p = path("limit.wav");
    // Four samples are enough, because the case that is written has a count of 4.
    const std::vector<float> few(4, 100.0f);
    std::optional<int> written = runInChild(
        [&] { return wavFile::write(p, c.writes ? few.data() : nullptr, c.rate, c.count) ? 1 : 0; });
    // An empty optional equals no number, so a call that gave no result fails here whichever
    // outcome was expected.
    EXPECT_EQ(written, int(c.writes));
    EXPECT_EQ(std::filesystem::exists(p), c.writes);
    if (c.writes) {
        byteVector file = readFile(p);
        ASSERT_EQ(file.size(), 44u + 2 * c.count);
        EXPECT_EQ(getU32(file, 24), c.rate);
        // Multiplied in 64 bits and then narrowed; for the rate that is accepted, 2147483647, the
        // product 4294967294 still fits.
        EXPECT_EQ(getU32(file, 28), uint32_t(uint64_t(c.rate) * 2));
    }
}

// Both limits are met exactly. One step above the highest accepted rate the byte rate becomes
// 2^32, and 36 + 2 * 2147483630 is 2^32 as well, one more than a 32-bit field can hold.
INSTANTIATE_TEST_SUITE_P(wavWrite, headerLimitTest,
                         ::testing::Values(headerLimitCase{"highestByteRate", 2147483647u, 4, true},
                                           headerLimitCase{"byteRateOverflows", 2147483648u, 4, false},
                                           headerLimitCase{"highestRateField", 4294967295u, 4, false},
                                           // 36 + 2 * count must stay within 32 bits.
                                           headerLimitCase{"dataBeyond4GB", 22050, 2147483630u, false},
                                           headerLimitCase{"mostSamples", 22050, 4294967295u, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- reading the header ----

struct refusedHeader {
    const char* label;
    // Holds pointers to the tags, not copies, so the tags must be string literals or otherwise
    // outlive the case.
    wavLayout layout;
    // Cut the file to this many bytes, when set.
    std::optional<size_t> keepBytes;
};

void PrintTo(const refusedHeader& c, std::ostream* os) {
    *os << c.label;
}

std::vector<refusedHeader> refusedHeaders() {
    std::vector<refusedHeader> cases;
    // Each case starts from a fresh, valid layout of four 16-bit mono samples, so the change made
    // by its callback is its only fault. The callback's type is left open because every lambda has
    // its own.
    auto add = [&](const char* label, auto change, std::optional<size_t> keep = std::nullopt) {
        wavLayout w;
        w.payload = pcm16({1, 2, 3, 4});
        change(w);
        cases.push_back({label, w, keep});
    };
    // The two added bytes match the longer size, so the chunks still line up and the file is
    // refused for its layout alone.
    add("fmtChunkOf18Bytes", [](wavLayout& w) {
        w.fmtSize = 18;
        w.betweenFmtAndData = {0, 0};
    });
    // A complete chunk of 12 bytes, which moves the data tag from offset 36 to 48. The reader is
    // expected to refuse this and not to search for the tag.
    add("chunkBetweenFmtAndData", [](wavLayout& w) {
        putText(w.betweenFmtAndData, "LIST");
        putU32(w.betweenFmtAndData, 4);
        putText(w.betweenFmtAndData, "INFO");
    });
    add("riffTag", [](wavLayout& w) { w.riff = "RIFX"; });
    add("waveTag", [](wavLayout& w) { w.waveFmt = "WAVEfmt_"; });
    add("fmtTag", [](wavLayout& w) { w.waveFmt = "AVI fmt "; });
    add("dataTag", [](wavLayout& w) { w.data = "fact"; });
    add("floatFormat", [](wavLayout& w) { w.format = 3; });
    add("24Bit", [](wavLayout& w) {
        // The payload is changed as well, to two whole samples of three bytes.
        w.bits = 24;
        w.payload = {1, 0, 0, 2, 0, 0};
    });
    add("32Bit", [](wavLayout& w) { w.bits = 32; });
    add("noChannels", [](wavLayout& w) { w.channels = 0; });
    add("threeChannels", [](wavLayout& w) { w.channels = 3; });
    add("rate0", [](wavLayout& w) { w.rate = 0; });
    // Byte 40 is where the size of the data begins, so all the tags are there and only this last
    // field is missing.
    add(
        "fileShorterThanHeader", [](wavLayout&) {}, 40);
    add(
        "emptyFile", [](wavLayout&) {}, 0);
    return cases;
}

class refusedHeaderTest : public wavFileTest, public ::testing::WithParamInterface<refusedHeader> {};

TEST_P(refusedHeaderTest, isRefusedEverywhere) {
    byteVector bytes = wavBytes(GetParam().layout);
    if (GetParam().keepBytes)
        bytes.resize(*GetParam().keepBytes);
    std::string p = writeFile("bad.wav", bytes);
    // Taken before the first call and compared at the end, so that a file left open on any of the
    // refusal paths shows up.
    size_t descriptorsBefore = openDescriptors();

    std::FILE* f = std::fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    wavFile header;
    // The caller keeps ownership of the stream: it is closed here even after a refusal, so
    // readHeader() must not close it.
    EXPECT_FALSE(header.readHeader(f));
    std::fclose(f);

    uint32_t rate = 7, duration = 7;
    EXPECT_FALSE(wavFile::probe(p, rate, duration));
    // Probing says nothing about a bad file; only loading tells the user. The list must still be
    // empty here for the count of one message below to hold.
    EXPECT_TRUE(messages.shown.empty());

    std::vector<int16_t> samples;
    uint32_t count = 0;
    EXPECT_FALSE(wavFile::load(p, 22050, samples, count, 0, 100, messages, render.memory));
    // Stops the test if there is no message, since the lines below read the first one.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Неверный формат WAV файла");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);
    EXPECT_EQ(messages.shown[0].caption, textOf(textId::programTitle));

    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

INSTANTIATE_TEST_SUITE_P(wavHeaders, refusedHeaderTest, ::testing::ValuesIn(refusedHeaders()),
                         [](const auto& info) { return std::string(info.param.label); });

struct acceptedHeader {
    const char* label;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t dataSize;
    // Counts the samples of both channels: 400 bytes of 16-bit stereo are 200 samples, though only
    // 100 frames. Leftover bytes are dropped, so 5 bytes at 16 bits give 2.
    uint32_t sampleCount;
};

void PrintTo(const acceptedHeader& c, std::ostream* os) {
    *os << c.label;
}

class acceptedHeaderTest : public wavFileTest, public ::testing::WithParamInterface<acceptedHeader> {};

TEST_P(acceptedHeaderTest, fillsTheFormatAndStopsAtTheData) {
    const acceptedHeader& c = GetParam();
    wavLayout w;
    w.channels = c.channels;
    w.rate = c.rate;
    w.bits = c.bits;
    // The claimed size, which the three bytes of payload do not match. The sample count must
    // therefore come from the header and not from the file's length.
    w.dataSize = c.dataSize;
    w.payload = {0xAB, 0xCD, 0xEF};
    std::string p = writeFile("good.wav", wavBytes(w));

    std::FILE* f = std::fopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    wavFile header;
    EXPECT_TRUE(header.readHeader(f));
    // The stream has to stand on the first byte of the data, so that whoever called readHeader()
    // can go on reading samples from there.
    EXPECT_EQ(std::ftell(f), 44);
    std::fclose(f);
    EXPECT_EQ(header.sampleRate, c.rate);
    EXPECT_EQ(header.bitsPerSample, c.bits);
    EXPECT_EQ(header.channelCount, c.channels);
    EXPECT_EQ(header.sampleCount, c.sampleCount);
}

INSTANTIATE_TEST_SUITE_P(wavHeaders, acceptedHeaderTest,
                         ::testing::Values(acceptedHeader{"mono16", 1, 22050, 16, 200, 100},
                                           acceptedHeader{"mono8", 1, 11025, 8, 201, 201},
                                           acceptedHeader{"stereo16", 2, 44100, 16, 400, 200},
                                           acceptedHeader{"oddByteCount16", 1, 8000, 16, 5, 2},
                                           // Sizes near 4 GiB must not wrap.
                                           acceptedHeader{"hugeData16", 1, 8000, 16, 0xFFFFFFFE, 0x7FFFFFFF},
                                           acceptedHeader{"hugeData8", 1, 8000, 8, 0xFFFFFFFF, 0xFFFFFFFF}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- probing ----

struct probeCase {
    const char* label;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t dataSize;
    // Whole milliseconds, rounded down: 5512 samples at 11025 Hz last 499.95 ms and are reported
    // as 499.
    uint32_t durationMs;
};

void PrintTo(const probeCase& c, std::ostream* os) {
    *os << c.label;
}

class probeTest : public wavFileTest, public ::testing::WithParamInterface<probeCase> {};

TEST_P(probeTest, reportsRateAndDuration) {
    const probeCase& c = GetParam();
    wavLayout w;
    w.channels = c.channels;
    w.rate = c.rate;
    w.bits = c.bits;
    // Sizes below 100000 are backed by real bytes. The case near 4 GiB gets no payload and lives
    // by its claimed size, so the test never has to create such a file.
    w.payload.assign(c.dataSize < 100000 ? c.dataSize : 0, 0);
    w.dataSize = c.dataSize;
    std::string p = writeFile("probe.wav", wavBytes(w));

    uint32_t rate = 0, duration = 0;
    ASSERT_TRUE(wavFile::probe(p, rate, duration));
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(duration, c.durationMs);
    EXPECT_TRUE(messages.shown.empty());
}

// Duration is frames * 1000 / rate. For stereo16 that is 16000 / 4 = 4000 frames at 8000 Hz, or
// 500 ms; counting both channels would double it.
INSTANTIATE_TEST_SUITE_P(wavProbe, probeTest,
                         ::testing::Values(probeCase{"mono16", 1, 22050, 16, 2 * 33075, 1500},
                                           probeCase{"mono8RoundsDown", 1, 11025, 8, 5512, 499},
                                           // Two channels: the duration counts sample frames.
                                           probeCase{"stereo16", 2, 8000, 16, 16000, 500},
                                           probeCase{"stereo8", 2, 11025, 8, 22050, 1000},
                                           // 2^31 - 1 samples times 1000 overflows 32 bits.
                                           probeCase{"longerThan32BitProduct", 1, 8000, 16, 0xFFFFFFFE,
                                                     268435455}),
                         [](const auto& info) { return std::string(info.param.label); });

// The parameter is the kind of file, passed on to makeSpecialFile(), and it serves as the test's
// name too.
class specialWavTest : public wavFileTest, public ::testing::WithParamInterface<const char*> {
protected:
    // A FIFO, a folder or a link to a device where a WAV file is looked for.
    std::string makeOdd() {
        const std::string p = path("odd.wav");
        EXPECT_TRUE(makeSpecialFile(p, GetParam()));
        return p;
    }
};

// Probing reads only regular files: a FIFO does not hang it, a device is not read.
TEST_P(specialWavTest, isNoSoundAndNothingWaits) {
    const std::string p = makeOdd();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. In a
    // child, such a wait or a crash does not take the whole test program with it.
    std::optional<int> outcome = runInChild([&] {
        uint32_t rate = 0, duration = 0;
        // Either call returning true gives 1, so 0 means that both refused the file.
        return wavFile::probe(p, rate, duration) || wavFile::isComplete(p) ? 1 : 0;
    });
    EXPECT_EQ(outcome, 0);
}

// Nor does loading: a WAV-file effect whose file became a FIFO fails its rendering at once.
TEST_P(specialWavTest, isNotLoadedAndNothingWaits) {
    const std::string p = makeOdd();
    std::optional<int> outcome = runInChild(
        [&] {
            std::vector<int16_t> samples;
            uint32_t count = 0;
            wavStretch stretch;
            bool loaded = wavFile::load(p, 22050, samples, count, 0, 100, messages, render.memory);
            // The stretch is opened only after load() has refused, so 0 again needs both to fail.
            return loaded || stretch.open(p, 22050, 0, 100, messages) ? 1 : 0;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(outcome, 0);
}

INSTANTIATE_TEST_SUITE_P(wavProbe, specialWavTest, ::testing::Values("fifo", "linkToDevZero", "folder"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(wavFileTest, probeOfMissingFileFails) {
    uint32_t rate = 0, duration = 0;
    EXPECT_FALSE(wavFile::probe(path("nothing.wav"), rate, duration));
    // A missing file is an ordinary answer for probing, not something to tell the user.
    EXPECT_TRUE(messages.shown.empty());
}

// ---- loading ----

struct loadCase {
    const char* label;
    uint16_t bits;
    uint32_t fileRate;
    std::vector<int> input; // samples, or raw bytes for 8 bits
    // When empty, the header states the true size of the payload.
    std::optional<uint32_t> claimedDataSize;
    uint32_t targetRate;
    uint32_t startMs;
    uint32_t lengthMs;
    // lengthMs * targetRate / 1000, rounded down: 1 ms at 22050 Hz is 22 samples, and 2 ms are 44.
    uint32_t count;
    std::vector<int> expected; // the first samples; every later one up to count + 16 is zero
};

void PrintTo(const loadCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<loadCase> loadCases() {
    std::vector<loadCase> cases;

    // Equal rates: output i is input i, reached when input i + 1 is read.
    std::vector<int> thirty = mixedSamples(30);
    cases.push_back({"equalRatesCopy",
                     16,
                     22050,
                     thirty,
                     {},
                     22050,
                     0,
                     1,
                     22,
                     std::vector<int>(thirty.begin(), thirty.begin() + 22)});

    // 11025 Hz to 22050 Hz: each input gives itself and the midpoint to the next one.
    std::vector<int> doubled;
    // Reads up to input 22 for the last midpoint. The first three values are -30000, -28664 (from
    // -28664.5) and -27329.
    for (int k = 0; k < 22; ++k) {
        doubled.push_back(thirty[k]);
        doubled.push_back(int(std::trunc(0.5 * (thirty[k + 1] - thirty[k]) + thirty[k])));
    }
    cases.push_back({"upsample11025To22050", 16, 11025, thirty, {}, 22050, 0, 2, 44, doubled});
    // Midpoints are truncated toward zero: -1.5 becomes -1, 5.5 becomes 5.
    cases.push_back(
        {"upsampleTruncatesTowardZero", 16, 1000, {-3, 0, 4, 7}, {}, 2000, 0, 3, 6, {-3, -1, 0, 2, 4, 5}});
    // The step through the input is 2000 / 1000 = 2, so the outputs come from inputs 0, 2, 4 and
    // 6.
    cases.push_back({"downsampleTakesEverySecond",
                     16,
                     2000,
                     {10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                     {},
                     1000,
                     0,
                     4,
                     4,
                     {10, 12, 14, 16}});

    // 8-bit samples are unsigned around 128 and play at the level of 16-bit ones.
    cases.push_back({"eightBitIsCentredAndScaled",
                     8,
                     1000,
                     {0, 1, 127, 128, 129, 255, 64, 200, 0},
                     {},
                     1000,
                     0,
                     8,
                     8,
                     {-32768, -32512, -256, 0, 256, 32512, -16384, 18432}});
    // Interpolated between the scaled values: midway from -32768 to 32512 lies -128.
    cases.push_back({"eightBitUpsampledAtFullScale",
                     8,
                     1000,
                     {0, 255, 128},
                     {},
                     2000,
                     0,
                     2,
                     4,
                     {-32768, -128, 32512, 16256}});

    // Runs from -900 in steps of 100, so a value shows its own index: a start of 5 ms at 1000 Hz
    // must begin with input 5, which is -400.
    std::vector<int> hundreds;
    for (int k = 0; k < 20; ++k)
        hundreds.push_back(100 * k - 900);
    cases.push_back(
        {"startOffset16Bit", 16, 1000, hundreds, {}, 1000, 5, 6, 6, {-400, -300, -200, -100, 0, 100}});
    // The offset is 4 bytes here, not 8, because a sample takes one byte. Input 4 is 104, and (104
    // - 128) * 256 = -6144.
    cases.push_back({"startOffset8Bit",
                     8,
                     1000,
                     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110},
                     {},
                     1000,
                     4,
                     5,
                     5,
                     {-6144, -5888, -5632, -5376, -5120}});
    // Starting past the end is no error: the load succeeds with the full count, all of it silence.
    cases.push_back({"startOffsetBeyondTheEnd", 16, 1000, hundreds, {}, 1000, 50, 8, 8, {}});

    // The last input sample is never reached, so five samples give four outputs.
    cases.push_back({"fileEndsEarly", 16, 1000, {7, -8, 9, -10, 11}, {}, 1000, 0, 8, 8, {7, -8, 9, -10}});
    // The header promises 2000 samples but only five are there. The result must match the case
    // above, so the end of the file counts and not the claim.
    cases.push_back({"dataSizeClaimsMoreThanTheFileHolds",
                     16,
                     1000,
                     {7, -8, 9, -10, 11},
                     4000,
                     1000,
                     0,
                     8,
                     8,
                     {7, -8, 9, -10}});
    // No output is asked for, yet the load succeeds and still leaves the 16 zeros behind the empty
    // sound.
    cases.push_back({"zeroLength", 16, 1000, {7, -8, 9}, {}, 1000, 0, 0, 0, {}});
    return cases;
}

class loadTest : public wavFileTest, public ::testing::WithParamInterface<loadCase> {};

TEST_P(loadTest, resamplesTheRequestedStretch) {
    const loadCase& c = GetParam();
    wavLayout w;
    w.bits = c.bits;
    w.rate = c.fileRate;
    w.payload = c.bits == 8 ? pcm8(c.input) : pcm16(c.input);
    w.dataSize = c.claimedDataSize;
    std::string p = writeFile("in.wav", wavBytes(w));

    // Leftovers from an earlier use: load() must replace both the contents and the count, not add
    // to them.
    std::vector<int16_t> samples = {1, 2, 3};
    uint32_t count = 12345;
    ASSERT_TRUE(
        wavFile::load(p, c.targetRate, samples, count, c.startMs, c.lengthMs, messages, render.memory));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(count, c.count);
    // The buffer holds 16 samples more than count reports. They are checked to be zero along with
    // any part the file could not fill.
    ASSERT_EQ(samples.size(), size_t(c.count) + 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        int expected = i < c.expected.size() ? c.expected[i] : 0;
        EXPECT_EQ(samples[i], expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(wavLoad, loadTest, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(wavFileTest, loadRefusesStereoAsNotMono) {
    wavLayout w;
    w.channels = 2;
    w.payload = pcm16(mixedSamples(100));
    std::string p = writeFile("stereo.wav", wavBytes(w));

    std::vector<int16_t> samples;
    uint32_t count = 0;
    EXPECT_FALSE(wavFile::load(p, 22050, samples, count, 0, 1, messages, render.memory));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Недопустимые параметры WAV файла, должно быть PCM MONO.");
    EXPECT_EQ(messages.shown[0].icon, messageIcon::error);

    // Stereo is refused only by load(). Probing the same file succeeds, because readHeader()
    // accepts two channels.
    uint32_t rate = 0, duration = 0;
    ASSERT_TRUE(wavFile::probe(p, rate, duration));
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(duration, 2u); // 50 frames at 22050 Hz
}

TEST_F(wavFileTest, loadOfMissingFileFailsSilently) {
    std::vector<int16_t> samples;
    uint32_t count = 0;
    EXPECT_FALSE(wavFile::load(path("nothing.wav"), 22050, samples, count, 0, 100, messages, render.memory));
    // Unlike a file with a bad header, a missing one brings up no message.
    EXPECT_TRUE(messages.shown.empty());
}

// The one who asked for the stretch says only that it failed: the reason is told here.
TEST_F(wavFileTest, loadWithoutMemoryOrBeyondAWavFileSaysWhy) {
    wavLayout w;
    w.payload = pcm16(mixedSamples(100));
    std::string p = writeFile("in.wav", wavBytes(w));
    // Stands in for render.memory, so the test decides how many bytes seem to be available.
    memoryProbe thousandBytes = []() -> uint64_t { return 1000; };

    std::vector<int16_t> samples;
    uint32_t count = 0;
    // 1000 ms at 22050 Hz needs far more than 1000 bytes.
    EXPECT_FALSE(wavFile::load(p, 22050, samples, count, 0, 1000, messages, thousandBytes));
    // The samples alone would take 22050 * 2 = 44100 bytes. The text carries the figure the probe
    // returned.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{outOfMemoryText(1000)});

    // 2147483647 ms at 44100 Hz: more samples than any WAV file holds, however much memory.
    messages.shown.clear();
    // With this answer memory cannot be the reason for the refusal, so the message must be about
    // length. The request comes to about 94.7 billion samples, while a 32-bit data size has room
    // for some 2.1 billion of 16 bits.
    memoryProbe plenty = []() -> uint64_t { return UINT64_MAX; };
    EXPECT_FALSE(wavFile::load(p, 44100, samples, count, 0, INT32_MAX, messages, plenty));
    EXPECT_EQ(messages.texts(), std::vector<std::string>{tooLongText});
}

} // namespace

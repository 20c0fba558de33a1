// The WAV header parser under both of its rules: the canonical header the engine takes and the
// chunked files the sound player takes.

#include "base/wavFormat.h"
#include "base/regularFile.h"
#include "engine/childProcess.h"
#include "platform/audioCapture.h"
#include "platform/wavBytes.h"
#include "testSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace wavBytes;

byteVector fmt(uint16_t channels, uint32_t rate, uint16_t bits) {
    return chunk("fmt ", formatBody(1, channels, rate, bits));
}

byteVector data(size_t bytes) {
    return chunk("data", byteVector(bytes, 0x55));
}

struct expectedFormat {
    uint16_t channels, bits;
    uint32_t rate;
    uint64_t dataOffset, dataBytes;
};

struct headerCase {
    const char* what;
    byteVector file;
    bool canonical, chunked;            // accepted under each rule
    std::optional<expectedFormat> read; // what an accepting rule finds
};

std::vector<headerCase> headerCases() {
    const byteVector mono16 = fmt(1, 22050, 16);
    const byteVector list = chunk("LIST", byteVector(9, 'x')); // odd: padded to 10
    byteVector withSize = formatBody(1, 2, 44100, 16);
    put16(withSize, 0);
    byteVector shortFormat = formatBody(1, 1, 22050, 16);
    shortFormat.resize(14);
    byteVector riffSizeWrong = riff(mono16 + data(8));
    riffSizeWrong[4] = 0xFF;
    return {
        // Both rules.
        {"16-bit mono", riff(mono16 + data(200)), true, true, expectedFormat{1, 16, 22050, 44, 200}},
        {"8-bit stereo", riff(fmt(2, 8000, 8) + data(64)), true, true, expectedFormat{2, 8, 8000, 44, 64}},
        {"no samples", riff(mono16 + data(0)), true, true, expectedFormat{1, 16, 22050, 44, 0}},
        {"data ends in half a frame", riff(mono16 + data(201)), true, true,
         expectedFormat{1, 16, 22050, 44, 201}},
        {"the highest rate the chunked rule takes", riff(fmt(1, 768000, 16) + data(4)), true, true,
         expectedFormat{1, 16, 768000, 44, 4}},
        {"the first data counts", riff(mono16 + data(8) + data(20)), true, true,
         expectedFormat{1, 16, 22050, 44, 8}},
        {"a wrong RIFF size is not looked at", riffSizeWrong, true, true,
         expectedFormat{1, 16, 22050, 44, 8}},
        // The canonical rule only.
        {"data claims more than the file holds", riff(mono16 + chunk("data", byteVector(6, 1), 4000)), true,
         false, expectedFormat{1, 16, 22050, 44, 4000}},
        {"a rate above 768000", riff(fmt(1, 768001, 16) + data(4)), true, false,
         expectedFormat{1, 16, 768001, 44, 4}},
        {"the largest rate", riff(fmt(1, 0xFFFFFFFF, 8) + data(4)), true, false,
         expectedFormat{1, 8, 0xFFFFFFFF, 44, 4}},
        // The chunked rule only.
        {"a chunk before fmt, padded", riff(list + mono16 + data(8)), false, true,
         expectedFormat{1, 16, 22050, 62, 8}},
        {"a chunk between fmt and data", riff(mono16 + list + data(8)), false, true,
         expectedFormat{1, 16, 22050, 62, 8}},
        {"data before fmt", riff(data(8) + mono16), false, true, expectedFormat{1, 16, 22050, 20, 8}},
        {"fmt with an extension size", riff(chunk("fmt ", withSize) + data(8)), false, true,
         expectedFormat{2, 16, 44100, 46, 8}},
        {"extensible PCM", riff(chunk("fmt ", extensibleBody(2, 48000, 16, 1)) + data(8)), false, true,
         expectedFormat{2, 16, 48000, 68, 8}},
        {"the first fmt counts", riff(mono16 + fmt(2, 8000, 8) + data(8)), false, true,
         expectedFormat{1, 16, 22050, 68, 8}},
        // Neither.
        {"empty file", {}, false, false, {}},
        {"RIFF only", {'R', 'I', 'F', 'F'}, false, false, {}},
        {"wrong RIFF tag", riff(mono16 + data(8), "RIFX"), false, false, {}},
        {"wrong WAVE tag", riff(mono16 + data(8), "RIFF", "AVI "), false, false, {}},
        {"no data chunk", riff(mono16 + chunk("junk", byteVector(8, 0))), false, false, {}},
        {"no fmt chunk", riff(chunk("fmtx", formatBody(1, 1, 22050, 16)) + data(8)), false, false, {}},
        {"fmt too short", riff(chunk("fmt ", shortFormat) + data(8)), false, false, {}},
        {"float samples", riff(chunk("fmt ", formatBody(3, 1, 22050, 32)) + data(8)), false, false, {}},
        {"extensible float",
         riff(chunk("fmt ", extensibleBody(1, 22050, 16, 3)) + data(8)),
         false,
         false,
         {}},
        {"24-bit", riff(fmt(1, 22050, 24) + data(6)), false, false, {}},
        {"32-bit", riff(fmt(1, 22050, 32) + data(8)), false, false, {}},
        {"no channels", riff(fmt(0, 22050, 16) + data(8)), false, false, {}},
        {"three channels", riff(fmt(3, 22050, 16) + data(12)), false, false, {}},
        {"rate 0", riff(fmt(1, 0, 16) + data(8)), false, false, {}},
        {"a chunk before data past the end",
         riff(mono16 + chunk("LIST", byteVector(10, 'x'), 100000) + data(8)),
         false,
         false,
         {}},
    };
}

TEST(wavFormatTest, eachRuleTakesItsOwnFiles) {
    for (const headerCase& c : headerCases()) {
        for (wavHeaderRule rule : {wavHeaderRule::canonical, wavHeaderRule::chunked}) {
            bool canonical = rule == wavHeaderRule::canonical;
            SCOPED_TRACE(std::string(c.what) + (canonical ? ", canonical" : ", chunked"));
            wavFormat format;
            format.rate = 7; // a refused header leaves it alone
            bool accepted = parseWavHeader(c.file, rule, format);
            ASSERT_EQ(accepted, canonical ? c.canonical : c.chunked);
            if (!accepted) {
                EXPECT_EQ(format.rate, 7u);
                continue;
            }
            ASSERT_TRUE(c.read.has_value());
            EXPECT_EQ(format.channels, c.read->channels);
            EXPECT_EQ(format.bits, c.read->bits);
            EXPECT_EQ(format.rate, c.read->rate);
            EXPECT_EQ(format.dataOffset, c.read->dataOffset);
            EXPECT_EQ(format.dataBytes, c.read->dataBytes);
            EXPECT_EQ(format.frameBytes(), uint32_t(c.read->channels * c.read->bits / 8));
        }
    }
}

TEST(wavFormatTest, cutsOfACanonicalFile) {
    // Under 44 bytes neither rule has a header; from there the canonical rule takes the file,
    // whose data chunk then claims more than it holds, and the chunked rule refuses it.
    byteVector whole = riff(fmt(1, 11025, 8) + data(10));
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        std::span<const unsigned char> cut(whole.data(), length);
        wavFormat format;
        EXPECT_EQ(parseWavHeader(cut, wavHeaderRule::canonical, format), length >= 44);
        EXPECT_FALSE(parseWavHeader(cut, wavHeaderRule::chunked, format));
    }
}

TEST(wavFormatTest, streamIsReadFromItsStartAndLeftAfterTheHeader) {
    byteVector file = riff(fmt(2, 44100, 16) + chunk("data", byteVector(8, 3), 1000));
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), stream), file.size());
    // Left anywhere: the header is read from the start all the same.
    std::fseek(stream, 17, SEEK_SET);

    wavFormat format;
    ASSERT_TRUE(readWavHeader(stream, wavHeaderRule::canonical, format));
    EXPECT_EQ(std::ftell(stream), 44);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.rate, 44100u);
    EXPECT_EQ(format.dataBytes, 1000u);
    // The chunked rule measures the stream: its data chunk claims more than there is.
    EXPECT_FALSE(readWavHeader(stream, wavHeaderRule::chunked, format));
    std::fclose(stream);
}

// ---- opening a file to read

class wavOpeningTest : public engineTest {
protected:
    // What stands at the path: a sound, a FIFO, a folder or a link to a device.
    std::string make(const std::string& kind) {
        const std::string p = path(kind + ".wav");
        if (kind == "sound")
            writeFile(kind + ".wav", riff(fmt(1, 8000, 16) + data(100)));
        else
            EXPECT_TRUE(makeSpecialFile(p, kind));
        return p;
    }
};

// A FIFO put in a sound's place would hold the reader until some writer came; it is refused at
// once, as is anything else that is not a regular file.
TEST_F(wavOpeningTest, onlyARegularFileOpensAndNothingWaits) {
    for (const char* kind : {"sound", "fifo", "folder", "linkToDevZero"}) {
        const std::string p = make(kind);
        std::optional<int> opened = runInChild(
            [&] {
                std::FILE* file = openRegularFile(p);
                wavFormat format;
                bool read =
                    file && readWavHeader(file, wavHeaderRule::chunked, format) && format.rate == 8000;
                if (file)
                    std::fclose(file);
                return read ? 1 : 0;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(opened, std::string(kind) == "sound" ? 1 : 0) << kind;
    }
}

// The file a spectrum run takes for its microphone.
TEST_F(wavOpeningTest, aFifoAsTheMicrophonesFileFailsAtOnceWithTheReason) {
    const std::string p = make("fifo");
    std::optional<int> refused = runInChild(
        [&] {
            auto source = captureSource::createFromWav(p);
            result<void> opened = source->open(22050, [](const int16_t*, size_t) {});
            source->close();
            return !opened && opened.error().message == "Не удалось прочитать файл " + p ? 1 : 0;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(refused, 1);
}

} // namespace

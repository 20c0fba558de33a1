// PNG input and output of bitmaps: round trips, the colour types and depths that reading turns
// into 8-bit RGB, and damaged or missing files.

#include "platform/bitmap.h"

#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace {

using bytes = std::vector<unsigned char>;

// Gives each test a folder of its own under /tmp, since GoogleTest builds a new fixture object for
// every test. Files of one test therefore cannot satisfy or disturb another.
class pngFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velmoPngTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // With an error code to fill, remove_all reports a file system error there instead of
        // throwing, so a failed clean-up does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Reads the bytes unformatted, so white space and line ends inside the PNG are kept. A file
    // that cannot be opened gives an empty vector.
    static bytes readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
};

// Every pixel different from its neighbours, every channel value somewhere in a wide picture.
bitmap pattern(int32_t width, int32_t height) {
    bitmap b(width, height);
    // The fixed start value makes equal sizes give equal pictures. The tests rely on this when
    // they call pattern again for the expected picture instead of keeping a copy.
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The unsigned product wraps, which is well defined. Blue is taken from bits 16 to 23
            // because the lowest bits of such a generator repeat after very few steps.
            state = state * 1103515245u + 12345u;
            b.setPixel(x, y, rgb(uint8_t(x + y), uint8_t(255 - x), uint8_t(state >> 16)));
        }
    return b;
}

// A PNG of any colour type and depth, made with libpng's own writer.
struct rawPng {
    // These must agree with rows, as nothing here checks it: libpng takes height row pointers and
    // reads as many bytes from each as width, channels and depth require. Ten pixels of 1 bit need
    // two bytes.
    png_uint_32 width, height;
    int colourType, depth;
    bool interlaced;
    std::vector<png_color> palette;
    std::vector<png_byte> transparency; // tRNS for palette pictures
    std::vector<bytes> rows;            // packed as the file stores them
};

// libpng calls this for each piece of output. The pointer it gets back is the vector that encode
// registered with png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// libpng reports an error by jumping back to the setjmp here. Such a jump must not skip
// destructors, so this function holds no vectors of its own: encode owns them and passes plain
// pointers.
bool writeRaw(png_structp png, png_infop info, const rawPng* raw, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The header, palette and transparency have to be set before png_write_info, which writes them
    // out ahead of the image data.
    png_set_IHDR(png, info, raw->width, raw->height, raw->depth, raw->colourType,
                 raw->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!raw->palette.empty())
        png_set_PLTE(png, info, raw->palette.data(), int(raw->palette.size()));
    if (!raw->transparency.empty())
        png_set_tRNS(png, info, raw->transparency.data(), int(raw->transparency.size()), nullptr);
    png_write_info(png, info);
    // Writes all passes of an interlaced picture by itself, so the rows are handed over whole in
    // either case.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

bytes encode(const rawPng& raw) {
    bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, nullptr);
    std::vector<png_bytep> rows;
    // libpng's writer takes pointers to non-const bytes but only reads the rows, so the caller's
    // picture stays as it was.
    for (auto& r : raw.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    // The outcome is kept until the write structures are freed, so they are released after an
    // error as well. The expectation does not stop the test; the bytes returned then may be an
    // incomplete file.
    bool ok = writeRaw(png, info, &raw, rows.data());
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return out;
}

// PNG stores 16-bit samples with the high byte first. The tables use multiples of 257 because both
// bytes are then equal: 257 * 3 is 0x0303, which becomes 3 whether the low byte is dropped or the
// value is scaled.
bytes be16(std::initializer_list<int> values) {
    bytes b;
    for (int v : values) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    return b;
}

// The checksum of a chunk's type and data, as the file format computes it.
uint32_t chunkCrc(const unsigned char* data, size_t size) {
    // The CRC-32 starts with all bits set and is inverted at the end. It takes the low bit of each
    // byte first, which is why the polynomial appears in its bit-reversed form.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

struct decodeCase {
    const char* name;
    rawPng raw;
    // Rows of pixels from the top. There must be at least one row, because the test takes the
    // width from the first.
    std::vector<std::vector<colour>> expected;
};

// Test names show the case.
void PrintTo(const decodeCase& c, std::ostream* out) {
    *out << c.name;
}

const colour red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);

// Samples narrower than a byte are packed from the high bits down: 0b00011011 holds the palette
// numbers 0, 1, 2, 3, and the next byte's first two bits hold 1, with the rest as padding. Narrow
// greys are spread over the full range, so 7 of 15 becomes 7 * 17 = 119.
const decodeCase decodeCases[] = {
    {"palette8",
     {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}}, {}, {{2, 0, 1}}},
     {{rgb(1, 2, 3), rgb(10, 20, 30), rgb(200, 100, 50)}}},
    {"palette2",
     {5,
      1,
      PNG_COLOR_TYPE_PALETTE,
      2,
      false,
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}},
      {},
      {{0b00011011, 0b01000000}}},
     {{red, green, blue, rgb(9, 9, 9), green}}},
    {"paletteTransparencyIgnored",
     {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{40, 50, 60}, {70, 80, 90}}, {0, 128}, {{0, 1}}},
     {{rgb(40, 50, 60), rgb(70, 80, 90)}}},
    {"grey1",
     {10, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {{0b10100000, 0b01000000}}},
     {{white, black, white, black, black, black, black, black, black, white}}},
    {"grey4",
     {3, 1, PNG_COLOR_TYPE_GRAY, 4, false, {}, {}, {{0x0F, 0x70}}},
     {{black, white, rgb(119, 119, 119)}}},
    {"grey8",
     {2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {{0, 77}, {200, 255}}},
     {{black, rgb(77, 77, 77)}, {rgb(200, 200, 200), white}}},
    {"grey16",
     {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {}, {}, {be16({257 * 3, 65535})}},
     {{rgb(3, 3, 3), white}}},
    {"greyAlphaDropped",
     {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, {{90, 0, 180, 255}}},
     {{rgb(90, 90, 90), rgb(180, 180, 180)}}},
    {"rgb16",
     {2,
      1,
      PNG_COLOR_TYPE_RGB,
      16,
      false,
      {},
      {},
      {be16({257 * 1, 257 * 128, 257 * 254, 0, 65535, 257 * 7})}},
     {{rgb(1, 128, 254), rgb(0, 255, 7)}}},
    {"rgbaAlphaDropped",
     {3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {{10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}}},
     {{rgb(10, 20, 30), rgb(40, 50, 60), rgb(70, 80, 90)}}},
    {"rgba16AlphaDropped",
     {1,
      2,
      PNG_COLOR_TYPE_RGB_ALPHA,
      16,
      false,
      {},
      {},
      {be16({257 * 11, 257 * 22, 257 * 33, 0}), be16({257 * 44, 257 * 55, 257 * 66, 257 * 99})}},
     {{rgb(11, 22, 33)}, {rgb(44, 55, 66)}}},
};

class pngDecodeTest : public ::testing::TestWithParam<decodeCase> {};

TEST_P(pngDecodeTest, givesEightBitRgb) {
    const decodeCase& c = GetParam();
    bytes file = encode(c.raw);
    bitmap picture;
    ASSERT_TRUE(decodePng(file.data(), file.size(), picture));
    // Both sizes are asserted before the loops, since a larger picture would index past the
    // expected rows.
    ASSERT_EQ(picture.height(), int32_t(c.expected.size()));
    ASSERT_EQ(picture.width(), int32_t(c.expected[0].size()));
    for (int32_t y = 0; y < picture.height(); ++y)
        for (int32_t x = 0; x < picture.width(); ++x)
            EXPECT_EQ(picture.pixel(x, y), c.expected[size_t(y)][size_t(x)]) << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(colourTypes, pngDecodeTest, ::testing::ValuesIn(decodeCases));

TEST(pngDecode, interlacedPictureComesOutWhole) {
    bitmap expected = pattern(9, 11);
    // Interlacing stores the pixels in seven passes over 8 x 8 blocks. A picture of 9 x 11 has
    // pixels in each pass and reaches beyond one block both ways, so a pass left out or misplaced
    // changes the result.
    rawPng raw{9, 11, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, {}};
    for (int32_t y = 0; y < 11; ++y) {
        bytes row;
        for (int32_t x = 0; x < 9; ++x) {
            colour c = expected.pixel(x, y);
            row.insert(row.end(), {redOf(c), greenOf(c), blueOf(c)});
        }
        raw.rows.push_back(row);
    }
    bytes file = encode(raw);
    bitmap picture;
    ASSERT_TRUE(decodePng(file.data(), file.size(), picture));
    EXPECT_EQ(picture, expected);
}

struct pictureSize {
    int32_t width, height;
};
void PrintTo(const pictureSize& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}

// The parameter comes through the interface class because the fixture already derives from Test by
// way of pngFileTest.
class pngRoundTripTest : public pngFileTest, public ::testing::WithParamInterface<pictureSize> {};

TEST_P(pngRoundTripTest, everyPixelSurvives) {
    bitmap original = pattern(GetParam().width, GetParam().height);
    std::string file = path("picture.png");
    ASSERT_TRUE(savePng(original, file));

    bitmap loaded;
    ASSERT_TRUE(loadPng(file, loaded));
    EXPECT_EQ(loaded, original);

    // The same bytes decoded from memory must give the same picture as loading them from the file.
    bytes stored = readFile(file);
    bitmap decoded;
    ASSERT_TRUE(decodePng(stored.data(), stored.size(), decoded));
    EXPECT_EQ(decoded, original);
    // Written as 8-bit RGB: the header's depth and colour type follow its width and height.
    ASSERT_GT(stored.size(), 26u);
    // The 8 bytes of the signature, 4 of chunk length, 4 of chunk type, and 4 each of width and
    // height put the depth at offset 24.
    EXPECT_EQ(stored[24], 8);
    EXPECT_EQ(stored[25], PNG_COLOR_TYPE_RGB);
}

INSTANTIATE_TEST_SUITE_P(sizes, pngRoundTripTest,
                         ::testing::Values(pictureSize{1, 1}, pictureSize{3, 7}, pictureSize{256, 3},
                                           pictureSize{1, 300}, pictureSize{479, 17}));

TEST_F(pngFileTest, savingOverAnOlderFileReplacesIt) {
    std::string file = path("picture.png");
    ASSERT_TRUE(savePng(pattern(40, 40), file));
    ASSERT_TRUE(savePng(pattern(2, 3), file));
    bitmap loaded;
    ASSERT_TRUE(loadPng(file, loaded));
    EXPECT_EQ(loaded, pattern(2, 3));
}

TEST_F(pngFileTest, failuresReturnFalse) {
    // Both failing loads get this picture to fill. Its known content shows at the end that a
    // failed load did not clear or resize it.
    bitmap picture = pattern(4, 4);
    EXPECT_FALSE(loadPng(path("missing.png"), picture));
    EXPECT_FALSE(loadPng(folder.string(), picture)); // a folder, not a file
    EXPECT_FALSE(savePng(pattern(4, 4), path("no/such/folder/picture.png")));
    // A bitmap without pixels is refused and must not leave an empty file behind.
    EXPECT_FALSE(savePng(bitmap(), path("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(path("empty.png")));
    EXPECT_EQ(picture, pattern(4, 4)); // untouched by the failed loads
}

// A good file cut or damaged in various ways; each must be refused and leave the picture alone.
class pngDamageTest : public pngFileTest {
protected:
    void SetUp() override {
        // The base makes the folder, so it has to run before path is used.
        pngFileTest::SetUp();
        ASSERT_TRUE(savePng(pattern(37, 23), path("good.png")));
        good = readFile(path("good.png"));
        // Keeps the fixed cuts of up to 50 bytes and the header offsets up to 32 inside the file.
        ASSERT_GT(good.size(), 100u);
    }
    // Starts with a fresh 2 x 2 picture each time, so that a change made by one damaged file
    // cannot hide in the check of the next.
    void expectRefused(const bytes& file, const std::string& what) {
        bitmap picture = pattern(2, 2);
        EXPECT_FALSE(decodePng(file.data(), file.size(), picture)) << what;
        EXPECT_EQ(picture, pattern(2, 2)) << what;
    }
    bytes good;
};

// The cuts fall inside the signature (7), right after it (8), inside the header chunk (20) and
// right after that chunk (33). Taking 13 bytes off the end also removes the last byte of the chunk
// before the end chunk.
TEST_F(pngDamageTest, truncatedFilesAreRefused) {
    // The end chunk takes the last 12 bytes; without it the file is incomplete too.
    for (size_t length : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(33), size_t(50),
                          good.size() / 2, good.size() - 13, good.size() - 12, good.size() - 1})
        expectRefused(bytes(good.begin(), good.begin() + std::ptrdiff_t(length)),
                      "cut to " + std::to_string(length) + " bytes");
}

TEST_F(pngDamageTest, corruptFilesAreRefused) {
    bytes signature = good;
    signature[1] ^= 0x20;
    expectRefused(signature, "signature");

    bytes header = good;
    header[19] = 0; // width 0 in the header chunk, whose checksum then fails as well
    expectRefused(header, "header");

    // Impossible header values behind a correct checksum: depth 3, or a width of 0.
    auto storedCrc = [](const bytes& file) {
        // The header chunk's checksum follows its 13 data bytes at offset 29 and is stored with
        // the high byte first.
        return uint32_t(file[29]) << 24 | uint32_t(file[30]) << 16 | uint32_t(file[31]) << 8 | file[32];
    };
    // The checksum covers the chunk's type and data, 4 + 13 bytes from offset 12, but not its
    // length. Matching the stored value first shows that a refusal below is due to the header
    // value and not to a wrongly computed checksum.
    ASSERT_EQ(chunkCrc(good.data() + 12, 17), storedCrc(good));
    // Offset 24 is the depth. Offset 19 is the low byte of the width, and the other three are
    // already 0 for a width of 37, so clearing it makes the width 0.
    for (auto [offset, value] : {std::pair{24, 3}, std::pair{19, 0}}) {
        bytes values = good;
        values[size_t(offset)] = uint8_t(value);
        uint32_t crc = chunkCrc(values.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            values[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
        expectRefused(values, "header value at " + std::to_string(offset));
    }

    bytes pixels = good;
    pixels[good.size() / 2] ^= 0x55; // inside the image data chunk
    expectRefused(pixels, "image data");

    bytes noise(200);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 97 + 13);
    // The real signature gets the noise past the first check, so the refusal has to come from
    // reading the chunks.
    std::copy(good.begin(), good.begin() + 8, noise.begin());
    expectRefused(noise, "noise after a signature");

    bitmap picture;
    EXPECT_FALSE(decodePng(nullptr, 0, picture));
}

} // namespace

// PNG files for bitmaps, with libpng: written as 8-bit RGB; read from any colour type and depth
// into 8-bit RGB, with alpha and transparency left out. Every failure is a false result.
//
// libpng reports errors by longjmp to the last setjmp. Each libpng phase therefore runs in a small
// function of its own that holds no C++ objects, so no destructor is skipped and no local changed
// after setjmp is read after the jump; the buffers live in the callers.

#include "platform/bitmap.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <png.h>

namespace {

// Larger pictures than this are refused rather than allocated.
constexpr png_uint_32 maxSide = 16384;

[[noreturn]] void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

struct memorySource {
    const unsigned char* bytes;
    size_t left;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<memorySource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "truncated");
    for (png_size_t i = 0; i < count; ++i)
        out[i] = source->bytes[i];
    source->bytes += count;
    source->left -= count;
}

// Releases the read structures on every way out.
struct readStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~readStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct writeStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~writeStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Reads the header and sets up the conversion to 8-bit RGB (or RGBA, should alpha survive);
// storedBytes receives the size of the pixel data as the file holds it.
bool readHeader(png_structp png, png_infop info, double* storedBytes) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, maxSide, maxSide);
    png_read_info(png, info);
    *storedBytes = double(png_get_rowbytes(png, info)) * png_get_image_height(png, info);
    int colourType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (depth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool writeAll(png_structp png, png_infop info, const bitmap* picture, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(picture->width()), png_uint_32(picture->height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

bool decodeWith(readStructs& structs, size_t fileSize, bitmap& picture) {
    png_structp png = structs.png;
    png_infop info = structs.info;
    double storedBytes = 0;
    if (!readHeader(png, info, &storedBytes))
        return false;
    // Deflate packs at most about 1032 bytes into one, so a header promising far more pixels than
    // the file could hold is refused before anything is allocated for them.
    if (storedBytes > double(fileSize) * 1032 + 65536)
        return false;
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 3 && channels != 4) || width == 0 || height == 0)
        return false;
    size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < size_t(width) * size_t(channels))
        return false;
    try {
        std::vector<png_byte> pixels(rowBytes * height);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.data() + rowBytes * y;
        if (!readRows(png, rows.data()))
            return false;
        bitmap result{int32_t(width), int32_t(height)};
        for (png_uint_32 y = 0; y < height; ++y) {
            const png_byte* in = rows[y];
            colour* out = result.row(int32_t(y));
            for (png_uint_32 x = 0; x < width; ++x, in += channels)
                out[x] = rgb(in[0], in[1], in[2]);
        }
        picture = std::move(result);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

bool decodePng(const unsigned char* bytes, size_t size, bitmap& picture) {
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return false;
    readStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!structs.png)
        return false;
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return false;
    memorySource source{bytes, size};
    png_set_read_fn(structs.png, &source, readFromMemory);
    return decodeWith(structs, size, picture);
}

bool loadPng(const std::string& path, bitmap& picture) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<unsigned char> bytes;
    bool ok = true;
    try {
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        ok = !std::ferror(file);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(file);
    return ok && decodePng(bytes.data(), bytes.size(), picture);
}

bool writePng(const bitmap& picture, std::FILE* file) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return false;
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    try {
        size_t rowBytes = size_t(picture.width()) * 3;
        pixels.resize(rowBytes * size_t(picture.height()));
        rows.resize(size_t(picture.height()));
        for (int32_t y = 0; y < picture.height(); ++y) {
            png_bytep out = pixels.data() + rowBytes * size_t(y);
            rows[size_t(y)] = out;
            const colour* in = picture.row(y);
            for (int32_t x = 0; x < picture.width(); ++x) {
                *out++ = redOf(in[x]);
                *out++ = greenOf(in[x]);
                *out++ = blueOf(in[x]);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    writeStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (structs.png)
        structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return false;
    png_init_io(structs.png, file);
    return writeAll(structs.png, structs.info, &picture, rows.data());
}

bool savePng(const bitmap& picture, const std::string& path) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = writePng(picture, file);
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

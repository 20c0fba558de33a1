#pragma once
// A picture of 32-bit pixels (0x00RRGGBB), the surface everything is drawn on.

#include "platform/geometry.h"

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

class bitmap {
public:
    bitmap() = default;
    bitmap(int32_t width, int32_t height, colour fill = black);

    int32_t width() const { return w; }
    int32_t height() const { return h; }
    rect bounds() const { return {0, 0, w, h}; }

    colour pixel(int32_t x, int32_t y) const { return data[size_t(y) * size_t(w) + size_t(x)]; }
    void setPixel(int32_t x, int32_t y, colour c) { data[size_t(y) * size_t(w) + size_t(x)] = c; }
    colour* row(int32_t y) { return data.data() + size_t(y) * size_t(w); }
    const colour* row(int32_t y) const { return data.data() + size_t(y) * size_t(w); }

    // Changes the size; the content is then undefined.
    void resize(int32_t width, int32_t height);

    bool operator==(const bitmap&) const = default;

private:
    int32_t w = 0, h = 0;
    std::vector<colour> data;
};

// PNG files (8-bit RGB or RGBA; alpha is dropped on reading). False on any error.
bool savePng(const bitmap& picture, const std::string& path);
// The PNG file's bytes into a stream open for writing, which stays open.
bool writePng(const bitmap& picture, std::FILE* file);
bool loadPng(const std::string& path, bitmap& picture);
bool decodePng(const unsigned char* bytes, size_t size, bitmap& picture);

#pragma once
// Fonts through FreeType: a face found with fontconfig ("Tahoma", DejaVu Sans when absent), at a
// pixel height (the cell height: ascent plus descent), a weight (400 normal, 700 bold) and with or
// without antialiasing. Text is UTF-8; Cyrillic is covered.

#include "platform/geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Smooth edges are antialiased (ClearType quality); crisp ones are black and white.
enum class fontEdges { smooth, crisp };

struct fontRequest {
    std::string face = "Tahoma";
    int32_t pixelHeight = 12;
    int32_t weight = 400;
    fontEdges edges = fontEdges::smooth;
};

// A glyph's coverage, 0 to 255 per pixel, placed relative to the pen position on the baseline.
// Each copy shares the pixels it was made with, so it stays whole whatever the font's cache drops.
struct glyphImage {
    int32_t left = 0; // from the pen position to the image's left column
    int32_t top = 0;  // from the baseline up to the image's top row
    int32_t width = 0, height = 0;
    int32_t advance = 0; // pen movement in pixels
    std::shared_ptr<const std::vector<uint8_t>> pixels;

    // width * height values, rows top to bottom; null when the glyph has no pixels.
    const uint8_t* coverage() const { return pixels && !pixels->empty() ? pixels->data() : nullptr; }
};

class font {
public:
    virtual ~font() = default;
    virtual const fontRequest& request() const = 0;
    virtual int32_t ascent() const = 0;  // pixels above the baseline
    virtual int32_t descent() const = 0; // pixels below it (positive)
    int32_t cellHeight() const { return ascent() + descent(); }
    // The image of one Unicode character, the caller's to keep. A character the face lacks comes
    // out as its replacement glyph.
    virtual glyphImage glyph(char32_t character) = 0;
    // Width in pixels of one line of text (no line feeds).
    virtual int32_t lineWidth(std::string_view utf8) = 0;
};

// The font asked for; fonts are shared, so equal requests give the same object. Never null: when
// no face can be loaded at all, a built-in fallback draws boxes.
std::shared_ptr<font> createFont(const fontRequest& wanted);

// The text in lines of at most width pixels: broken at line feeds, wrapped at spaces, and a word
// wider than a line broken between characters (never inside one, at least one a line). An empty
// text has no line; an empty paragraph is an empty line.
std::vector<std::string> wrapToWidth(std::string_view text, font& f, int32_t width);

// The path of the face file chosen for a family and weight (for the record and for tests).
std::string fontFilePath(const std::string& family, int32_t weight);

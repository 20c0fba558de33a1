// Text drawing of the device context: lines laid out in a rectangle as the pocket computer's
// DrawText does it (alignment, single line, clipping), glyph coverage blended in the text colour.

#include "base/utf8.h"
#include "platform/deviceContext.h"

#include <algorithm>
#include <vector>

namespace {

// The font screens get when they select none, standing in for the system font.
const std::shared_ptr<font>& systemFont() {
    static const std::shared_ptr<font> f = createFont({"Tahoma", 13, 400, fontEdges::crisp});
    return f;
}

// The lines of the text: split at line feeds (a carriage return before one belongs to the break),
// or the whole text as one line when line feeds are not breaks.
std::vector<std::string_view> splitLines(std::string_view text, bool singleLine) {
    std::vector<std::string_view> lines;
    if (singleLine) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

// Width of a line; line feeds left in a single line take no room, as the fonts measure them.
int32_t measure(font& f, std::string_view line) {
    return f.lineWidth(line);
}

uint8_t blendChannel(uint8_t over, uint8_t under, unsigned alpha) {
    return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

colour blend(colour over, colour under, unsigned alpha) {
    return rgb(blendChannel(redOf(over), redOf(under), alpha),
               blendChannel(greenOf(over), greenOf(under), alpha),
               blendChannel(blueOf(over), blueOf(under), alpha));
}

// Lays the glyph's coverage over the bitmap in the colour, inside the area only.
void paintGlyph(bitmap& target, const rect& area, const glyphImage& g, int32_t penX, int32_t baseline,
                colour c) {
    const uint8_t* image = g.coverage();
    if (!image)
        return;
    int32_t left = penX + g.left, top = baseline - g.top;
    rect box = rect::at(left, top, g.width, g.height).intersected(area);
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint8_t* coverage = image + size_t(y - top) * size_t(g.width);
        colour* pixels = target.row(y);
        for (int32_t x = box.left; x < box.right; ++x) {
            unsigned alpha = coverage[x - left];
            if (alpha == 255)
                pixels[x] = c;
            else if (alpha != 0)
                pixels[x] = blend(c, pixels[x], alpha);
        }
    }
}

} // namespace

int32_t deviceContext::drawText(std::string_view utf8, const rect& r, unsigned format) {
    font& f = currentFont() ? *currentFont() : *systemFont();
    const int32_t cell = f.cellHeight();
    const bool singleLine = format & textSingleLine;
    std::vector<std::string_view> lines = splitLines(utf8, singleLine);

    const rect drawable = clip().intersected(target().bounds());
    rect area = drawable;
    if (!(format & textNoClip))
        area = area.intersected(r);

    int32_t y = r.top;
    if (singleLine && (format & textVCentre))
        y = r.top + (r.height() - cell) / 2;
    else if (singleLine && (format & textBottom))
        y = r.bottom - cell;

    for (std::string_view line : lines) {
        const int32_t width = measure(f, line);
        int32_t x = r.left;
        if (format & textCentre)
            x = r.left + (r.width() - width) / 2;
        else if (format & textRight)
            x = r.right - width;

        if (currentBackgroundMode() == backgroundMode::opaque) {
            rect box = rect::at(x, y, width, cell).intersected(area);
            if (!box.empty())
                for (int32_t row = box.top; row < box.bottom; ++row)
                    std::fill(target().row(row) + box.left, target().row(row) + box.right,
                              backgroundColour());
        }
        if (watching)
            watching->textDrawn({line, r, format, rect::at(x, y, width, cell), drawable, target().bounds()});
        const int32_t baseline = y + f.ascent();
        int32_t penX = x;
        for (size_t at = 0; at < line.size();) {
            char32_t c = nextCharacter(line, at);
            if (isLineBreak(c))
                continue;
            const glyphImage g = f.glyph(c);
            paintGlyph(target(), area, g, penX, baseline, textColour());
            penX += g.advance;
        }
        y += cell;
    }
    return int32_t(lines.size()) * cell;
}

size2d deviceContext::textExtent(std::string_view utf8) const {
    font& f = currentFont() ? *currentFont() : *systemFont();
    std::vector<std::string_view> lines = splitLines(utf8, false);
    int32_t widest = 0;
    for (std::string_view line : lines)
        widest = std::max(widest, measure(f, line));
    return {widest, int32_t(lines.size()) * f.cellHeight()};
}

// Fonts: faces found with fontconfig, scaled and rendered with FreeType, glyph images cached per
// font, fonts shared between equal requests; a built-in box font when no face can be loaded at all.

#include "platform/font.h"
#include "base/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// fonts-wine keeps its faces outside the folders fontconfig scans, so we add the two we use.
constexpr const char* wineFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                         "/usr/share/wine/fonts/tahomabd.ttf"};
constexpr const char* fallbackFamily = "DejaVu Sans";
// For when fontconfig itself is unusable.
constexpr const char* dejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* dejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

constexpr int32_t boldWeight = 600; // from semibold on, a face counts as bold
constexpr size_t maxCachedGlyphs = 4096;

bool isBold(int32_t weight) {
    return weight >= boldWeight;
}

// Everything that touches FreeType or fontconfig holds this: the library handle is shared by all
// faces, and FreeType does not allow two threads on one library.
std::mutex& fontMutex() {
    static std::mutex m;
    return m;
}

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r';
}

struct freeTypeLibrary {
    freeTypeLibrary() {
        if (FT_Init_FreeType(&handle) != 0)
            handle = nullptr;
    }
    ~freeTypeLibrary() {
        if (handle)
            FT_Done_FreeType(handle);
    }
    freeTypeLibrary(const freeTypeLibrary&) = delete;
    freeTypeLibrary& operator=(const freeTypeLibrary&) = delete;
    FT_Library handle = nullptr;
};

// Every face keeps the library alive, so a font held in someone's static outlives ours safely.
std::shared_ptr<freeTypeLibrary> library() {
    static auto shared = std::make_shared<freeTypeLibrary>();
    return shared;
}

struct faceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using faceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, faceCloser>;

struct faceFile {
    std::string path;
    int index = 0;
    bool embolden = false;     // drawn heavier than its outlines
    bool widenAdvance = false; // and spaced wider, when it is a regular face standing in for bold
};

// Finds face files with fontconfig, in a configuration of our own so that the added files do not
// leak into anyone else's.
class faceFinder {
public:
    faceFinder() : config(FcInitLoadConfigAndFonts()) {
        if (!config)
            return;
        std::error_code error;
        for (const char* file : wineFontFiles)
            if (std::filesystem::exists(file, error))
                FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
    }
    ~faceFinder() {
        if (config)
            FcConfigDestroy(config);
    }
    faceFinder(const faceFinder&) = delete;
    faceFinder& operator=(const faceFinder&) = delete;

    // The best face of the family; with exactFamily, nothing when fontconfig offers only a
    // substitute from another family.
    std::optional<faceFile> find(const std::string& family, int32_t weight, bool exactFamily) const {
        if (!config)
            return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return std::nullopt;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, isBold(weight) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return std::nullopt;
        std::optional<faceFile> found;
        if (!exactFamily || hasFamily(match, family)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                faceFile face;
                face.path = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
                // The configuration marks a regular face standing in for bold (and then calls it
                // bold); without such a rule, the weight tells.
                int matchedWeight = FC_WEIGHT_REGULAR;
                FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
                FcBool synthetic = FcFalse;
                FcPatternGetBool(match, FC_EMBOLDEN, 0, &synthetic);
                face.embolden = face.widenAdvance =
                    isBold(weight) && (synthetic || matchedWeight < FC_WEIGHT_DEMIBOLD);
                found = face;
            }
        }
        FcPatternDestroy(match);
        return found;
    }

private:
    static bool hasFamily(FcPattern* match, const std::string& family) {
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
                return true;
        return false;
    }

    FcConfig* config = nullptr;
};

// Whether the bold face's stems are really thicker than the regular face's, judged by the width
// of the outline of "l" relative to the em.
bool strokesHeavier(const faceFile& bold, const faceFile& regular) {
    auto lib = library();
    if (!lib->handle)
        return true;
    auto stem = [&](const faceFile& file) -> double {
        FT_Face raw = nullptr;
        if (FT_New_Face(lib->handle, file.path.c_str(), file.index, &raw) != 0)
            return 0;
        faceHandle face(raw);
        if (face->units_per_EM == 0 ||
            FT_Load_Char(face.get(), U'l', FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return 0;
        return double(face->glyph->metrics.width) / face->units_per_EM;
    };
    double boldStem = stem(bold), regularStem = stem(regular);
    return boldStem <= 0 || regularStem <= 0 || boldStem > regularStem * 1.1;
}

// The face for a family and weight: the family itself, else DejaVu Sans, else whatever fontconfig
// offers, else DejaVu Sans by its usual path. Nothing when even that is missing. Caller holds the
// font mutex.
std::optional<faceFile> resolveFace(const std::string& family, int32_t weight) {
    static faceFinder finder;
    static std::map<std::pair<std::string, bool>, std::optional<faceFile>> resolved;
    auto key = std::make_pair(family, isBold(weight));
    if (auto known = resolved.find(key); known != resolved.end())
        return known->second;

    std::optional<faceFile> face = finder.find(family, weight, true);
    if (!face && family != fallbackFamily)
        face = finder.find(fallbackFamily, weight, true);
    if (!face)
        face = finder.find(family, weight, false);
    if (!face) {
        std::error_code error;
        bool boldFile = isBold(weight) && std::filesystem::exists(dejaVuBold, error);
        if (std::filesystem::exists(boldFile ? dejaVuBold : dejaVuRegular, error))
            face = faceFile{boldFile ? dejaVuBold : dejaVuRegular, 0, isBold(weight) && !boldFile,
                            isBold(weight) && !boldFile};
    }
    // fonts-wine's Tahoma Bold is spaced for bold but has the regular outlines: thicken them.
    if (face && isBold(weight) && !face->embolden) {
        auto regular = resolveFace(family, 400);
        if (regular && (regular->path != face->path || regular->index != face->index) &&
            !strokesHeavier(*face, *regular))
            face->embolden = true;
    }
    resolved.emplace(key, face);
    return face;
}

// Keeps the glyph images of one font. A full cache starts again empty; the images handed out
// share their pixels and outlive it.
class glyphCache {
public:
    // The reference is good while the font's lock is held.
    template <typename render> const glyphImage& get(char32_t character, render&& make) {
        if (auto known = glyphs.find(character); known != glyphs.end())
            return known->second;
        if (glyphs.size() >= maxCachedGlyphs)
            glyphs.clear();
        glyphImage& entry = glyphs[character];
        make(entry);
        return entry;
    }

private:
    std::unordered_map<char32_t, glyphImage> glyphs;
};

class freeTypeFont final : public font {
public:
    // Null when the file cannot be opened or scaled.
    static std::shared_ptr<font> open(const fontRequest& wanted, int32_t pixelHeight, const faceFile& file) {
        auto lib = library();
        if (!lib->handle)
            return nullptr;
        FT_Face raw = nullptr;
        if (FT_New_Face(lib->handle, file.path.c_str(), file.index, &raw) != 0)
            return nullptr;
        faceHandle face(raw);
        if (!FT_IS_SCALABLE(face.get()) || face->units_per_EM == 0)
            return nullptr;
        if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0)
            return nullptr;

        // The cell is the face's Windows ascent plus descent, as the pocket computer measured a
        // positive font height; the typographic metrics would give a smaller cell.
        long faceAscent = face->ascender, faceDescent = -face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            faceAscent = os2->usWinAscent;
            faceDescent = os2->usWinDescent;
        }
        if (faceAscent + faceDescent <= 0) {
            faceAscent = face->units_per_EM * 4 / 5;
            faceDescent = face->units_per_EM - faceAscent;
        }
        double emPixels = double(pixelHeight) * face->units_per_EM / double(faceAscent + faceDescent);
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, 0, FT_Long(std::lround(emPixels * 64)), 0,
                                   0};
        if (FT_Request_Size(face.get(), &request) != 0)
            return nullptr;
        // Faces that want whole pixels per em get rounded sizes; the ascent follows the size
        // actually set, and the cell stays the height asked for.
        double pixelsPerUnit = double(face->size->metrics.y_scale) / 65536.0 / 64.0;
        int32_t ascent =
            std::clamp(int32_t(std::lround(faceAscent * pixelsPerUnit)), int32_t(1), pixelHeight);

        auto made = std::shared_ptr<freeTypeFont>(new freeTypeFont(wanted, std::move(lib), std::move(face)));
        made->ascentPixels = ascent;
        made->descentPixels = pixelHeight - ascent;
        made->embolden = file.embolden;
        made->widenAdvance = file.widenAdvance;
        made->chooseRendering();
        return made;
    }

    const fontRequest& request() const override { return specified; }
    int32_t ascent() const override { return ascentPixels; }
    int32_t descent() const override { return descentPixels; }

    glyphImage glyph(char32_t character) override {
        std::lock_guard lock(fontMutex());
        return glyphLocked(character);
    }

    int32_t lineWidth(std::string_view utf8) override {
        std::lock_guard lock(fontMutex());
        int32_t width = 0;
        for (size_t at = 0; at < utf8.size();)
            width += glyphLocked(nextCharacter(utf8, at)).advance;
        return width;
    }

private:
    freeTypeFont(const fontRequest& wanted, std::shared_ptr<freeTypeLibrary> lib, faceHandle f)
        : specified(wanted), lib(std::move(lib)), face(std::move(f)) {}

    void chooseRendering() {
        // Outlines only: the bitmaps embedded in fonts-wine's Tahoma are the same in both weights,
        // garbled at 8 pixels per em, and would make small antialiased text black and white.
        if (specified.edges == fontEdges::smooth) {
            // Light hinting snaps only vertically, which keeps grey text even.
            loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT;
            renderMode = FT_RENDER_MODE_NORMAL;
            return;
        }
        renderMode = FT_RENDER_MODE_MONO;
        FT_ULong length = 0;
        bool instructed = FT_Load_Sfnt_Table(face.get(), TTAG_fpgm, 0, nullptr, &length) == 0 ||
                          FT_Load_Sfnt_Table(face.get(), TTAG_prep, 0, nullptr, &length) == 0;
        if (instructed) {
            loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
            return;
        }
        // Without hinting instructions (the Tahoma of fonts-wine has none) black-and-white strokes
        // come out uneven, so the auto-hinter fits them to the grid; its normal mode rather than
        // its mono mode, which widens small text by up to a quarter.
        loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT;
    }

    const glyphImage& glyphLocked(char32_t character) {
        return cache.get(character, [&](glyphImage& image) { render(character, image); });
    }

    void render(char32_t character, glyphImage& image) {
        if (isLineBreak(character))
            return; // line breaks are the layout's business and draw nothing
        // Index 0 is the face's .notdef glyph, what a missing character shows.
        FT_UInt index = FT_Get_Char_Index(face.get(), character);
        if (FT_Load_Glyph(face.get(), index, loadFlags) != 0 &&
            (index == 0 || FT_Load_Glyph(face.get(), 0, loadFlags) != 0))
            return;
        FT_GlyphSlot slot = face->glyph;
        FT_Pos advance = slot->advance.x;
        if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // About what a designed bold adds to the stems, at least a pixel; horizontal strokes
            // thicken by half as much in whole pixels, so that small capitals keep their height.
            FT_Pos em = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale);
            FT_Pos strength = std::max<FT_Pos>(64, em / 12), vertical = (strength / 2) & ~FT_Pos(63);
            if (specified.edges != fontEdges::smooth)
                strength = (strength + 32) & ~FT_Pos(63); // whole pixels keep mono strokes even
            FT_Outline_EmboldenXY(&slot->outline, strength, vertical);
            if (widenAdvance)
                advance += strength;
        }
        image.advance = int32_t((advance + 32) >> 6);
        if (FT_Render_Glyph(slot, renderMode) != 0)
            return;

        const FT_Bitmap& source = slot->bitmap;
        image.left = slot->bitmap_left;
        image.top = slot->bitmap_top;
        image.width = int32_t(source.width);
        image.height = int32_t(source.rows);
        if (source.width == 0 || source.rows == 0 || !source.buffer)
            return;
        auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(source.width) * source.rows, 0);
        unsigned grays = source.num_grays > 1 ? source.num_grays - 1 : 1;
        for (unsigned y = 0; y < source.rows; ++y) {
            // A negative pitch means the rows are stored bottom up.
            const unsigned char* row =
                source.pitch >= 0 ? source.buffer + size_t(y) * size_t(source.pitch)
                                  : source.buffer + size_t(source.rows - 1 - y) * size_t(-source.pitch);
            uint8_t* out = pixels->data() + size_t(y) * source.width;
            for (unsigned x = 0; x < source.width; ++x) {
                if (source.pixel_mode == FT_PIXEL_MODE_MONO)
                    out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                else if (source.pixel_mode == FT_PIXEL_MODE_GRAY)
                    out[x] = uint8_t(std::min(255u, unsigned(row[x]) * 255 / grays));
            }
        }
        image.pixels = std::move(pixels);
    }

    fontRequest specified;
    std::shared_ptr<freeTypeLibrary> lib; // declared before the face, so it is released after it
    faceHandle face;
    int32_t ascentPixels = 0, descentPixels = 0;
    bool embolden = false, widenAdvance = false;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
    glyphCache cache;
};

// Stands in when no face loads at all: every character is a hollow box of about a capital
// letter's size, so layouts keep their proportions.
class boxFont final : public font {
public:
    boxFont(const fontRequest& wanted, int32_t pixelHeight) : specified(wanted) {
        ascentPixels = std::max(1, (pixelHeight * 4 + 2) / 5);
        descentPixels = pixelHeight - ascentPixels;
        box.width = std::max(1, pixelHeight * 2 / 5);
        box.height = std::max(1, ascentPixels - pixelHeight / 8);
        box.top = box.height;
        box.left = std::max(1, pixelHeight / 16);
        box.advance = box.left + box.width + std::max(1, pixelHeight / 10);
        int32_t line = isBold(wanted.weight) && box.width > 4 && box.height > 4 ? 2 : 1;
        std::vector<uint8_t> pixels(size_t(box.width) * size_t(box.height), 0);
        for (int32_t y = 0; y < box.height; ++y)
            for (int32_t x = 0; x < box.width; ++x)
                if (x < line || y < line || x >= box.width - line || y >= box.height - line)
                    pixels[size_t(y) * size_t(box.width) + size_t(x)] = 255;
        box.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
        space.advance = box.advance;
    }

    const fontRequest& request() const override { return specified; }
    int32_t ascent() const override { return ascentPixels; }
    int32_t descent() const override { return descentPixels; }
    glyphImage glyph(char32_t character) override { return imageOf(character); }
    int32_t lineWidth(std::string_view utf8) override {
        int32_t width = 0;
        for (size_t at = 0; at < utf8.size();)
            width += imageOf(nextCharacter(utf8, at)).advance;
        return width;
    }

private:
    fontRequest specified;
    int32_t ascentPixels = 0, descentPixels = 0;
    const glyphImage& imageOf(char32_t character) const {
        if (isLineBreak(character))
            return nothing;
        return character == U' ' ? space : box;
    }

    glyphImage box, space, nothing;
};

int32_t usableHeight(int32_t pixelHeight) {
    return std::clamp(pixelHeight, int32_t(1), int32_t(1000));
}

} // namespace

// Not in font.h: the tests reach the stand-in directly, as no face being loadable cannot be
// arranged from outside.
std::shared_ptr<font> createBoxFont(const fontRequest& wanted) {
    return std::make_shared<boxFont>(wanted, usableHeight(wanted.pixelHeight));
}

std::shared_ptr<font> createFont(const fontRequest& wanted) {
    std::lock_guard lock(fontMutex());
    // Fonts live as long as the program: it asks for a handful of requests, again with every screen.
    static std::map<std::tuple<std::string, int32_t, int32_t, fontEdges>, std::shared_ptr<font>> fonts;
    auto key = std::make_tuple(wanted.face, wanted.pixelHeight, wanted.weight, wanted.edges);
    if (auto known = fonts.find(key); known != fonts.end())
        return known->second;

    std::shared_ptr<font> made;
    if (auto file = resolveFace(wanted.face, wanted.weight))
        made = freeTypeFont::open(wanted, usableHeight(wanted.pixelHeight), *file);
    if (!made)
        made = std::make_shared<boxFont>(wanted, usableHeight(wanted.pixelHeight));
    fonts.emplace(key, made);
    return made;
}

std::string fontFilePath(const std::string& family, int32_t weight) {
    std::lock_guard lock(fontMutex());
    auto face = resolveFace(family, weight);
    return face ? face->path : std::string();
}

std::vector<std::string> wrapToWidth(std::string_view text, font& f, int32_t width) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        std::string line;
        for (size_t i = 0; i <= paragraph.size();) {
            const size_t space = std::min(paragraph.find(' ', i), paragraph.size());
            const std::string_view word = paragraph.substr(i, space - i);
            i = space + 1;
            std::string tried = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (f.lineWidth(tried) <= width) {
                line = std::move(tried);
                continue;
            }
            if (!line.empty())
                lines.push_back(std::exchange(line, {}));
            // A word wider than a line goes on character by character.
            for (size_t at = 0; at < word.size();) {
                const size_t from = at;
                nextCharacter(word, at);
                const std::string_view piece = word.substr(from, at - from);
                if (!line.empty() && f.lineWidth(line + std::string(piece)) > width)
                    lines.push_back(std::exchange(line, {}));
                line += piece;
            }
        }
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Draws the program's built-in pictures (the bitmaps 130 to 152 and the icon 101) and writes them as
// PNG files. The pictures are checked in under resources/, so this runs by hand only when one of
// them is to change, from the repository's folder:
//   g++ -std=c++20 -O2 -Wall -Wextra tools/drawResources.cpp -lpng -o /tmp/drawResources
//   /tmp/drawResources resources

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <png.h>

namespace {

struct colourF {
    double r = 0, g = 0, b = 0;
};

colourF mix(colourF a, colourF b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Pixels left out by the transparent copies of the tiles, play buttons and button pictures.
constexpr colourF skinKey{198, 195, 198};
// ...and of the menu icon.
constexpr colourF magenta{255, 0, 255};

struct vec {
    double x = 0, y = 0;
};
vec operator+(vec a, vec b) {
    return {a.x + b.x, a.y + b.y};
}
vec operator-(vec a, vec b) {
    return {a.x - b.x, a.y - b.y};
}
vec operator*(vec a, double s) {
    return {a.x * s, a.y * s};
}
double dot(vec a, vec b) {
    return a.x * b.x + a.y * b.y;
}
double length(vec a) {
    return std::sqrt(dot(a, a));
}

// Shapes are signed distances in pixels: negative inside. Growing a shape by d is subtracting d.
using shape = std::function<double(vec)>;
using paint = std::function<colourF(vec)>;

shape roundRect(double left, double top, double right, double bottom, double radius) {
    return [=](vec p) {
        vec centre{(left + right) / 2, (top + bottom) / 2};
        vec half{(right - left) / 2 - radius, (bottom - top) / 2 - radius};
        vec q{std::fabs(p.x - centre.x) - half.x, std::fabs(p.y - centre.y) - half.y};
        vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
        return length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
    };
}

double segmentDistance(vec p, vec a, vec b) {
    vec ab = b - a;
    double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    return length(p - (a + ab * t));
}

// A polygon given in either winding; exact distance, also outside.
shape polygon(std::vector<vec> points) {
    return [points](vec p) {
        double best = 1e9;
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            vec a = points[j], b = points[i];
            best = std::min(best, segmentDistance(p, a, b));
            if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
                inside = !inside;
        }
        return inside ? -best : best;
    };
}

// A stroke of the given width along a polyline, with round ends and joins.
shape stroke(std::vector<vec> points, double width) {
    return [points, width](vec p) {
        double best = 1e9;
        for (size_t i = 1; i < points.size(); ++i)
            best = std::min(best, segmentDistance(p, points[i - 1], points[i]));
        return best - width / 2;
    };
}

// A stroke along a circle from angle `from` to `to` (radians, growing clockwise on the screen).
shape arcStroke(vec centre, double radius, double from, double to, double width) {
    return [=](vec p) {
        vec d = p - centre;
        double angle = std::atan2(d.y, d.x);
        while (angle < from)
            angle += 2 * M_PI;
        if (angle <= to)
            return std::fabs(length(d) - radius) - width / 2;
        vec start = centre + vec{std::cos(from), std::sin(from)} * radius;
        vec end = centre + vec{std::cos(to), std::sin(to)} * radius;
        return std::min(length(p - start), length(p - end)) - width / 2;
    };
}

shape grown(shape s, double by) {
    return [s, by](vec p) { return s(p) - by; };
}

shape unite(shape a, shape b) {
    return [a, b](vec p) { return std::min(a(p), b(p)); };
}

shape intersect(shape a, shape b) {
    return [a, b](vec p) { return std::max(a(p), b(p)); };
}

paint flat(colourF c) {
    return [c](vec) { return c; };
}

// From `top` at row `y0` to `bottom` at row `y1`.
paint vertical(colourF top, colourF bottom, double y0, double y1) {
    return [=](vec p) { return mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0, 1.0)); };
}

// A picture being drawn: premultiplied colour and coverage per pixel. What no shape covers
// becomes the key colour; edges partly covered are blended with `behind`, the colour the picture
// will mostly be seen on, so that they do not show a halo of the key colour.
class picture {
public:
    picture(int width, int height, colourF key, colourF behind)
        : w(width), h(height), keyColour(key), behindColour(behind), pixels(size_t(width) * height) {}

    // Covers the inside of the shape with the paint, antialiased by 4 x 4 samples per pixel.
    void fill(const shape& s, const paint& p, double opacity = 1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                colourF sum;
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        vec at{x + (sx + 0.5) / 4, y + (sy + 0.5) / 4};
                        if (s(at) < 0) {
                            colourF c = p(at);
                            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                            ++hits;
                        }
                    }
                if (hits == 0)
                    continue;
                double a = opacity * hits / 16;
                colourF c{sum.r / hits, sum.g / hits, sum.b / hits};
                pixel& px = pixels[size_t(y) * w + x];
                px.c = {c.r * a + px.c.r * (1 - a), c.g * a + px.c.g * (1 - a), c.b * a + px.c.b * (1 - a)};
                px.a = a + px.a * (1 - a);
            }
    }

    // Sets one pixel exactly, for pixel art.
    void set(int x, int y, colourF c) { pixels[size_t(y) * w + x] = {c, 1}; }

    std::vector<unsigned char> rgb() const {
        std::vector<unsigned char> out;
        out.reserve(pixels.size() * 3);
        for (const pixel& px : pixels) {
            colourF c = keyColour;
            if (px.a > 1.0 / 512) {
                colourF base{px.c.r + behindColour.r * (1 - px.a), px.c.g + behindColour.g * (1 - px.a),
                             px.c.b + behindColour.b * (1 - px.a)};
                c = {std::round(base.r), std::round(base.g), std::round(base.b)};
                // A drawn pixel must never turn transparent by chance.
                if (c.r == keyColour.r && c.g == keyColour.g && c.b == keyColour.b)
                    c.g += c.g < 255 ? 1 : -1;
            }
            out.push_back(static_cast<unsigned char>(std::clamp(c.r, 0.0, 255.0)));
            out.push_back(static_cast<unsigned char>(std::clamp(c.g, 0.0, 255.0)));
            out.push_back(static_cast<unsigned char>(std::clamp(c.b, 0.0, 255.0)));
        }
        return out;
    }

    int width() const { return w; }
    int height() const { return h; }

private:
    struct pixel {
        colourF c;
        double a = 0;
    };
    int w, h;
    colourF keyColour, behindColour;
    std::vector<pixel> pixels;
};

bool save(const picture& p, const std::string& path) {
    std::vector<unsigned char> bytes = p.rgb();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width());
    image.height = static_cast<png_uint_32>(p.height());
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "drawResources: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// What the pictures are mostly seen on: the grey striped background, or a light line bar.
constexpr colourF backgroundGrey{135, 135, 135};
constexpr colourF lightBar{205, 205, 205};

struct tileLook {
    colourF rim, top, bottom;
};

// A skin tile: a rounded button of side `button` at the top-left corner of a square of side
// `side`. The bars stretch its left half, its middle column and its right half, the frames put
// together its 9 x 9 corners, so the gradient runs only from top to bottom. The screens read only
// the square of one line height from the tile's corner; a larger tile keeps the rest transparent.
picture tile(int side, int button, const tileLook& look) {
    picture p(side, side, skinKey, backgroundGrey);
    double b = button;
    double rim = button > 18 ? 2 : 1;
    double radius = button > 18 ? 7 : 4;
    p.fill(roundRect(0, 0, b, b, radius), flat(look.rim));
    shape inside = roundRect(rim, rim, b - rim, b - rim, radius - rim);
    p.fill(inside, vertical(look.top, look.bottom, rim, b - rim));
    // A light line under the top rim and a faint shade over the bottom one give the button depth.
    p.fill(intersect(inside, roundRect(0, rim, b, rim * 2, 0)), flat(mix(look.top, {255, 255, 255}, 0.7)),
           0.8);
    p.fill(intersect(inside, roundRect(0, b - rim * 2, b, b - rim, 0)), flat(look.rim), 0.25);
    return p;
}

// Green play triangle on the key colour; the file lines show it without its outer pixels.
picture playStandard(int side) {
    double s = side / 36.0;
    picture p(side, side, skinKey, lightBar);
    shape triangle = grown(polygon({{12 * s, 8.5 * s}, {12 * s, 27.5 * s}, {28 * s, 18 * s}}), 1.5 * s);
    p.fill(grown(triangle, 1.1 * s), flat({0, 96, 0}));
    p.fill(triangle, vertical({150, 240, 110}, {20, 150, 30}, 7 * s, 29 * s));
    return p;
}

// White play triangle on a rounded green square.
picture playPicture(int side) {
    double s = side / 36.0;
    picture p(side, side, skinKey, lightBar);
    p.fill(roundRect(3 * s, 3 * s, 33 * s, 33 * s, 6 * s), flat({30, 110, 30}));
    p.fill(roundRect(4 * s, 4 * s, 32 * s, 32 * s, 5 * s),
           vertical({214, 242, 96}, {36, 156, 40}, 4 * s, 32 * s));
    // Gloss over the upper half.
    p.fill(roundRect(5 * s, 5 * s, 31 * s, 17 * s, 4 * s), flat({255, 255, 255}), 0.22);
    shape triangle = grown(polygon({{14.5 * s, 11.5 * s}, {14.5 * s, 24.5 * s}, {25 * s, 18 * s}}), 1 * s);
    p.fill([&](vec v) { return triangle(v - vec{0.8 * s, 1 * s}); }, flat({0, 80, 0}), 0.35);
    p.fill(triangle, flat({255, 255, 255}));
    return p;
}

// The menu icon: a black square outline holding four bars from black to light grey, with magenta
// (transparent) between them. Pixel art, doubled for the large one.
picture menuIcon(int scale) {
    int side = 13 * scale;
    picture p(side, side, magenta, magenta);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x < scale || y < scale || x >= side - scale || y >= side - scale)
                p.set(x, y, {0, 0, 0});
    const colourF bars[4] = {{0, 0, 0}, {56, 56, 56}, {112, 112, 112}, {168, 168, 168}};
    for (int k = 0; k < 4; ++k)
        for (int y = (3 + 2 * k) * scale; y < (4 + 2 * k) * scale; ++y)
            for (int x = 3 * scale; x < 10 * scale; ++x)
                p.set(x, y, bars[k]);
    return p;
}

// The background brush: fine horizontal stripes.
picture backgroundPattern() {
    picture p(2, 2, skinKey, skinKey);
    p.set(0, 0, {142, 142, 142});
    p.set(1, 0, {142, 142, 142});
    p.set(0, 1, {128, 128, 128});
    p.set(1, 1, {128, 128, 128});
    return p;
}

// The form editor's "choose a shape" button: a dark-blue zigzag wave.
picture shapeIcon(int width, int height) {
    double sx = width / 20.0, sy = height / 16.0;
    picture p(width, height, skinKey, lightBar);
    std::vector<vec> points;
    const double xs[] = {1.8, 5.6, 10, 14.4, 18.2};
    const double ys[] = {10.5, 3.5, 12.5, 3.5, 10.5};
    for (int i = 0; i < 5; ++i)
        points.push_back({xs[i] * sx, ys[i] * sy});
    p.fill(stroke(points, 3.2 * sx), flat({150, 170, 230}), 0.5);
    p.fill(stroke(points, 2.2 * sx), vertical({40, 70, 190}, {10, 25, 110}, 3 * sy, 13 * sy));
    return p;
}

// The form editor's "change" button: an orange arrow curving clockwise.
picture changeIcon(int side) {
    double s = side / 16.0;
    picture p(side, side, skinKey, lightBar);
    vec centre{7.4 * s, 8.6 * s};
    double radius = 4.6 * s;
    double from = M_PI * 0.78, to = M_PI * 2.02;
    vec end = centre + vec{std::cos(to), std::sin(to)} * radius;
    vec along{-std::sin(to), std::cos(to)}, across{std::cos(to), std::sin(to)};
    shape head = polygon({end + across * (2.7 * s), end - across * (2.7 * s), end + along * (3.4 * s)});
    shape arrow = unite(arcStroke(centre, radius, from, to, 2.1 * s), head);
    p.fill(grown(arrow, 0.7 * s), flat({170, 72, 0}));
    p.fill(arrow, vertical({255, 190, 60}, {240, 110, 0}, 2 * s, 14 * s));
    return p;
}

// The form editor's "done" button: a white check mark on a green square. The large one is one
// column wider than it is drawn; that column stays transparent.
picture okIcon(int width, int height) {
    double s = height / 16.0;
    picture p(width, height, skinKey, lightBar);
    double side = height;
    p.fill(roundRect(0, 0, side, side, 3 * s), flat({20, 100, 20}));
    p.fill(roundRect(s, s, side - s, side - s, 2 * s), vertical({120, 215, 80}, {24, 140, 30}, s, side - s));
    std::vector<vec> check{{4 * s, 8.2 * s}, {6.9 * s, 11.2 * s}, {12.2 * s, 4.8 * s}};
    p.fill([&](vec v) { return stroke(check, 2.5 * s)(v - vec{0.4 * s, 0.6 * s}); }, flat({0, 70, 0}), 0.35);
    p.fill(stroke(check, 2.5 * s), flat({255, 255, 255}));
    return p;
}

// The program's icon: a decaying wave in the form editor's green on a dark blue square.
picture programIcon() {
    picture p(32, 32, skinKey, {20, 30, 60});
    p.fill(roundRect(0, 0, 32, 32, 0), flat({44, 66, 120}));
    p.fill(roundRect(1, 1, 31, 31, 0), vertical({30, 58, 120}, {8, 16, 44}, 1, 31));
    p.fill(roundRect(2, 15.5, 30, 16.5, 0), flat({70, 100, 160}), 0.6);
    std::vector<vec> wave;
    for (double x = 3; x <= 29.01; x += 0.25) {
        double t = (x - 3) / 26;
        wave.push_back({x, 16 - 11 * std::exp(-2.6 * t) * std::sin(t * 2 * M_PI * 3.5)});
    }
    p.fill(stroke(wave, 3.6), flat({32, 224, 32}), 0.25);
    p.fill(stroke(wave, 1.9), flat({80, 240, 80}));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawResources FOLDER\n");
        return 2;
    }
    const tileLook white{{128, 128, 134}, {250, 250, 250}, {200, 200, 206}};
    const tileLook red{{140, 80, 42}, {255, 246, 234}, {238, 200, 166}};
    const tileLook blue{{105, 157, 205}, {255, 255, 255}, {222, 234, 248}};
    struct named {
        std::string name;
        picture p;
    };
    const named pictures[] = {
        {"icon101", programIcon()},         {"bitmap130", playStandard(36)},
        {"bitmap131", okIcon(16, 16)},      {"bitmap132", shapeIcon(20, 16)},
        {"bitmap133", changeIcon(16)},      {"bitmap137", backgroundPattern()},
        {"bitmap138", tile(18, 18, white)}, {"bitmap139", tile(18, 18, red)},
        {"bitmap140", playPicture(36)},     {"bitmap141", tile(18, 18, blue)},
        {"bitmap142", menuIcon(1)},         {"bitmap143", changeIcon(32)},
        {"bitmap144", menuIcon(2)},         {"bitmap145", okIcon(33, 32)},
        {"bitmap147", playStandard(72)},    {"bitmap148", playPicture(72)},
        {"bitmap149", shapeIcon(40, 31)},   {"bitmap150", tile(55, 36, white)},
        {"bitmap151", tile(55, 36, red)},   {"bitmap152", tile(36, 36, blue)},
    };
    std::string folder = argv[1];
    for (const named& n : pictures)
        if (!save(n.p, folder + "/" + n.name + ".png"))
            return 1;
    return 0;
}

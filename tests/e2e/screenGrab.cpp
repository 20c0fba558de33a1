// The X display's picture for the end-to-end tests: writes the root window as a binary PPM, or
// prints the digest of a rectangle of it, so that a script can tell whether something changed, or
// whether the rectangle holds more than one colour, so that it can tell whether anything is drawn.
// usage: screenGrab FILE.ppm | screenGrab --digest|--colours X Y WIDTH HEIGHT

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool colours = argc == 6 && std::strcmp(argv[1], "--colours") == 0;
    const bool digest = colours || (argc == 6 && std::strcmp(argv[1], "--digest") == 0);
    if (argc != 2 && !digest) {
        std::fprintf(stderr, "usage: screenGrab FILE.ppm | screenGrab --digest|--colours X Y WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screenGrab: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    int x = 0, y = 0, width = attributes.width, height = attributes.height;
    if (digest) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        width = std::atoi(argv[4]);
        height = std::atoi(argv[5]);
    }
    XImage* image = XGetImage(display, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "screenGrab: the picture cannot be read\n");
        return 1;
    }
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the RGB bytes
    const unsigned long first = XGetPixel(image, 0, 0);
    bool oneColour = true;
    std::FILE* out = digest ? nullptr : std::fopen(argv[1], "wb");
    if (!digest && !out) {
        std::perror(argv[1]);
        return 1;
    }
    if (out)
        std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            oneColour = oneColour && pixel == first;
            const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                          static_cast<unsigned char>(pixel >> 8),
                                          static_cast<unsigned char>(pixel)};
            for (unsigned char byte : rgb)
                hash = (hash ^ byte) * 1099511628211ull;
            if (out)
                std::fwrite(rgb, 1, 3, out);
        }
    if (out)
        std::fclose(out);
    else if (colours)
        std::printf("%s\n", oneColour ? "one" : "many");
    else
        std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

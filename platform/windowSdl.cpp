// The real window on SDL2: the composed screen picture shown through a streaming texture, scaled
// by the largest whole factor the window holds with nearest pixels and centred; the mouse's left
// button acts as the stylus. The loop sleeps in SDL_WaitEventTimeout until input, the next timer
// or a paint request from another thread.

#include "base/texts.h"
#include "platform/quietStderr.h"
#include "platform/resources.h"
#include "platform/sdlKeys.h"
#include "platform/windowCore.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Runs the call with UTF-8 as the character set: X's libraries convert a window's title by it and
// drop a title they cannot convert, which the C locale does to every non-ASCII one. The locale
// comes back at once, as SDL does around its own such calls.
template <class call> void withUtf8Characters(call run) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current ? current : "C";
    const bool utf8 = std::strstr(before.c_str(), "UTF-8") || std::strstr(before.c_str(), "utf8");
    if (!utf8 && !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
    run();
    if (!utf8)
        std::setlocale(LC_CTYPE, before.c_str());
}

class sdlWindow final : private windowBackend, public windowOnCore<window> {
public:
    sdlWindow(const windowConfig& config, windowEvents& events)
        : windowOnCore<window>(config, events, *this, true), zoom(std::clamp<int32_t>(config.zoom, 0, 16)),
          title(config.title) {}

    ~sdlWindow() override {
        for (SDL_Cursor* cursor : {waitCursor, waitArrowCursor})
            if (cursor)
                SDL_FreeCursor(cursor);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (sdl)
            SDL_DestroyWindow(sdl);
        if (videoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open() {
        // Probing the displays, the client libraries complain of each one missing (Wayland of an
        // unset XDG_RUNTIME_DIR); whether a window opens, and why not, the program says below.
        int started;
        {
            quietStderr quiet;
            started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        if (started != 0)
            return failed(textId::videoNotStarted);
        videoStarted = true;
        // Without a display SDL falls back to drivers that draw nowhere: a window nobody can see
        // or close. Only a driver the user asked for by name is taken then.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
             std::strcmp(driver, "evdev") == 0)) {
            std::fprintf(stderr, "%s\n", textOf(textId::noDisplayFound).c_str());
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // The picture is one small texture scaled by whole factors: the software renderer draws it
        // at once, where a GL one loads the GL driver (and often a rasteriser) and re-creates the
        // window for it. Set by hint, not by flag, so that SDL_RENDER_DRIVER and
        // SDL_FRAMEBUFFER_ACCELERATION in the environment still choose.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        wakeEvent = SDL_RegisterEvents(1);
        if (zoom == 0) {
            SDL_Rect usable{};
            zoom = SDL_GetDisplayUsableBounds(0, &usable) == 0
                       ? fittingZoom(usable.w, usable.h, core.screenWidth(), core.screenHeight())
                       : 1;
        }
        withUtf8Characters([&] {
            sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   core.screenWidth() * zoom, core.screenHeight() * zoom,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        });
        if (!sdl)
            return failed(textId::windowNotCreated);
        SDL_SetWindowMinimumSize(sdl, core.screenWidth(), core.screenHeight());
        renderer = SDL_CreateRenderer(sdl, -1, 0);
        if (!renderer)
            renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            return failed(textId::rendererNotCreated);
        if (!makeTexture(core.screenWidth(), core.screenHeight()))
            return failed(textId::textureNotCreated);
        if (auto icon = loadResourceBitmap(101)) {
            bitmap copy = *icon;
            if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                    copy.row(0), copy.width(), copy.height(), 32, copy.width() * 4, SDL_PIXELFORMAT_RGB888)) {
                SDL_SetWindowIcon(sdl, surface);
                SDL_FreeSurface(surface);
            }
        }
        SDL_StartTextInput();
        return true;
    }

    boxAnswer messageBox(const std::string& text, const std::string& caption, boxIcon icon,
                         boxButtons buttons, bool foreground) override {
        return core.modalMessageBox(text, caption, icon, buttons, foreground);
    }

    int runModal(modalDialog& dialog) override { return core.modalDialogLoop(dialog); }

    // From now on the first picture shown maps the window; the blank one of the start does not.
    void mapOnNextShow() { mapPending = true; }

private:
    bool failed(textId what) {
        std::fprintf(stderr, "%s\n", formatText(what, {SDL_GetError()}).c_str());
        return false;
    }

    bool makeTexture(int32_t width, int32_t height) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        return texture != nullptr;
    }

    // Where the picture shows in the window, in the window's own (mouse) pixels or the
    // renderer's, which differ on a desktop that scales windows.
    pictureFit fitIn(int32_t width, int32_t height) const {
        return fitPicture(width, height, core.screenWidth(), core.screenHeight());
    }
    pictureFit windowFit() const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl, &ww, &wh);
        return fitIn(ww, wh);
    }

    // Window pixels to screen pixels; false outside the picture, where clamped is the nearest
    // screen pixel.
    bool toScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
        point p = pictureFromWindow(windowFit(), x, y);
        sx = std::clamp(p.x, 0, core.screenWidth() - 1);
        sy = std::clamp(p.y, 0, core.screenHeight() - 1);
        return sx == p.x && sy == p.y;
    }

    // A press in the black border around the picture touches nothing; a drag that leaves the
    // picture goes on at its edge.
    void stylus(inputEvent::kind type, int32_t x, int32_t y) {
        int32_t sx, sy;
        if (!toScreen(x, y, sx, sy) && type == inputEvent::kind::stylusDown)
            return;
        if (type == inputEvent::kind::stylusDown)
            stylusDown = true;
        else if (type == inputEvent::kind::stylusUp)
            stylusDown = false;
        core.queueInput({type, sx, sy, 0, {}});
    }

    void pointer(inputEvent::kind type, int32_t x, int32_t y, int32_t notches) {
        int32_t sx, sy;
        if (toScreen(x, y, sx, sy) || type == inputEvent::kind::wheel)
            core.queueInput({type, sx, sy, notches, {}});
    }

    void wheel(const SDL_MouseWheelEvent& e) {
        keys.interrupted();
        // Fine-grained wheels and touchpads add up to whole notches.
        float turned = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.preciseY : e.preciseY;
        wheelRest += turned;
        int32_t notches = int32_t(wheelRest);
        if (notches == 0)
            return;
        wheelRest -= float(notches);
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        pointer(inputEvent::kind::wheel, mx, my, notches);
    }

    void translate(const SDL_Event& e) {
        using kind = inputEvent::kind;
        if (e.type == wakeEvent) {
            wakePending = false;
            return;
        }
        switch (e.type) {
        case SDL_QUIT:
            core.queueInput({kind::close, 0, 0, 0, {}});
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                keys.interrupted();
                core.queueInput({kind::focusLoss, 0, 0, 0, {}});
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show(core.picture()); // the picture is kept; no paint of the application needed
            break;
        case SDL_MOUSEBUTTONDOWN:
            keys.interrupted();
            if (e.button.button == SDL_BUTTON_LEFT)
                stylus(kind::stylusDown, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (stylusDown && (e.motion.state & SDL_BUTTON_LMASK))
                stylus(kind::stylusMove, e.motion.x, e.motion.y);
            else if (!stylusDown && e.motion.state == 0)
                pointer(kind::pointerMove, e.motion.x, e.motion.y, 0);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && stylusDown)
                stylus(kind::stylusUp, e.button.x, e.button.y);
            break;
        case SDL_MOUSEWHEEL:
            wheel(e.wheel);
            break;
        case SDL_KEYDOWN:
            if (int key = keys.pressed(e.key.keysym, e.key.repeat != 0))
                core.queueInput({kind::key, 0, 0, key, {}});
            break;
        case SDL_KEYUP:
            if (int key = keys.released(e.key.keysym))
                core.queueInput({kind::key, 0, 0, key, {}});
            break;
        case SDL_TEXTINPUT:
            core.queueInput({kind::text, 0, 0, 0, e.text.text});
            break;
        default:
            break;
        }
    }

    uint64_t clockNow() const override { return SDL_GetTicks64(); }

    void collectInput() override {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            translate(e);
    }

    void waitForInput(uint32_t timeoutMilliseconds) override {
        SDL_Event e;
        int got = timeoutMilliseconds >= uint32_t(INT_MAX)
                      ? SDL_WaitEvent(&e)
                      : SDL_WaitEventTimeout(&e, int(timeoutMilliseconds));
        if (got)
            translate(e);
        collectInput();
    }

    void show(const bitmap& screen) override {
        if (!texture || screen.width() == 0)
            return;
        if (mapPending) {
            mapPending = false;
            SDL_ShowWindow(sdl);
        }
        SDL_UpdateTexture(texture, nullptr, screen.row(0), screen.width() * 4);
        int ow = 0, oh = 0;
        if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0)
            SDL_GetWindowSize(sdl, &ow, &oh);
        pictureFit fit = fitIn(ow, oh);
        SDL_Rect target{fit.x, fit.y, screen.width() * fit.scale, screen.height() * fit.scale};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
    }

    void raise() override {
        if (!sdl)
            return;
        SDL_ShowWindow(sdl);
        if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(sdl);
        SDL_RaiseWindow(sdl);
    }

    // The turned picture keeps the scale the window showed it at.
    void screenSizeChanged(int32_t width, int32_t height) override {
        if (!sdl)
            return;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl, &ww, &wh);
        int32_t scale = fitPicture(ww, wh, height, width).scale;
        SDL_SetWindowMinimumSize(sdl, width, height);
        SDL_SetWindowSize(sdl, width * scale, height * scale);
        makeTexture(width, height);
    }

    void titleChanged(const std::string& text) override {
        if (sdl)
            withUtf8Characters([&] { SDL_SetWindowTitle(sdl, text.c_str()); });
    }

    // The desktop's own pointers, each made the first time it is needed; the arrow is SDL's own.
    void pointerChanged(pointerShape shape) override {
        if (!sdl)
            return;
        if (shape == pointerShape::arrow) {
            SDL_SetCursor(SDL_GetDefaultCursor());
            return;
        }
        SDL_Cursor*& cursor = shape == pointerShape::busy ? waitCursor : waitArrowCursor;
        if (!cursor)
            cursor = SDL_CreateSystemCursor(shape == pointerShape::busy ? SDL_SYSTEM_CURSOR_WAIT
                                                                        : SDL_SYSTEM_CURSOR_WAITARROW);
        // Without the desktop's pointer the one shown stays: the busy look is only a courtesy.
        if (cursor)
            SDL_SetCursor(cursor);
    }

    // Any thread: a paint request ends the wait; one wake-up event at a time is enough.
    void wake() override {
        if (wakeEvent == 0 || wakeEvent == uint32_t(-1) || wakePending.exchange(true))
            return;
        SDL_Event e{};
        e.type = wakeEvent;
        if (SDL_PushEvent(&e) != 1)
            wakePending = false;
    }

    int32_t zoom;
    std::string title;
    bool videoStarted = false;
    bool mapPending = false;
    SDL_Window* sdl = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::atomic<uint32_t> wakeEvent{0};
    std::atomic<bool> wakePending{false};
    bool stylusDown = false;
    sdlKeyTranslator keys;
    float wheelRest = 0;
    SDL_Cursor* waitCursor = nullptr;
    SDL_Cursor* waitArrowCursor = nullptr;
};

} // namespace

std::unique_ptr<window> window::createReal(const windowConfig& config, windowEvents& events) {
    auto w = std::make_unique<sdlWindow>(config, events);
    if (!w->open())
        return nullptr;
    w->core.start();
    w->mapOnNextShow();
    return w;
}

// The real window on SDL2: the composed screen picture shown through a streaming texture, scaled
// by the zoom with nearest pixels; the mouse's left button acts as the stylus. The loop sleeps in
// SDL_WaitEventTimeout until input, the next timer or a paint request from another thread.

#include "platform/resources.h"
#include "platform/windowCore.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The virtual-key code of an SDL key, or 0 for keys the program does not know.
int virtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return keyReturn;
    case SDLK_END:
        return keyEnd;
    case SDLK_LEFT:
        return keyLeft;
    case SDLK_UP:
        return keyUp;
    case SDLK_RIGHT:
        return keyRight;
    case SDLK_DOWN:
        return keyDown;
    case SDLK_PRINTSCREEN:
        return keyPrint;
    case SDLK_BACKSPACE:
        return keyBackspace;
    case SDLK_ESCAPE:
        return keyEscape;
    case SDLK_DELETE:
        return keyDelete;
    case SDLK_HOME:
        return keyHome;
    default:
        break;
    }
    if (key >= SDLK_0 && key <= SDLK_9)
        return keyDigit0 + int(key - SDLK_0);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return keyDigit0 + 1 + int(key - SDLK_KP_1);
    if (key == SDLK_KP_0)
        return keyDigit0;
    if (key >= SDLK_a && key <= SDLK_z)
        return keyLetterA + int(key - SDLK_a);
    return 0;
}

class sdlWindow final : private windowBackend, public windowOnCore<window> {
public:
    sdlWindow(const windowConfig& config, windowEvents& events)
        : windowOnCore<window>(config, events, *this, true), zoom(std::clamp<int32_t>(config.zoom, 1, 16)),
          title(config.title) {}

    ~sdlWindow() override {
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
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return failed("SDL video");
        videoStarted = true;
        // Without a display SDL falls back to drivers that draw nowhere: a window nobody can see
        // or close. Only a driver the user asked for by name is taken then.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
             std::strcmp(driver, "evdev") == 0)) {
            std::fprintf(stderr, "Cannot open a window: no display was found (DISPLAY and WAYLAND_DISPLAY "
                                 "are unset or cannot be reached)\n");
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        wakeEvent = SDL_RegisterEvents(1);
        sdl = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               core.screenWidth() * zoom, core.screenHeight() * zoom, SDL_WINDOW_SHOWN);
        if (!sdl)
            return failed("the window");
        renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            renderer = SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            return failed("the renderer");
        if (!makeTexture(core.screenWidth(), core.screenHeight()))
            return failed("the texture");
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

private:
    bool failed(const char* what) {
        std::fprintf(stderr, "Cannot create %s: %s\n", what, SDL_GetError());
        return false;
    }

    bool makeTexture(int32_t width, int32_t height) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        return texture != nullptr;
    }

    // Window pixels to screen pixels, whatever size the desktop gave the window.
    void toScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(sdl, &ww, &wh);
        ww = std::max(ww, 1);
        wh = std::max(wh, 1);
        sx = int32_t(int64_t(x) * core.screenWidth() / ww);
        sy = int32_t(int64_t(y) * core.screenHeight() / wh);
    }

    void stylus(inputEvent::kind type, int32_t x, int32_t y) {
        int32_t sx, sy;
        toScreen(x, y, sx, sy);
        core.queueInput({type, sx, sy, 0, {}});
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
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                core.queueInput({kind::focusLoss, 0, 0, 0, {}});
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                show(core.picture()); // the picture is kept; no paint of the application needed
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                stylusDown = true;
                stylus(kind::stylusDown, e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (stylusDown && (e.motion.state & SDL_BUTTON_LMASK))
                stylus(kind::stylusMove, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && stylusDown) {
                stylusDown = false;
                stylus(kind::stylusUp, e.button.x, e.button.y);
            }
            break;
        case SDL_KEYDOWN:
            if (int key = virtualKeyOf(e.key.keysym.sym))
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
        SDL_UpdateTexture(texture, nullptr, screen.row(0), screen.width() * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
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

    void screenSizeChanged(int32_t width, int32_t height) override {
        if (!sdl)
            return;
        SDL_SetWindowSize(sdl, width * zoom, height * zoom);
        makeTexture(width, height);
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
    SDL_Window* sdl = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::atomic<uint32_t> wakeEvent{0};
    std::atomic<bool> wakePending{false};
    bool stylusDown = false;
};

} // namespace

std::unique_ptr<window> window::createReal(const windowConfig& config, windowEvents& events) {
    auto w = std::make_unique<sdlWindow>(config, events);
    if (!w->open())
        return nullptr;
    w->core.start();
    return w;
}

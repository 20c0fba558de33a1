#include "platform/sdlKeys.h"

#include "platform/window.h"

namespace {

bool isAlt(SDL_Keycode key) {
    return key == SDLK_LALT || key == SDLK_RALT;
}

// The code of a key that means the same with or without modifiers.
int plainCodeOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return keyReturn;
    case SDLK_TAB:
        return keyTab;
    case SDLK_SPACE:
        return keySpace;
    case SDLK_PAGEUP:
        return keyPageUp;
    case SDLK_PAGEDOWN:
        return keyPageDown;
    case SDLK_END:
        return keyEnd;
    case SDLK_HOME:
        return keyHome;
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
    case SDLK_F1:
        return keyF1;
    case SDLK_F10:
        return keyF10;
    case SDLK_KP_0:
        return keyDigit0;
    default:
        break;
    }
    if (key >= SDLK_0 && key <= SDLK_9)
        return keyDigit0 + int(key - SDLK_0);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return keyDigit0 + 1 + int(key - SDLK_KP_1);
    return 0;
}

// The letter of a key: by its symbol on a Latin layout, by its place on the keyboard on others,
// so that Ctrl+S is where S is whatever the layout types.
int letterOf(SDL_Keycode key, SDL_Scancode position) {
    if (key >= SDLK_a && key <= SDLK_z)
        return keyA + int(key - SDLK_a);
    if ((key < 0x20 || key > 0x7E) && position >= SDL_SCANCODE_A && position <= SDL_SCANCODE_Z)
        return keyA + int(position - SDL_SCANCODE_A);
    return 0;
}

} // namespace

int virtualKeyOf(SDL_Keycode key, SDL_Scancode position, uint16_t modifiers) {
    if (modifiers & (KMOD_ALT | KMOD_GUI))
        return 0;
    const bool ctrl = modifiers & KMOD_CTRL, shift = modifiers & KMOD_SHIFT;
    int code = plainCodeOf(key);
    // Letters come as keys too: the analyser has its letter keys, and shortcuts their Ctrl letters.
    if (code == 0)
        code = letterOf(key, position);
    if (code == 0)
        return 0;
    return code | (ctrl ? keyCtrl : 0) | (shift ? keyShift : 0);
}

int sdlKeyTranslator::pressed(const SDL_Keysym& key, bool repeat) {
    if (isAlt(key.sym)) {
        if (!repeat)
            altAlone = !(key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI));
        return 0;
    }
    altAlone = false;
    return virtualKeyOf(key.sym, key.scancode, key.mod);
}

int sdlKeyTranslator::released(const SDL_Keysym& key) {
    if (!isAlt(key.sym) || !altAlone)
        return 0;
    altAlone = false;
    return keyAlt;
}

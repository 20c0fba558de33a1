#pragma once
// The real window's keyboard: SDL's keys with their modifiers as the program's key codes. Apart
// from the window, so that it can be tried without a display.

#include <SDL.h>

// The code of a key going down, modifiers included, or 0 for a key the program leaves alone:
// letters without Ctrl (they type text), keys held with Alt or the logo key (the desktop's), the
// modifier keys themselves.
int virtualKeyOf(SDL_Keycode key, SDL_Scancode position, uint16_t modifiers);

// The keys in order, with what lies between them: Alt pressed and released with nothing else
// pressed meanwhile sends keyAlt when it comes up.
class sdlKeyTranslator {
public:
    // What a key going down sends, 0 for nothing.
    int pressed(const SDL_Keysym& key, bool repeat);
    // What a key coming up sends, 0 for nothing.
    int released(const SDL_Keysym& key);
    // A button, the wheel or the focus moving away: Alt was not pressed alone.
    void interrupted() { altAlone = false; }

private:
    bool altAlone = false;
};

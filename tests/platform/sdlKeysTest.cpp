// The real window's keyboard without a display: SDL's keys with their modifiers as the codes the
// screens receive, and Alt pressed alone.

#include "platform/sdlKeys.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(sdlKeys, keysWithModifiersBecomeTheProgramsCodes) {
    // One key press as SDL reports it: key is the symbol in the current layout, position the place
    // on the keyboard. An expected value of 0 means that the press gives no code.
    struct keyCase {
        const char* what;
        SDL_Keycode key;
        SDL_Scancode position;
        uint16_t modifiers;
        int expected;
    };
    // Modifier flags are added to the key's code, and letters count on from keyA, so S is keyA +
    // 18. A Latin symbol decides by itself; a Cyrillic one falls back on the position. The comma
    // does not fall back, although it sits at the M position here. Alt or the logo key suppresses
    // the code, even together with Ctrl.
    const std::vector<keyCase> cases = {
        {"Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, keyReturn},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, keyReturn},
        {"Ctrl+Return", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, keyReturn | keyCtrl},
        {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, keySpace},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, keyTab},
        {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_RSHIFT, keyTab | keyShift},
        {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, keyPageUp},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, keyPageDown},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, keyHome},
        {"Shift+End", SDLK_END, SDL_SCANCODE_END, KMOD_LSHIFT, keyEnd | keyShift},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, keyUp},
        {"Shift+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT, keyLeft | keyShift},
        {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, keyEscape},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, keyDelete},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, keyBackspace},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, keyF1},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, keyF10},
        {"a digit", SDLK_7, SDL_SCANCODE_7, KMOD_NONE, keyDigit0 + 7},
        {"a keypad digit", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NUM, keyDigit0 + 3},
        {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, keyDigit0},
        {"Num Lock and Caps Lock change nothing", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NUM | KMOD_CAPS,
         keySpace},
        {"Ctrl+S", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, (keyA + 18) | keyCtrl},
        {"Ctrl+Shift+S", SDLK_s, SDL_SCANCODE_S, KMOD_RCTRL | KMOD_LSHIFT, (keyA + 18) | keyCtrl | keyShift},
        {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, keyZ | keyCtrl},
        {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, keyA | keyCtrl},
        // A Latin layout's letter counts by its symbol, where its key sits elsewhere.
        {"Ctrl+Z on a German keyboard", SDLK_z, SDL_SCANCODE_Y, KMOD_LCTRL, keyZ | keyCtrl},
        // A Cyrillic layout's letter counts by where its key sits.
        {"Ctrl+S with the Russian layout", SDL_Keycode(0x44B), SDL_SCANCODE_S, KMOD_LCTRL,
         (keyA + 18) | keyCtrl},
        // A letter is a key as well as the text it types (which an edit box takes).
        {"a letter", SDLK_s, SDL_SCANCODE_S, KMOD_NONE, keyA + 18},
        {"Shift+letter", SDLK_s, SDL_SCANCODE_S, KMOD_LSHIFT, (keyA + 18) | keyShift},
        {"a Cyrillic letter", SDL_Keycode(0x44B), SDL_SCANCODE_S, KMOD_NONE, keyA + 18},
        {"Ctrl with a punctuation key", SDLK_COMMA, SDL_SCANCODE_M, KMOD_LCTRL, 0},
        {"a key held with Alt is the desktop's", SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT, 0},
        {"Alt+letter", SDLK_s, SDL_SCANCODE_S, KMOD_LALT | KMOD_LCTRL, 0},
        {"the logo key", SDLK_s, SDL_SCANCODE_S, KMOD_LGUI, 0},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},
        {"Ctrl alone", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, 0},
        {"an unknown key", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyOf(c.key, c.position, c.modifiers), c.expected) << c.what;
}

// Builds the key description that an SDL event would carry. The modifiers are those that hold
// after the event, so Alt's own press includes KMOD_LALT and its release no longer does.
SDL_Keysym keysym(SDL_Keycode key, uint16_t modifiers) {
    SDL_Keysym k{};
    k.sym = key;
    // Looks the position up from the symbol, so the cases below need to name only the symbol.
    k.scancode = SDL_GetScancodeFromKey(key);
    k.mod = modifiers;
    return k;
}

TEST(sdlKeys, altSendsItsCodeWhenPressedAndReleasedAlone) {
    // What happens to the keyboard or window in one step. An interruption stands for something
    // other than a key, such as a click, and its key and modifiers are not used.
    enum class step { down, repeat, up, interruption };
    struct event {
        step what;
        SDL_Keycode key;
        uint16_t modifiers;
    };
    struct altCase {
        const char* what;
        std::vector<event> events;
        std::vector<int> sent; // the codes, in order
    };
    // Alt's code comes with the release, and only if nothing came between. In the case "twice" the
    // first pair sends one code, the extra release none because no press is pending, and the
    // second pair another, so two in all. With Ctrl already held, Alt's press does not count as
    // alone.
    const std::vector<altCase> cases = {
        {"alone", {{step::down, SDLK_LALT, KMOD_LALT}, {step::up, SDLK_LALT, KMOD_NONE}}, {keyAlt}},
        {"the right one, held a while",
         {{step::down, SDLK_RALT, KMOD_RALT},
          {step::repeat, SDLK_RALT, KMOD_RALT},
          {step::up, SDLK_RALT, KMOD_NONE}},
         {keyAlt}},
        {"with a key between",
         {{step::down, SDLK_LALT, KMOD_LALT},
          {step::down, SDLK_F4, KMOD_LALT},
          {step::up, SDLK_LALT, KMOD_NONE}},
         {}},
        {"with Shift pressed meanwhile",
         {{step::down, SDLK_LALT, KMOD_LALT},
          {step::down, SDLK_LSHIFT, KMOD_LALT | KMOD_LSHIFT},
          {step::up, SDLK_LALT, KMOD_LSHIFT}},
         {}},
        {"after Ctrl",
         {{step::down, SDLK_LALT, KMOD_LALT | KMOD_LCTRL}, {step::up, SDLK_LALT, KMOD_LCTRL}},
         {}},
        {"with a click between",
         {{step::down, SDLK_LALT, KMOD_LALT}, {step::interruption, 0, 0}, {step::up, SDLK_LALT, KMOD_NONE}},
         {}},
        {"an up without its down", {{step::up, SDLK_LALT, KMOD_NONE}}, {}},
        {"twice",
         {{step::down, SDLK_LALT, KMOD_LALT},
          {step::up, SDLK_LALT, KMOD_NONE},
          {step::up, SDLK_LALT, KMOD_NONE},
          {step::down, SDLK_LALT, KMOD_LALT},
          {step::up, SDLK_LALT, KMOD_NONE}},
         {keyAlt, keyAlt}},
        {"other keys go on as before",
         {{step::down, SDLK_UP, KMOD_NONE}, {step::up, SDLK_UP, KMOD_NONE}},
         {keyUp}},
    };
    for (const auto& c : cases) {
        // The translator remembers a pending Alt from one call to the next. A new one for each
        // case keeps an unfinished press from reaching the following case.
        sdlKeyTranslator keys;
        std::vector<int> sent;
        for (const auto& e : c.events) {
            int code = 0;
            switch (e.what) {
            case step::down:
            // A repeat goes through the same call with its flag set. Without that flag, the
            // repeats of a held Alt could not be told from new presses, and holding it must still
            // give exactly one code on release.
            case step::repeat:
                code = keys.pressed(keysym(e.key, e.modifiers), e.what == step::repeat);
                break;
            case step::up:
                code = keys.released(keysym(e.key, e.modifiers));
                break;
            case step::interruption:
                // Gives no code itself; it only makes the translator forget a pending Alt, so that
                // the release after it sends nothing.
                keys.interrupted();
                break;
            }
            // Zero stands for no code, so sent holds just what a screen would receive, in order.
            if (code != 0)
                sent.push_back(code);
        }
        EXPECT_EQ(sent, c.sent) << c.what;
    }
}

} // namespace

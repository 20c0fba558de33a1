#pragma once
// The one list of effect types. Each entry gives the type code, the class (how to construct it),
// the display name, the track menu's item that adds it and the parameter lines the editor shows
// under it; the factory, the editor and the track menu are all built from it.

#include "effects/formCurve.h"
#include "engine/soundEffect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// How a number parameter is shown, stepped and bounded.
enum numberKind : char {
    kindFrequency = 'f', // Hz, 1 to half the sample rate
    kindPercent = 'v',   // %, -1000 to 1000
    kindTime = 't',      // ms, 0 and up
    kindCount = 'c',     // repetitions, 0 (endless) and up
};

// One editable parameter of an effect, pointing at its field.
struct effectParameter {
    enum class shape { number, curve, wavFile };
    shape kind;
    const char* label;                          // the catalog's text
    numberKind unit = kindTime;                 // numbers
    int32_t* number = nullptr;                  // numbers
    formCurve* curve = nullptr;                 // curves
    std::optional<std::string>* file = nullptr; // the WAV file's name
};
using parameterList = std::vector<effectParameter>;

// The track menu's commands that add an effect: one for each type code.
inline constexpr int firstAddEffectCommand = 41100;

struct effectKind {
    effectIdentity identity;
    // The track menu's item that adds the effect, and its position among the effect items.
    textId menuItem;
    int menuPosition;
    std::unique_ptr<soundEffect> (*construct)(uint32_t lengthMs);
    parameterList (*parameters)(soundEffect& effect);

    // The track menu's command that adds the effect.
    constexpr int menuCommand() const { return firstAddEffectCommand + identity.typeCode; }
};

// The entry of a type code 0 to 8; nullptr for any other.
const effectKind* findEffectKind(uint8_t typeCode);
// The identity of a type code 0 to 8, for the effects' own constructors.
const effectIdentity& effectIdentityOf(effectTypeCode typeCode);

// Constructs the effect of a type code 0 to 8 with its defaults; nullptr for any other code.
std::unique_ptr<soundEffect> createEffect(uint8_t typeCode, uint32_t lengthMs);
// The display name of a type code ("Генератор", ...), or nullptr for an unknown code.
const char* effectDisplayName(uint8_t typeCode);
// The editable parameters of an effect of a known type, in the order the editor shows them.
parameterList effectParameters(soundEffect& effect);

// The effect types in the order of the track menu's effect items.
std::vector<const effectKind*> effectsInMenuOrder();

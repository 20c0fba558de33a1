/*
 * Holds one static row per effect type and turns a type code into an effect, its name or its
 * parameter list. These lookups go through findEffectKind, which gives null for an unknown code;
 * effectIdentityOf indexes directly. Each row carries one function that constructs the effect and
 * one that casts a soundEffect to its concrete class and lists its fields. Row order and menu
 * positions are checked while compiling, so a misplaced row stops the build.
 */
#include "effects/effectTable.h"

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"

#include <algorithm>

namespace {

// Gives every row a constructor of the same signature. The class decides what lengthMs means:
// effectRepeat takes it as its period, effectNoise turns 0 into 3000.
template <class effect> std::unique_ptr<soundEffect> make(uint32_t lengthMs) {
    return std::make_unique<effect>(lengthMs);
}

// The result holds the address of the effect's own field, not a copy of its value, so it must not
// be used after the effect is gone.
effectParameter number(textId label, numberKind unit, int32_t& field) {
    return {effectParameter::shape::number, textOf(label).c_str(), unit, &field};
}
// The slots fill by position: nullptr takes the number slot so that the address lands in the curve
// slot.
effectParameter curve(formCurve& field) {
    return {effectParameter::shape::curve, textOf(textId::parameterShape).c_str(), kindTime, nullptr, &field};
}
effectParameter wavFile(std::optional<std::string>& field) {
    return {effectParameter::shape::wavFile,
            textOf(textId::parameterFile).c_str(),
            kindTime,
            nullptr,
            nullptr,
            &field};
}

// Every effect with a window over the sound ends with these two.
parameterList window(parameterList lines, int32_t& startMs, int32_t& lengthMs) {
    lines.push_back(number(textId::parameterStart, kindTime, startMs));
    lines.push_back(number(textId::parameterLength, kindTime, lengthMs));
    return lines;
}

// Shared by the amplify and acceleration rows, so both classes must derive from envelopeEffect.
parameterList envelope(soundEffect& e) {
    auto& a = static_cast<envelopeEffect&>(e);
    return window({number(textId::parameterStrength, kindPercent, a.strength), curve(a.curve)}, a.startMs,
                  a.lengthMs);
}

// Indexed by type code.
constexpr effectKind effectKinds[effectTypeCount] = {
    {{typeGenerate, true, textId::effectGenerateName},
     textId::addGenerateItem,
     0,
     make<effectGenerate>,
     [](soundEffect& e) {
         // The unchecked cast holds because effectParameters picks the row by the effect's own
         // typeCode; a row's cast must name the class its make constructs.
         auto& g = static_cast<effectGenerate&>(e);
         return window({number(textId::parameterFrequency, kindFrequency, g.frequencyHz),
                        number(textId::parameterStrength, kindPercent, g.strength), curve(g.curve)},
                       g.startMs, g.lengthMs);
     }},
    {{typeAmplify, false, textId::effectAmplifyName},
     textId::addAmplifyItem,
     4,
     make<effectAmplify>,
     envelope},
    {{typeAcceleration, false, textId::effectAccelerationName},
     textId::addAccelerationItem,
     5,
     make<effectAcceleraton>,
     envelope},
    {{typeRepeat, false, textId::effectRepeatName},
     textId::addRepeatItem,
     7,
     make<effectRepeat>,
     [](soundEffect& e) {
         auto& r = static_cast<effectRepeat&>(e);
         return parameterList{number(textId::parameterCount, kindCount, r.count),
                              number(textId::parameterPeriod, kindTime, r.periodMs),
                              number(textId::parameterStrength, kindPercent, r.strength)};
     }},
    {{typeNoise, true, textId::effectNoiseName},
     textId::addNoiseItem,
     3,
     make<effectNoise>,
     [](soundEffect& e) {
         auto& n = static_cast<effectNoise&>(e);
         return window({number(textId::parameterStrength, kindPercent, n.strength)}, n.startMs, n.lengthMs);
     }},
    {{typeReverse, false, textId::effectReverseName},
     textId::addReverseItem,
     6,
     make<effectReverse>,
     [](soundEffect& e) {
         auto& r = static_cast<effectReverse&>(e);
         return window({}, r.startMs, r.lengthMs);
     }},
    {{typeWavFile, true, textId::effectWavFileName},
     textId::addWavFileItem,
     1,
     make<effectWavFile>,
     [](soundEffect& e) {
         auto& w = static_cast<effectWavFile&>(e);
         // Spelled out rather than passed through window, because the file start sits between
         // start and length.
         return parameterList{wavFile(w.fileName), number(textId::parameterStart, kindTime, w.startMs),
                              number(textId::parameterFileStart, kindTime, w.fileStartMs),
                              number(textId::parameterLength, kindTime, w.lengthMs)};
     }},
    {{typeRecord, true, textId::effectRecordName},
     textId::addRecordItem,
     2,
     make<effectRecord>,
     [](soundEffect& e) {
         auto& r = static_cast<effectRecord&>(e);
         return window({}, r.startMs, r.lengthMs);
     }},
    {{typeEqualizer, false, textId::effectEqualizerName},
     textId::addEqualizerItem,
     8,
     make<effectEqualizer>,
     [](soundEffect& e) {
         auto& q = static_cast<effectEqualizer&>(e);
         return window({curve(q.curve)}, q.startMs, q.lengthMs);
     }},
};

// The table is looked up by type code: each entry must stand at its code's index.
constexpr bool indexedByTypeCode() {
    // Swapping the amplify and acceleration rows, for example, would put code 2 at index 1 and
    // give false.
    for (uint8_t code = 0; code < effectTypeCount; ++code)
        if (effectKinds[code].identity.typeCode != code)
            return false;
    return true;
}
static_assert(indexedByTypeCode(), "effectKinds must be in type code order");

// The track menu shows each effect once, its items in a row after the track items.
constexpr bool eachMenuPositionOnce() {
    // With nine rows for nine positions, a duplicate also leaves a gap: were noise moved from 3 to
    // 4, position 3 would count 0 and fail.
    for (uint8_t code = 0; code < effectTypeCount; ++code) {
        int found = 0;
        for (const effectKind& kind : effectKinds)
            found += kind.menuPosition == code ? 1 : 0;
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(eachMenuPositionOnce(), "the menu positions must be 0 to 8, each once");

} // namespace

// The range test precedes the indexing, so code 9 gives null. The pointer leads into the static
// table and must not be freed.
const effectKind* findEffectKind(uint8_t typeCode) {
    return typeCode < effectTypeCount ? &effectKinds[typeCode] : nullptr;
}

// Without a range test, the code must be below effectTypeCount. Effect constructors call this to
// hand their identity to soundEffect.
const effectIdentity& effectIdentityOf(effectTypeCode typeCode) {
    return effectKinds[typeCode].identity;
}

const char* effectDisplayName(uint8_t typeCode) {
    const effectKind* kind = findEffectKind(typeCode);
    return kind ? textOf(kind->identity.displayName).c_str() : nullptr;
}

// An unknown code gives null, so callers must test the result.
std::unique_ptr<soundEffect> createEffect(uint8_t typeCode, uint32_t lengthMs) {
    const effectKind* kind = findEffectKind(typeCode);
    return kind ? kind->construct(lengthMs) : nullptr;
}

parameterList effectParameters(soundEffect& effect) {
    const effectKind* kind = findEffectKind(effect.typeCode);
    return kind ? kind->parameters(effect) : parameterList{};
}

std::vector<const effectKind*> effectsInMenuOrder() {
    std::vector<const effectKind*> kinds;
    for (const effectKind& kind : effectKinds)
        kinds.push_back(&kind);
    // Positions are unique, so the sort meets no ties: generate, WAV file, record and noise come
    // first, at 0 to 3.
    std::sort(kinds.begin(), kinds.end(),
              [](const effectKind* a, const effectKind* b) { return a->menuPosition < b->menuPosition; });
    return kinds;
}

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

template <class effect> std::unique_ptr<soundEffect> make(uint32_t lengthMs) {
    return std::make_unique<effect>(lengthMs);
}

effectParameter number(const char* label, numberKind unit, int32_t& field) {
    return {effectParameter::shape::number, label, unit, &field};
}
effectParameter curve(formCurve& field) {
    return {effectParameter::shape::curve, "Форма", kindTime, nullptr, &field};
}
effectParameter wavFile(std::optional<std::string>& field) {
    return {effectParameter::shape::wavFile, "Файл", kindTime, nullptr, nullptr, &field};
}

// Every effect with a window over the sound ends with these two.
parameterList window(parameterList lines, int32_t& startMs, int32_t& lengthMs) {
    lines.push_back(number("Начало", kindTime, startMs));
    lines.push_back(number("Длина", kindTime, lengthMs));
    return lines;
}

parameterList envelope(soundEffect& e) {
    auto& a = static_cast<envelopeEffect&>(e);
    return window({number("Сила", kindPercent, a.strength), curve(a.curve)}, a.startMs, a.lengthMs);
}

// Indexed by type code.
constexpr effectKind effectKinds[effectTypeCount] = {
    {{typeGenerate, true, "Генератор"},
     "Генератор",
     0,
     make<effectGenerate>,
     [](soundEffect& e) {
         auto& g = static_cast<effectGenerate&>(e);
         return window({number("Частота", kindFrequency, g.frequencyHz),
                        number("Сила", kindPercent, g.strength), curve(g.curve)},
                       g.startMs, g.lengthMs);
     }},
    {{typeAmplify, false, "Усиление"}, "Усилить", 4, make<effectAmplify>, envelope},
    {{typeAcceleration, false, "Ускорение"}, "Ускорить", 5, make<effectAcceleraton>, envelope},
    {{typeRepeat, false, "Повтор"},
     "Повторить",
     7,
     make<effectRepeat>,
     [](soundEffect& e) {
         auto& r = static_cast<effectRepeat&>(e);
         return parameterList{number("Количество", kindCount, r.count),
                              number("Период", kindTime, r.periodMs),
                              number("Сила", kindPercent, r.strength)};
     }},
    {{typeNoise, true, "Зашумление"},
     "Шум",
     3,
     make<effectNoise>,
     [](soundEffect& e) {
         auto& n = static_cast<effectNoise&>(e);
         return window({number("Сила", kindPercent, n.strength)}, n.startMs, n.lengthMs);
     }},
    {{typeReverse, false, "Разворот"},
     "Разворот",
     6,
     make<effectReverse>,
     [](soundEffect& e) {
         auto& r = static_cast<effectReverse&>(e);
         return window({}, r.startMs, r.lengthMs);
     }},
    {{typeWavFile, true, "WAV файл"},
     "WAV файл",
     1,
     make<effectWavFile>,
     [](soundEffect& e) {
         auto& w = static_cast<effectWavFile&>(e);
         return parameterList{wavFile(w.fileName), number("Начало", kindTime, w.startMs),
                              number("Начало в файле", kindTime, w.fileStartMs),
                              number("Длина", kindTime, w.lengthMs)};
     }},
    {{typeRecord, true, "Звукозапись"},
     "Звукозапись",
     2,
     make<effectRecord>,
     [](soundEffect& e) {
         auto& r = static_cast<effectRecord&>(e);
         return window({}, r.startMs, r.lengthMs);
     }},
    {{typeEqualizer, false, "Эквалайзер"},
     "Эквалайзер",
     8,
     make<effectEqualizer>,
     [](soundEffect& e) {
         auto& q = static_cast<effectEqualizer&>(e);
         return window({curve(q.curve)}, q.startMs, q.lengthMs);
     }},
};

} // namespace

const effectKind* findEffectKind(uint8_t typeCode) {
    return typeCode < effectTypeCount ? &effectKinds[typeCode] : nullptr;
}

const effectIdentity& effectIdentityOf(effectTypeCode typeCode) {
    return effectKinds[typeCode].identity;
}

const char* effectDisplayName(uint8_t typeCode) {
    const effectKind* kind = findEffectKind(typeCode);
    return kind ? kind->identity.displayName : nullptr;
}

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
    std::sort(kinds.begin(), kinds.end(),
              [](const effectKind* a, const effectKind* b) { return a->menuPosition < b->menuPosition; });
    return kinds;
}

#include "engine/soundEffect.h"

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"

namespace {

template <class effect> std::unique_ptr<soundEffect> make(uint32_t lengthMs) {
    return std::make_unique<effect>(lengthMs);
}

struct effectKind {
    const char* displayName;
    std::unique_ptr<soundEffect> (*construct)(uint32_t lengthMs);
};

// Indexed by type code.
constexpr effectKind effectKinds[effectTypeCount] = {
    {"Генератор", make<effectGenerate>},    {"Усиление", make<effectAmplify>},
    {"Ускорение", make<effectAcceleraton>}, {"Повтор", make<effectRepeat>},
    {"Зашумление", make<effectNoise>},      {"Разворот", make<effectReverse>},
    {"WAV файл", make<effectWavFile>},      {"Звукозапись", make<effectRecord>},
    {"Эквалайзер", make<effectEqualizer>},
};

} // namespace

uint32_t soundEffect::outputLength(uint32_t inputMs) {
    auto own = static_cast<uint32_t>(lengthMs);
    return inputMs > own ? inputMs : own;
}

const char* soundEffect::displayName() const {
    return effectDisplayName(typeCode);
}

const char* effectDisplayName(uint8_t typeCode) {
    return typeCode < effectTypeCount ? effectKinds[typeCode].displayName : nullptr;
}

std::unique_ptr<soundEffect> createEffect(uint8_t typeCode, uint32_t lengthMs) {
    if (typeCode >= effectTypeCount)
        return nullptr;
    return effectKinds[typeCode].construct(lengthMs);
}

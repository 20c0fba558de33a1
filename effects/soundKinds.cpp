#include "effects/soundKinds.h"

#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRepeat.h"
#include "effects/effectTable.h"
#include "engine/soundProject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The recipes: each draws its numbers one statement at a time (the order of a call's arguments is
// the compiler's) from ranges that keep the kind recognisable. Lengths are
// milliseconds, frequencies hertz, strengths per cent; all stay below a quarter of the lowest
// sample rate, so a sound is the same kind at every rate.

template <class effect> effect& add(soundTrack& track, uint32_t lengthMs) {
    track.effects.push_back(std::make_unique<effect>(lengthMs));
    return static_cast<effect&>(*track.effects.back());
}

char shapeOf(seededRandom& dice, std::string_view shapes) {
    return shapes[size_t(dice.between(0, int32_t(shapes.size()) - 1))];
}

effectGenerate& tone(soundTrack& track, int32_t startMs, int32_t lengthMs, int32_t frequencyHz,
                     int32_t strength, char shape) {
    auto& generator = add<effectGenerate>(track, uint32_t(lengthMs));
    generator.startMs = startMs;
    generator.frequencyHz = frequencyHz;
    generator.strength = strength;
    fillFormCurve(generator.curve, shape);
    return generator;
}

// The amplifier at strength 100 over the window: the curve's 0 is the sound as it is, -32767
// silence.
effectAmplify& envelope(soundTrack& track, int32_t startMs, int32_t lengthMs, const formCurve& curve) {
    auto& amplifier = add<effectAmplify>(track, uint32_t(lengthMs));
    amplifier.startMs = startMs;
    amplifier.strength = 100;
    amplifier.curve = curve;
    return amplifier;
}

// A fall from the sound as it is to silence, bent by the point at knee.
formCurve dyingAway(seededRandom& dice, int32_t kneeLow, int32_t kneeHigh, int32_t kneeValue) {
    return curveThrough({{0, 0}, {dice.between(kneeLow, kneeHigh), kneeValue}, {1023, -32767}});
}

// A straight speed curve over the window: rising plays the end faster than the start, and so
// higher; falling the other way.
enum class sweep { rising, falling };
effectAcceleraton& speedSweep(soundTrack& track, int32_t lengthMs, int32_t strength, sweep way) {
    auto& speed = add<effectAcceleraton>(track, uint32_t(lengthMs));
    speed.strength = strength;
    fillFormCurve(speed.curve, way == sweep::rising ? 'p' : 'P');
    return speed;
}

// How long a straight sweep of the given strength makes lengthMs of sound: the speed runs from
// 1 - x to 1 + x (x = strength / 2000), which lasts atanh(x) / x times as long. The series keeps to
// the arithmetic every machine does alike.
int32_t sweptLength(int32_t lengthMs, int32_t strength) {
    const double x = strength / 2000.0, x2 = x * x;
    double factor = 0, power = 1;
    for (int n = 1; n <= 21; n += 2) {
        factor += power / n;
        power *= x2;
    }
    return static_cast<int32_t>(lengthMs * factor + 0.5);
}

soundTrack& newTrack(soundProject& project, trackNumbers& numbers) {
    project.tracks.push_back(std::make_unique<soundTrack>(numbers));
    return *project.tracks.back();
}

// Two short tones, the second higher, dying away.
void coin(soundTrack& track, seededRandom& dice) {
    const int32_t low = dice.between(700, 1300);
    const int32_t high = low * dice.between(125, 160) / 100;
    const int32_t firstMs = dice.between(70, 120), secondMs = dice.between(150, 300);
    const char shape = shapeOf(dice, "smq");
    const int32_t strength = dice.between(60, 85);
    tone(track, 0, firstMs, low, strength, shape);
    tone(track, firstMs, secondMs, high, strength, shape);
    envelope(track, firstMs, secondMs, dyingAway(dice, 100, 400, -6000));
}

// A tone whose pitch falls fast, dying away as fast.
void shot(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(180, 340), frequencyHz = dice.between(500, 1100);
    const int32_t strength = dice.between(60, 85);
    tone(track, 0, lengthMs, frequencyHz, strength, shapeOf(dice, "mpq"));
    envelope(track, 0, lengthMs, dyingAway(dice, 120, 400, -22000));
    speedSweep(track, lengthMs, dice.between(700, 1000), sweep::falling);
}

// Noise with its high frequencies cut, slowing and dying away over a long time.
void explosion(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(700, 1300);
    add<effectNoise>(track, uint32_t(lengthMs)).strength = dice.between(70, 100);
    auto& filter = add<effectEqualizer>(track, uint32_t(lengthMs));
    const int32_t passed = dice.between(25, 70);
    // The band that passes is lifted, as the cut takes most of the noise's power.
    filter.curve = curveThrough({{0, dice.between(12000, 24000)},
                                 {passed, dice.between(4000, 16000)},
                                 {passed + dice.between(20, 50), -32768},
                                 {1023, -32768}});
    envelope(track, 0, lengthMs,
             curveThrough({{0, 0},
                           {dice.between(40, 160), dice.between(-9000, -3000)},
                           {dice.between(400, 700), dice.between(-27000, -20000)},
                           {1023, -32767}}));
}

// A rising sweep played a few times, the whole climbing on.
void powerUp(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(90, 150), strength = dice.between(600, 1000);
    const int32_t frequencyHz = dice.between(300, 600), level = dice.between(55, 80);
    tone(track, 0, lengthMs, frequencyHz, level, shapeOf(dice, "mqs"));
    speedSweep(track, lengthMs, strength, sweep::rising);
    auto& repeat = add<effectRepeat>(track, uint32_t(sweptLength(lengthMs, strength)));
    repeat.count = dice.between(3, 5);
    repeat.strength = dice.between(80, 100);
    const int32_t repeatedMs = repeat.count * repeat.periodMs, climb = dice.between(200, 500);
    speedSweep(track, repeatedMs, climb, sweep::rising);
    envelope(track, 0, sweptLength(repeatedMs, climb),
             curveThrough({{0, 0}, {dice.between(700, 900), 0}, {1023, dice.between(-24000, -16000)}}));
}

// A short burst of noise dying away.
void hit(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(90, 190);
    add<effectNoise>(track, uint32_t(lengthMs)).strength = dice.between(50, 90);
    envelope(track, 0, lengthMs, dyingAway(dice, 60, 260, -20000));
}

// A tone whose pitch rises, fading at its end.
void jump(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(220, 360), strength = dice.between(500, 1000);
    const int32_t frequencyHz = dice.between(250, 500), level = dice.between(60, 85);
    tone(track, 0, lengthMs, frequencyHz, level, shapeOf(dice, "mqs"));
    speedSweep(track, lengthMs, strength, sweep::rising);
    envelope(track, 0, sweptLength(lengthMs, strength),
             curveThrough({{0, 0}, {dice.between(500, 750), dice.between(-6000, -2000)}, {1023, -32767}}));
}

// A very short high blip.
void select(soundTrack& track, seededRandom& dice) {
    const int32_t lengthMs = dice.between(40, 80), frequencyHz = dice.between(1500, 2600);
    const int32_t strength = dice.between(50, 80);
    tone(track, 0, lengthMs, frequencyHz, strength, shapeOf(dice, "smq"));
    envelope(track, 0, lengthMs, dyingAway(dice, 200, 600, -12000));
}

using recipe = void (*)(soundTrack&, seededRandom&);

struct kindEntry {
    soundKindInfo info;
    recipe build; // none for random, which takes another kind's
};

constexpr std::array<kindEntry, soundKindCount> kindTable = {{
    {{soundKind::coin, "coin", textId::kindCoin, 220, 420}, coin},
    {{soundKind::shot, "shot", textId::kindShot, 180, 400}, shot},
    {{soundKind::explosion, "explosion", textId::kindExplosion, 700, 1300}, explosion},
    {{soundKind::powerUp, "powerup", textId::kindPowerUp, 270, 1000}, powerUp},
    {{soundKind::hit, "hit", textId::kindHit, 90, 190}, hit},
    {{soundKind::jump, "jump", textId::kindJump, 220, 420}, jump},
    {{soundKind::select, "select", textId::kindSelect, 40, 80}, select},
    {{soundKind::random, "random", textId::kindRandom, 40, 1300}, nullptr},
}};

// Looked up by the kind's value: each entry must stand at its index.
constexpr bool indexedByKind() {
    for (size_t i = 0; i < kindTable.size(); ++i)
        if (size_t(kindTable[i].info.kind) != i)
            return false;
    return true;
}
static_assert(indexedByKind(), "kindTable must be in the order of soundKind");

const std::array<soundKindInfo, soundKindCount> kindInfos = [] {
    std::array<soundKindInfo, soundKindCount> infos{};
    for (size_t i = 0; i < kindTable.size(); ++i)
        infos[i] = kindTable[i].info;
    return infos;
}();

// The numbers of a random sound come from the seed after the one that chose its kind.
soundKind drawnKind(soundKind kind, seededRandom& dice) {
    if (kind != soundKind::random)
        return kind;
    return soundKind(dice.between(0, int32_t(soundKind::random) - 1));
}

int32_t boundOf(numberKind unit, bool highest, uint32_t sampleRate) {
    switch (unit) {
    case kindFrequency:
        return highest ? int32_t(std::min<uint32_t>(sampleRate / 2, std::numeric_limits<int32_t>::max())) : 1;
    case kindPercent:
        return highest ? 1000 : -1000;
    default:
        return highest ? std::numeric_limits<int32_t>::max() : 0;
    }
}

} // namespace

const std::array<soundKindInfo, soundKindCount>& soundKinds() {
    return kindInfos;
}

const soundKindInfo& soundKindOf(soundKind kind) {
    return kindInfos[size_t(kind)];
}

std::optional<soundKind> soundKindNamed(std::string_view commandName) {
    for (const soundKindInfo& info : kindInfos)
        if (info.commandName == commandName)
            return info.kind;
    return std::nullopt;
}

soundKind recipeKind(soundKind kind, uint64_t seed) {
    seededRandom dice(seed);
    return drawnKind(kind, dice);
}

void buildKindProject(soundProject& project, trackNumbers& numbers, soundKind kind, uint64_t seed) {
    seededRandom dice(seed);
    const soundKind made = drawnKind(kind, dice);
    kindTable[size_t(made)].build(newTrack(project, numbers), dice);
}

void mutateProject(soundProject& project, uint64_t seed, uint32_t sampleRate) {
    seededRandom dice(seed);
    for (auto& track : project.tracks) {
        for (auto& effect : track->effects) {
            for (const effectParameter& p : effectParameters(*effect)) {
                // A count changed by one is no small change, and an endless one must stay endless.
                if (p.kind != effectParameter::shape::number || p.unit == kindCount || *p.number == 0)
                    continue;
                // Up to five per cent either way, in steps the arithmetic of every machine agrees on.
                const double factor = 1.0 + (dice.unit() * 2.0 - 1.0) * 0.05;
                const double moved = std::round(double(*p.number) * factor);
                const double low = boundOf(p.unit, false, sampleRate),
                             high = boundOf(p.unit, true, sampleRate);
                *p.number = static_cast<int32_t>(std::clamp(moved, low, high));
            }
        }
    }
}

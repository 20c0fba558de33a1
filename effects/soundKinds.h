#pragma once
// Sounds by kind: recipes that build a new project of a recognisable kind of sound (a coin, a shot,
// an explosion, ...) from the program's own effects, their numbers drawn from a seed, and the
// small random change of a whole project. The same seed gives the same project on every machine.

#include "base/texts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class soundProject;
class trackNumbers;

// splitmix64: small, fast and the same everywhere; the C library's rand() is neither seeded
// here nor the same on every system.
class seededRandom {
public:
    explicit seededRandom(uint64_t seed) : state(seed) {}

    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A whole number from low to high, both included.
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(next() % (uint64_t(int64_t(high) - low) + 1));
    }
    // A number in [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state;
};

enum class soundKind : uint8_t { coin, shot, explosion, powerUp, hit, jump, select, random };
inline constexpr size_t soundKindCount = 8;

struct soundKindInfo {
    soundKind kind;
    std::string_view commandName; // what `velmo new --kind` takes
    textId name;                  // the menu's item and the project's name
    // How long the rendered sound of the kind lasts, in milliseconds, at any sample rate.
    uint32_t shortestMs, longestMs;
};

// Every kind, in the menu's order.
const std::array<soundKindInfo, soundKindCount>& soundKinds();
const soundKindInfo& soundKindOf(soundKind kind);
std::optional<soundKind> soundKindNamed(std::string_view commandName);

// The kind whose recipe the seed makes: the kind itself, or for random the one the seed picks.
soundKind recipeKind(soundKind kind, uint64_t seed);
// Fills a freshly constructed project with the tracks of the kind, drawn from the seed, its tracks
// numbered by numbers. The project's name is the caller's.
void buildKindProject(soundProject& project, trackNumbers& numbers, soundKind kind, uint64_t seed);

// Moves every number of the project's effects by a few per cent, each within its field's range (a
// frequency up to half the sample rate); zeros, the repeat counts and the forms stay as they are,
// so that the sound keeps its shape and an endless repeat stays endless.
void mutateProject(soundProject& project, uint64_t seed, uint32_t sampleRate);

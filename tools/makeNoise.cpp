// Writes noise.pcm: raw signed 16-bit little-endian mono white noise, enough for ten seconds at
// 44100 Hz and the one sample after which the noise source rewinds. The same file every build.

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeNoise OUTPUT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr uint32_t samples = 441001;
    uint32_t state = 0x9E3779B9u; // xorshift32: fast, deterministic, flat spectrum
    bool ok = true;
    for (uint32_t i = 0; i < samples && ok; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        auto value = static_cast<int16_t>(int32_t(state % 65535u) - 32767);
        unsigned char bytes[2] = {static_cast<unsigned char>(uint16_t(value)),
                                  static_cast<unsigned char>(uint16_t(value) >> 8)};
        ok = std::fwrite(bytes, 1, 2, out) == 2;
    }
    if (std::fclose(out) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

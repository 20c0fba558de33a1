#pragma once
// Four floats as one vector of the compiler's, read and written at any alignment, for the loops of
// the FFT and the equalizer that do the same steps on four values at once.

#include <cstring>

typedef float float4 __attribute__((vector_size(16)));

inline float4 load4(const float* p) {
    float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, float4 v) {
    std::memcpy(p, &v, sizeof v);
}

#pragma once
// In-place radix-2 complex FFT on n interleaved (re, im) single-precision points, n a power of two
// of at least 2. Forward: X[k] = sum x[m] e^(+2 pi i mk/n); inverse: (1/n) sum X[m] e^(-2 pi i mk/n).

#include <cstddef>

enum class fftDirection { forward, inverse };

void complexFft(float* data, size_t n, fftDirection direction);

#pragma once
// How many cores this process may run on: those of its affinity mask, which a taskset, a
// container or a CI limit narrows, rather than those the machine has.

#include <cstddef>

// The cores in the calling thread's affinity mask, at least 1; the machine's count where the mask
// cannot be read.
size_t usableCores();

#include "base/usableCores.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <thread>

size_t usableCores() {
    // A machine with more cores than the mask holds refuses it with EINVAL: the mask grows until it
    // fits.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* mask = CPU_ALLOC(cpus);
        if (!mask)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, mask);
        const int got = sched_getaffinity(0, bytes, mask);
        const int count = got == 0 ? CPU_COUNT_S(bytes, mask) : 0;
        const int error = errno;
        CPU_FREE(mask);
        if (got == 0)
            return size_t(std::max(count, 1));
        if (error != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

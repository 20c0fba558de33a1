#pragma once
// A test's way to run as a taskset or a container would run the program: on fewer cores.

#include <sched.h>

// Narrows the calling thread to the first cores of its mask for the object's life, as a taskset or
// a container would narrow the process; 0 cores leave the mask as it is.
class narrowedAffinity {
public:
    explicit narrowedAffinity(int cores) {
        CPU_ZERO(&before);
        if (cores <= 0 || sched_getaffinity(0, sizeof before, &before) != 0)
            return;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu)
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &narrow);
                ++kept;
            }
        narrowed = CPU_COUNT(&narrow) == cores && sched_setaffinity(0, sizeof narrow, &narrow) == 0;
    }
    ~narrowedAffinity() {
        if (narrowed)
            sched_setaffinity(0, sizeof before, &before);
    }
    bool done() const { return narrowed; }

private:
    cpu_set_t before;
    bool narrowed = false;
};

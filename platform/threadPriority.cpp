/*
 * Puts the calling thread under SCHED_FIFO at its top priority, and on destruction restores the
 * saved policy and priority if that worked; both ends must run on the same thread.
 */
#include "platform/threadPriority.h"

#include <pthread.h>
#include <sched.h>

raisedThreadPriority::raisedThreadPriority() {
    sched_param old{};
    if (pthread_getschedparam(pthread_self(), &oldPolicy, &old) != 0)
        return;
    oldPriority = old.sched_priority;
    sched_param highest{};
    highest.sched_priority = sched_get_priority_max(SCHED_FIFO);
    changed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &highest) == 0;
}

raisedThreadPriority::~raisedThreadPriority() {
    if (!changed)
        return;
    sched_param old{};
    old.sched_priority = oldPriority;
    pthread_setschedparam(pthread_self(), oldPolicy, &old);
}

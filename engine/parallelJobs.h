#pragma once
// Shares the work over [0, total) out to threads, in jobs of a fixed size taken in turn, so that a
// slow job holds up no other.

#include <cstddef>
#include <cstdint>
#include <functional>

// The threads worth starting for jobs jobs: one per core the process may run on, at most 16, one
// on a single core.
size_t threadsForJobs(uint64_t jobs);

// Calls work(first, count, worker) for every job [first, first + count) of [0, total), each job
// jobSize long but the last, on up to threads threads (this one among them); worker is the index
// of the calling thread, below threads. With fewer threads than asked for (the system refused
// more), the others take all the jobs. Returns when every job is done.
void runJobs(uint64_t total, uint64_t jobSize, size_t threads,
             const std::function<void(uint64_t first, size_t count, size_t worker)>& work);

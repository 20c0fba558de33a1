/*
 * Workers draw jobs from one shared counter until it passes total, with the calling thread as
 * worker 0, so the work gets done even when no helper starts.
 */
#include "engine/parallelJobs.h"

#include "base/usableCores.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t mostThreads = 16;

} // namespace

size_t threadsForJobs(uint64_t jobs) {
    size_t cores = usableCores();
    return size_t(std::clamp<uint64_t>(std::min<uint64_t>(jobs, cores), 1, mostThreads));
}

void runJobs(uint64_t total, uint64_t jobSize, size_t threads,
             const std::function<void(uint64_t first, size_t count, size_t worker)>& work) {
    if (total == 0)
        return;
    std::atomic<uint64_t> next{0};
    auto takeJobs = [&](size_t worker) {
        // Each fetch_add claims one job: total 10 and jobSize 4 give starts 0, 4 and 8, the last
        // with 2 items. jobSize must be above 0, or the counter never moves.
        for (uint64_t first; (first = next.fetch_add(jobSize)) < total;)
            work(first, size_t(std::min(jobSize, total - first)), worker);
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads > 0 ? threads - 1 : 0);
        for (size_t worker = 1; worker < threads; ++worker)
            helpers.emplace_back(takeJobs, worker);
    } catch (const std::system_error&) {
        // no more threads: those running take the rest
    } catch (const std::bad_alloc&) {
        // likewise
    }
    takeJobs(0);
    // The helpers use next and work by reference, so they must end before this returns.
    for (auto& helper : helpers)
        helper.join();
}

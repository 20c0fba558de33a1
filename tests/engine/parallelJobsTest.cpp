// Jobs shared out over threads: each sample of the range in exactly one job, whatever the count of
// threads, one thread included.

#include "engine/parallelJobs.h"
#include "base/usableCores.h"
#include "narrowedAffinity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct jobsCase {
    uint64_t total, jobSize;
    size_t threads;
};

TEST(parallelJobs, coverTheRangeOnceInJobsOfTheirSize) {
    // 1001 samples in jobs of 64 make 15 full jobs (960 samples) and a last one of 41; 100000 in
    // jobs of 4096 make 25 jobs for 16 threads, so threads must take more than one.
    const jobsCase cases[] = {{0, 10, 4},    {1, 10, 4},    {10, 10, 4},
                              {1001, 64, 1}, {1001, 64, 3}, {100000, 4096, 16}};
    for (const jobsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " in jobs of " << c.jobSize << " on " << c.threads);
        // The counters start at zero. The spare one keeps the array from being empty when total is
        // 0.
        auto covered = std::make_unique<std::atomic<int>[]>(size_t(c.total) + 1);
        std::mutex lock;
        std::vector<size_t> workers;
        runJobs(c.total, c.jobSize, c.threads, [&](uint64_t first, size_t count, size_t worker) {
            EXPECT_EQ(first % c.jobSize, 0u);
            EXPECT_EQ(count, std::min(c.jobSize, c.total - first));
            for (uint64_t i = first; i < first + count; ++i)
                ++covered[i];
            // Jobs run at the same time on several threads: the counters are atomic, but the
            // vector needs the lock.
            std::lock_guard<std::mutex> hold(lock);
            workers.push_back(worker);
        });
        for (uint64_t i = 0; i < c.total; ++i)
            ASSERT_EQ(covered[i], 1) << "sample " << i;
        for (size_t worker : workers)
            EXPECT_LT(worker, c.threads);
    }
}

TEST(parallelJobs, threadsAreOneAtLeastAndNeverMoreThanTheJobs) {
    EXPECT_EQ(threadsForJobs(0), 1u);
    EXPECT_EQ(threadsForJobs(1), 1u);
    EXPECT_LE(threadsForJobs(3), 3u);
    EXPECT_LE(threadsForJobs(1000), 16u);
    EXPECT_GE(threadsForJobs(1000), 1u);
}

TEST(parallelJobs, threadsFollowTheCoresTheProcessMayRunOn) {
    for (int cores : {1, 2, 3}) {
        SCOPED_TRACE(cores);
        // Restores the mask at the end of each round, so the next round narrows the full mask
        // again and the checks after the loop see all cores.
        narrowedAffinity narrow(cores);
        // Narrowing to 2 or 3 fails where the thread has fewer cores; that round is passed over.
        if (!narrow.done()) {
            EXPECT_GT(cores, 1) << "a thread may always be narrowed to one of its cores";
            continue;
        }
        EXPECT_EQ(usableCores(), size_t(cores));
        EXPECT_EQ(threadsForJobs(1000), size_t(cores));
        EXPECT_EQ(threadsForJobs(1), 1u);
    }
    const size_t all = usableCores();
    EXPECT_GE(all, 1u);
    EXPECT_EQ(threadsForJobs(1000), std::min<size_t>(all, 16));
}

// A process started on one core (as under taskset) makes one thread however many the machine has.
TEST(parallelJobs, aProcessStartedOnOneCoreRunsOneThread) {
    // The narrowing happens in the child, so the test program keeps its cores. The child leaves by
    // _exit, without running the parent's exit handlers: 0 is success, 1 a wrong count, 2 a mask
    // that could not be set.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        sched_getaffinity(0, sizeof one, &one);
        // Finds the lowest core the child may use; core 0 need not be among them.
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &one))
            ++first;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            _exit(2);
        _exit(threadsForJobs(1000) == 1 && usableCores() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

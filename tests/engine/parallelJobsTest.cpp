// Jobs shared out over threads: each sample of the range in exactly one job, whatever the count of
// threads, one thread included.

#include "engine/parallelJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct jobsCase {
    uint64_t total, jobSize;
    size_t threads;
};

TEST(parallelJobs, coverTheRangeOnceInJobsOfTheirSize) {
    const jobsCase cases[] = {{0, 10, 4},    {1, 10, 4},    {10, 10, 4},
                              {1001, 64, 1}, {1001, 64, 3}, {100000, 4096, 16}};
    for (const jobsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " in jobs of " << c.jobSize << " on " << c.threads);
        auto covered = std::make_unique<std::atomic<int>[]>(size_t(c.total) + 1);
        std::mutex lock;
        std::vector<size_t> workers;
        runJobs(c.total, c.jobSize, c.threads, [&](uint64_t first, size_t count, size_t worker) {
            EXPECT_EQ(first % c.jobSize, 0u);
            EXPECT_EQ(count, std::min(c.jobSize, c.total - first));
            for (uint64_t i = first; i < first + count; ++i)
                ++covered[i];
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

} // namespace

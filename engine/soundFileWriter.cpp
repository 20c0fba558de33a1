#include "engine/soundFileWriter.h"

#include "engine/parallelJobs.h"
#include "engine/sampleBuffer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// The first failure of the jobs of one pass; the others stop at their next job.
class firstFailure {
public:
    bool any() const { return failed.load(std::memory_order_acquire); }
    void keep(const failure& problem) {
        std::lock_guard<std::mutex> guard(lock);
        if (!held)
            held = problem;
        failed.store(true, std::memory_order_release);
    }
    result<void> outcome() const {
        if (held)
            return *held;
        return success();
    }

private:
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::optional<failure> held;
};

} // namespace

result<void> writeWholeSound(soundFileWriter& writer, const std::string& path, float* samples, uint32_t rate,
                             uint64_t count, double scale) {
    if (result<void> begun = writer.begin(path, rate, count); !begun)
        return begun;
    // Pieces large enough that each goes to the file in one call, straight from its memory.
    constexpr uint64_t pieceSamples = uint64_t(1) << 19;
    firstFailure problem;
    runJobs(count, pieceSamples, threadsForJobs(count / pieceSamples), [&](uint64_t first, size_t n, size_t) {
        if (problem.any())
            return;
        if (result<void> written = writer.write(first, samples + first, n, scale); !written)
            problem.keep(written.error());
    });
    if (problem.any())
        return problem.outcome();
    return writer.finish();
}

result<void> writeMadeSound(soundFileWriter& writer, const std::string& path, uint32_t rate, uint64_t count,
                            const pieceMaker& make, const scaleRule& scaleFor) {
    if (result<void> begun = writer.begin(path, rate, count); !begun)
        return begun;
    // Each job's samples go to their place in the file in one call, from a buffer of the job's own.
    constexpr uint64_t jobSamples = 8 * soundPieceSamples;
    const size_t threads = threadsForJobs(count / jobSamples + 1);
    firstFailure problem;
    std::vector<float> largest(threads, 0.0f);
    auto writePass = [&](double scale) {
        runJobs(count, jobSamples, threads, [&](uint64_t first, size_t n, size_t worker) {
            if (problem.any())
                return;
            float block[jobSamples];
            for (size_t done = 0; done < n; done += soundPieceSamples) {
                size_t m = std::min(n - done, soundPieceSamples);
                make(first + done, block + done, m);
                largest[worker] = std::max(largest[worker], largestMagnitude(block + done, m));
            }
            if (result<void> written = writer.write(first, block, n, scale); !written)
                problem.keep(written.error());
        });
    };
    // Most sounds need no scaling and are made once; a loud one is made again over the pages the
    // first pass left, before the file is complete.
    writePass(1.0);
    const double scale = scaleFor(*std::max_element(largest.begin(), largest.end()));
    if (!problem.any() && scale != 1.0)
        writePass(scale);
    if (problem.any())
        return problem.outcome();
    return writer.finish();
}

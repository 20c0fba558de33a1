#include "effects/effectRecord.h"

#include "effects/effectReverse.h"
#include "engine/captureService.h"
#include "engine/renderContext.h"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

namespace {

// What the capture thread hands over: the samples first, then the flag that says they are there.
struct recording {
    std::vector<int16_t> samples;
    std::atomic<bool> done{false};
    std::atomic<bool> outOfMemory{false};
};

bool failToStart(renderContext& context) {
    context.showMessage(textOf(textId::recorderNotStarted), messageIcon::error);
    return false;
}

} // namespace

bool effectRecord::process(sampleBuffer& buffer, renderContext& context) {
    captureService* capture = context.capture;
    if (!capture) {
        context.showMessage(textOf(textId::noCaptureDevice), messageIcon::information);
        return failToStart(context);
    }
    // The analyser's capture is open: two captures must not share the one device.
    if (capture->captureOpen()) {
        context.showMessage(textOf(textId::recordingWhileAnalysing), messageIcon::error);
        return false;
    }
    // In 64 bits, as every effect maps its window: in 32 the length and the start wrap past about
    // 97 s at 44100 Hz and the recording lands short and early without a word. No field is
    // corrected here, so a negative one reads as a length no sound can have and is refused.
    const uint32_t rate = context.sampleRate;
    const uint64_t wanted = msToSamples(static_cast<uint32_t>(lengthMs), rate);
    const uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    if (wanted > maxSampleCount || startSample + wanted > maxSampleCount) {
        context.reportTooLong();
        return failToStart(context);
    }
    // Two bytes a sample; within maxSampleCount the size fits the capture's 32 bits.
    const auto bytes = static_cast<uint32_t>(uint64_t(static_cast<uint32_t>(lengthMs)) * rate / 500);
    auto taken = std::make_shared<recording>();
    if (bytes >= 2) {
        if (!context.fits(bytes)) {
            context.reportOutOfMemory();
            return failToStart(context);
        }
        auto copy = [taken](const int16_t* samples, uint32_t count) {
            try {
                taken->samples.assign(samples, samples + count / 2);
            } catch (const std::bad_alloc&) {
                taken->outOfMemory.store(true, std::memory_order_release);
                return false;
            }
            taken->done.store(true, std::memory_order_release);
            return false; // one buffer is the whole recording
        };
        if (!capture->startCapture(rate, 16, bytes, copy)) {
            capture->stopCapture();
            return failToStart(context);
        }
        uint64_t tries = static_cast<uint32_t>(lengthMs) / 100 + 20;
        while (!taken->done.load(std::memory_order_acquire)) {
            capture->sleepMs(100);
            if (--tries == 0 || taken->outOfMemory.load(std::memory_order_acquire)) {
                capture->stopCapture();
                // Shown here: the capture thread has no window to show it on.
                if (taken->outOfMemory.load(std::memory_order_acquire))
                    context.reportOutOfMemory();
                return false;
            }
        }
        capture->stopCapture();
    } else {
        taken->done.store(true);
    }

    const std::vector<int16_t>& recorded = taken->samples;
    const uint64_t end = recorded.size() + startSample;
    if (end > buffer.size()) {
        if (result<void> grown = context.grow(buffer, end); !grown)
            return context.report(grown.error());
    }
    for (size_t i = 0; i < recorded.size(); ++i)
        buffer[startSample + i] = float(recorded[i]) + buffer[startSample + i];
    return true;
}

bool effectRecord::save(std::FILE* file) const {
    return saveWindow(file, startMs, lengthMs);
}

bool effectRecord::load(std::FILE* file) {
    return loadWindow(file, startMs, lengthMs);
}

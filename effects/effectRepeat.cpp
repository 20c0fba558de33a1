#include "effects/effectRepeat.h"

#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Where the copies land and how loud, worked out once for either way of rendering.
struct repeatPlan {
    uint64_t oldCount = 0, newCount = 0, period = 0;
    // With a period of 0 every copy lands on the first one, and they add up to total.
    float total = 0.0f;
    uint32_t copies = 0;
    float strength = 0.0f;
};

struct repeatCopy {
    uint64_t offset, count;
    float gain;
};

// Calls each(copy) for every copy that adds to the sound, first to last. Every copy is cut at the
// end of the new sound: with a negative period the wrapped length may end before the last copy
// does.
template <class Each> void forEachCopy(const repeatPlan& plan, Each each) {
    if (plan.period == 0)
        return;
    float gain = 1.0f;
    uint64_t offset = 0;
    for (uint32_t c = 0; c < plan.copies && offset < plan.newCount && gain != 0.0f; ++c) {
        each(repeatCopy{offset, std::min(plan.newCount - offset, plan.oldCount), gain});
        offset += plan.period;
        gain = (plan.strength * gain) * 0.01f;
    }
}

// False when the length cannot be had.
bool planRepeat(const effectRepeat& effect, uint64_t oldCount, uint32_t rate, repeatPlan& plan) {
    auto copies = static_cast<uint32_t>(effect.count);
    auto periodField = static_cast<uint32_t>(effect.periodMs);
    uint64_t period = 0, added = 0;
    if (effect.periodMs < 0) {
        // The period is not corrected; a negative one keeps the lengths its 32-bit products have
        // always given it.
        period = wrappedMsToSamples(periodField, rate);
        added = ((copies - 1) * periodField * rate) / 1000;
    } else {
        // (copies - 1) * period * rate / 1000, rounded once as before; a product beyond 64 bits is
        // far beyond any sound that can be held.
        period = msToSamples(periodField, rate);
        uint64_t product = 0;
        if (__builtin_mul_overflow(uint64_t(copies - 1), uint64_t(periodField) * rate, &product))
            return false;
        added = product / 1000;
    }
    plan.oldCount = oldCount;
    plan.newCount = oldCount + added;
    plan.period = period;
    plan.copies = copies;
    plan.strength = float(effect.strength);
    if (period == 0) {
        float gain = 1.0f;
        float strength = plan.strength;
        // The sum stops changing once the gain has died out or overflowed; at -100 % the copies
        // cancel in pairs.
        float total = 0.0f;
        if (effect.strength == -100)
            total = float(copies % 2);
        for (uint32_t c = 0; c < copies && effect.strength != -100 && gain != 0.0f && std::isfinite(total);
             ++c) {
            float next = gain + total;
            if (next == total && std::fabs(strength) >= 100.0f)
                break; // the gains no longer fall and no longer count
            total = next;
            gain = (strength * gain) * 0.01f;
        }
        plan.total = total;
    }
    return true;
}

class repeatedStream : public soundStream {
public:
    repeatedStream(std::unique_ptr<soundStream> input, const repeatPlan& plan)
        : soundStream(plan.newCount), input(std::move(input)), period(plan.period), total(plan.total) {
        forEachCopy(plan, [this](const repeatCopy& copy) { copies.push_back(copy); });
    }

private:
    void make(uint64_t from, float* out, size_t n) const override {
        if (period == 0) {
            input->read(from, out, n);
            for (size_t j = 0; j < n; ++j)
                out[j] = total * out[j];
            return;
        }
        std::fill(out, out + n, 0.0f);
        float piece[streamPiece];
        for (const auto& copy : copies) {
            uint64_t first = std::max(from, copy.offset);
            uint64_t end = std::min(from + n, copy.offset + copy.count);
            for (uint64_t at = first; at < end; at += streamPiece) {
                size_t m = size_t(std::min<uint64_t>(streamPiece, end - at));
                input->read(at - copy.offset, piece, m);
                float* target = out + (at - from);
                for (size_t j = 0; j < m; ++j)
                    target[j] = copy.gain * piece[j] + target[j];
            }
        }
    }

    std::unique_ptr<soundStream> input;
    uint64_t period;
    float total;
    std::vector<repeatCopy> copies;
};

} // namespace

bool effectRepeat::process(sampleBuffer& buffer, renderContext& context) {
    repeatPlan plan;
    sampleBuffer repeated;
    if (!planRepeat(*this, buffer.size(), context.sampleRate, plan))
        return context.reportTooLong();
    if (result<void> taken = context.allocate(repeated, plan.newCount); !taken)
        return context.report(taken.error());

    const float* old = buffer.data();
    float* out = repeated.data();
    if (plan.period == 0) {
        uint64_t n = std::min(plan.oldCount, plan.newCount);
        for (uint64_t j = 0; j < n; ++j)
            out[j] = plan.total * old[j];
    }
    forEachCopy(plan, [old, out](const repeatCopy& copy) {
        float* target = out + copy.offset;
        for (uint64_t j = 0; j < copy.count; ++j)
            target[j] = copy.gain * old[j] + target[j];
    });
    buffer.swap(repeated);
    return true;
}

std::unique_ptr<soundStream> effectRepeat::makeStream(std::unique_ptr<soundStream> input,
                                                      renderContext& context) {
    repeatPlan plan;
    if (!planRepeat(*this, input->length(), context.sampleRate, plan) || plan.newCount > maxSampleCount) {
        context.reportTooLong();
        return nullptr;
    }
    return std::make_unique<repeatedStream>(std::move(input), plan);
}

bool effectRepeat::save(std::FILE* file) const {
    return writeI32(file, count) && writeI32(file, periodMs) && writeI32(file, strength);
}

bool effectRepeat::load(std::FILE* file) {
    return readI32(file, count) && readI32(file, periodMs) && readI32(file, strength);
}

uint32_t effectRepeat::outputLength(uint32_t inputMs) const {
    uint32_t copies = count < 1 ? 1 : static_cast<uint32_t>(count);
    return inputMs + static_cast<uint32_t>(periodMs) * (copies - 1);
}

#include "effects/effectGenerate.h"

#include "effects/effectTable.h"
#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

effectGenerate::effectGenerate(uint32_t lengthMs)
    : soundEffect(effectIdentityOf(typeGenerate), lengthMs ? lengthMs : 3000) {
    fillFormCurve(curve, 's');
}

namespace {

// Walks count steps of phase += step, handing emit(i, first, added, run) each stretch of run phases
// from sample i on that are first + j * added exactly, and leaves phase at the next one.
template <class Emit> void walkPhases(uint64_t count, double& phase, double step, Emit emit) {
    uint64_t i = 0;
    while (i < count) {
        double next = phase + step;
        int exponent = 0;
        std::frexp(phase, &exponent); // phase in [2^(exponent - 1), 2^exponent)
        double top = std::ldexp(1.0, exponent);
        double unit = std::ldexp(1.0, exponent - 53);
        // Both differences are exact: the step rounded to the phase's unit, and what rounding
        // took from it; a step halfway between two units rounds to even, which varies.
        double added = next - phase;
        bool halfway = std::fabs(step - added) * 2.0 == unit;
        uint64_t run = 0;
        if (phase >= step && !halfway) {
            if (added == 0.0) {
                run = count - i; // too small a step to move the phase ever again
            } else {
                double room = (top - phase - 2.0 * step) / added;
                run = room > 0.0 ? uint64_t(std::min(room, double(count - i))) : 0;
            }
        }
        if (run < 2) {
            emit(i, phase, 0.0, uint64_t(1));
            phase = next;
            ++i;
            continue;
        }
        // j * added and phase + j * added are multiples of the unit below top: exact.
        emit(i, phase, added, run);
        phase += double(run) * added;
        i += run;
    }
}

} // namespace

void fillPhases(double* phases, size_t count, double& phase, double step) {
    walkPhases(count, phase, step, [phases](uint64_t i, double first, double added, uint64_t run) {
        for (uint64_t j = 0; j < run; ++j)
            phases[i + j] = first + double(j) * added;
    });
}

void advancePhase(double& phase, uint64_t count, double step) {
    walkPhases(count, phase, step, [](uint64_t, double, double, uint64_t) {});
}

void effectGenerate::correctFrequency(uint32_t rate, renderContext& context) {
    if (static_cast<uint32_t>(frequencyHz) > rate / 2) {
        frequencyHz = static_cast<int32_t>(rate / 2);
        context.paramsCorrected = true;
    }
    if (frequencyHz < 1) {
        frequencyHz = 1;
        context.paramsCorrected = true;
    }
}

namespace {

// The curve at the tone's strength: each entry's product, the same for every sample that reads it.
using scaledCurve = std::array<float, formCurveSize>;

scaledCurve scaledBy(const formCurve& curve, float gain) {
    scaledCurve scaled;
    for (int k = 0; k < formCurveSize; ++k)
        scaled[size_t(k)] = float(curve[size_t(k)]) * gain;
    return scaled;
}

// Adds n samples of the tone, from the one whose phase is phase on, into out.
void addTone(float* out, size_t n, double phase, double step, const scaledCurve& scaled) {
    walkPhases(n, phase, step, [out, &scaled](uint64_t i, double first, double added, uint64_t run) {
        float* to = out + i;
        // Below 2^31 the phase's 32-bit truncation is its 64-bit one, and vector instructions
        // make it for several samples at once; the curve is then read one sample at a time.
        if (first + double(run) * added < 2147483648.0) {
            int32_t entries[streamPiece];
            // No run is longer than a sound, so its sample numbers fit in 32 bits too.
            for (int32_t done = 0; uint64_t(done) < run; done += int32_t(streamPiece)) {
                auto m = int32_t(std::min<uint64_t>(streamPiece, run - uint64_t(done)));
                for (int32_t j = 0; j < m; ++j)
                    entries[j] = static_cast<int32_t>(first + double(done + j) * added);
                float* at = to + done;
                for (int32_t j = 0; j < m; ++j)
                    at[j] = scaled[uint32_t(entries[j]) & (formCurveSize - 1)] + at[j];
            }
            return;
        }
        for (uint64_t j = 0; j < run; ++j) {
            // The phase stays far below 2^63, where the signed conversion (one instruction)
            // truncates as the unsigned one does.
            auto k =
                static_cast<uint64_t>(static_cast<int64_t>(first + double(j) * added)) & (formCurveSize - 1);
            to[j] = scaled[k] + to[j];
        }
    });
}

// The phase of every strideth sample is kept, so that a stretch anywhere in the tone starts from
// the nearest one before it instead of from the tone's beginning.
constexpr uint64_t phaseStride = 4096;

class toneStream : public soundStream {
public:
    toneStream(std::unique_ptr<soundStream> input, uint64_t start, uint64_t end, double step,
               const scaledCurve& scaled)
        : soundStream(end), input(std::move(input)), start(start), step(step), scaled(scaled) {
        double phase = 0.0;
        for (uint64_t at = 0; at < end - start; at += phaseStride) {
            stridePhases.push_back(phase);
            advancePhase(phase, std::min(phaseStride, end - start - at), step);
        }
    }

private:
    void make(uint64_t from, float* out, size_t n) const override {
        input->read(from, out, n);
        uint64_t first = std::max(from, start);
        if (first >= from + n)
            return;
        uint64_t offset = first - start;
        double phase = stridePhases[offset / phaseStride];
        advancePhase(phase, offset % phaseStride, step);
        addTone(out + (first - from), size_t(from + n - first), phase, step, scaled);
    }

    std::unique_ptr<soundStream> input;
    uint64_t start;
    double step;
    scaledCurve scaled;
    std::vector<double> stridePhases;
};

} // namespace

std::unique_ptr<soundStream> effectGenerate::makeStream(std::unique_ptr<soundStream> input,
                                                        renderContext& context) {
    uint32_t rate = context.sampleRate;
    correctFrequency(rate, context);
    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (endSample > maxSampleCount) {
        context.reportTooLong();
        return nullptr;
    }
    if (!context.fits((endSample / phaseStride + 1) * sizeof(double))) {
        context.reportOutOfMemory();
        return nullptr;
    }
    double step = double(frequencyHz) / double(rate) * 1024.0;
    return std::make_unique<toneStream>(std::move(input), startSample, endSample, step,
                                        scaledBy(curve, static_cast<float>(strength * 0.01)));
}

bool effectGenerate::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    correctFrequency(rate, context);

    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (result<void> grown = context.grow(buffer, endSample); !grown)
        return context.report(grown.error());

    double step = double(frequencyHz) / double(rate) * 1024.0;
    if (endSample > startSample)
        addTone(buffer.data() + startSample, size_t(endSample - startSample), 0.0, step,
                scaledBy(curve, static_cast<float>(strength * 0.01)));
    buffer.resize(endSample);
    return true;
}

bool effectGenerate::save(std::FILE* file) const {
    return writeI32(file, startMs) && writeI32(file, lengthMs) && writeI32(file, strength) &&
           writeI32(file, frequencyHz) && writeCurve(file, curve);
}

bool effectGenerate::load(std::FILE* file) {
    return readI32(file, startMs) && readI32(file, lengthMs) && readI32(file, strength) &&
           readI32(file, frequencyHz) && readCurve(file, curve);
}

#include "effects/effectGenerate.h"

#include "effects/effectTable.h"
#include "engine/binaryIo.h"
#include "engine/renderContext.h"

#include <algorithm>
#include <cmath>
#include <iterator>

effectGenerate::effectGenerate(uint32_t lengthMs)
    : soundEffect(effectIdentityOf(typeGenerate), lengthMs ? lengthMs : 3000) {
    fillFormCurve(curve, 's');
}

void fillPhases(double* phases, size_t count, double& phase, double step) {
    size_t i = 0;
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
        size_t run = 0;
        if (phase >= step && !halfway) {
            if (added == 0.0) {
                run = count - i; // too small a step to move the phase ever again
            } else {
                double room = (top - phase - 2.0 * step) / added;
                run = room > 0.0 ? size_t(std::min(room, double(count - i))) : 0;
            }
        }
        if (run < 2) {
            phases[i++] = phase;
            phase = next;
            continue;
        }
        // j * added and phase + j * added are multiples of the unit below top: exact.
        for (size_t j = 0; j < run; ++j)
            phases[i + j] = phase + double(j) * added;
        phase += double(run) * added;
        i += run;
    }
}

bool effectGenerate::process(sampleBuffer& buffer, renderContext& context) {
    uint32_t rate = context.sampleRate;
    if (static_cast<uint32_t>(frequencyHz) > rate / 2) {
        frequencyHz = static_cast<int32_t>(rate / 2);
        context.paramsCorrected = true;
    }
    if (frequencyHz < 1) {
        frequencyHz = 1;
        context.paramsCorrected = true;
    }

    uint64_t startSample = msToSamples(static_cast<uint32_t>(startMs), rate);
    uint64_t endSample = windowEnd(startMs, lengthMs, rate);
    if (!context.grow(buffer, endSample))
        return context.reportOutOfMemory();

    double step = double(frequencyHz) / double(rate) * 1024.0;
    auto gain = static_cast<float>(strength * 0.01);
    float* samples = buffer.data();
    double phase = 0.0;
    double phases[4096];
    for (uint64_t i = startSample; i < endSample;) {
        size_t n = endSample - i < std::size(phases) ? size_t(endSample - i) : std::size(phases);
        fillPhases(phases, n, phase, step);
        float* out = samples + i;
        for (size_t j = 0; j < n; ++j) {
            // The phase stays far below 2^63, where the signed conversion (one instruction)
            // truncates as the unsigned one does.
            auto k = static_cast<uint64_t>(static_cast<int64_t>(phases[j])) & (formCurveSize - 1);
            out[j] = float(curve[k]) * gain + out[j];
        }
        i += n;
    }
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

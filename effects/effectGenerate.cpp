#include "effects/effectGenerate.h"

#include "effects/effectTable.h"
#include "engine/binaryIo.h"
#include "engine/renderContext.h"

effectGenerate::effectGenerate(uint32_t lengthMs)
    : soundEffect(effectIdentityOf(typeGenerate), lengthMs ? lengthMs : 3000) {
    fillFormCurve(curve, 's');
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
    for (uint64_t i = startSample; i < endSample; ++i) {
        // The phase stays far below 2^63, where the signed conversion (one instruction) truncates
        // as the unsigned one does.
        auto k = static_cast<uint64_t>(static_cast<int64_t>(phase)) & (formCurveSize - 1);
        samples[i] = float(curve[k]) * gain + samples[i];
        phase += step;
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

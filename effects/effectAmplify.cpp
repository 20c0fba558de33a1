/*
 * Multiplies each sample by a gain that depends only on its position in the sound, in place over a
 * buffer or piece by piece as a stream is read. Both routes build the same envelope and take their
 * factors from factorAt.
 */
#include "effects/effectAmplify.h"

#include "engine/renderContext.h"

namespace {

// The envelope over the window [start, end), at depth k.
struct envelope {
    formCurve curve;
    int64_t start, end;
    // Percent strength over the curve's full scale: at strength 50 a curve value of -32768 gives
    // -0.5, so the factor is 0.5.
    double k;

    float factorAt(uint64_t i) const {
        double g = curveValueAt(curve, double(i), start, end);
        return static_cast<float>(g * k) + 1.0f;
    }
};

envelope envelopeOf(const effectAmplify& effect, uint32_t rate) {
    return {effect.curve, static_cast<int64_t>(msToSamples(static_cast<uint32_t>(effect.startMs), rate)),
            static_cast<int64_t>(windowEnd(effect.startMs, effect.lengthMs, rate)),
            effect.strength * (0.01 / 32768)};
}

class amplifiedStream : public soundStream {
public:
    // The base is constructed first, so length() is called before the pointer moves into the
    // member.
    amplifiedStream(std::unique_ptr<soundStream> input, const effectAmplify& effect, uint32_t rate)
        : soundStream(input->length()), input(std::move(input)), shape(envelopeOf(effect, rate)) {}

private:
    void make(uint64_t from, float* out, size_t n) const override {
        input->read(from, out, n);
        // The position counts from the start of the sound, so a stretch gets the same factors
        // wherever reading begins.
        for (size_t i = 0; i < n; ++i)
            out[i] = shape.factorAt(from + i) * out[i];
    }

    std::unique_ptr<soundStream> input;
    envelope shape;
};

} // namespace

bool effectAmplify::process(sampleBuffer& buffer, renderContext& context) {
    envelope shape = envelopeOf(*this, context.sampleRate);
    for (size_t i = 0, count = buffer.size(); i < count; ++i)
        buffer[i] = shape.factorAt(i) * buffer[i];
    return true;
}

std::unique_ptr<soundStream> effectAmplify::makeStream(std::unique_ptr<soundStream> input,
                                                       renderContext& context) {
    return std::make_unique<amplifiedStream>(std::move(input), *this, context.sampleRate);
}

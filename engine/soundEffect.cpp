/*
 * Puts the same checks before both ways of rendering, run() on a whole buffer and stream() a
 * stretch at a time; an effect without work passes its input through before any progress is
 * reported.
 */
#include "engine/soundEffect.h"

#include "engine/renderContext.h"

bool soundEffect::prepare(uint64_t sampleCount, renderContext& context) {
    context.reportProgress(displayName());
    if (!accepts(sampleCount))
        return false;
    windowFields fields = correctedFields();
    if (fields.start)
        context.clampNonNegative(*fields.start, *fields.length);
    // Both pairs share one length, so this call starts from what the first left in it.
    if (fields.fileStart)
        context.clampNonNegative(*fields.fileStart, *fields.length);
    return true;
}

bool soundEffect::run(sampleBuffer& buffer, renderContext& context) {
    if (!hasWork())
        return true;
    return prepare(buffer.size(), context) && process(buffer, context);
}

std::unique_ptr<soundStream> soundEffect::stream(std::unique_ptr<soundStream> input, renderContext& context) {
    if (!hasWork())
        return input;
    if (!prepare(input->length(), context))
        return nullptr;
    return makeStream(std::move(input), context);
}

// The longer one wins: 3000 ms before a 5000 ms effect gives 5000.
uint32_t soundEffect::outputLength(uint32_t inputMs) const {
    auto own = static_cast<uint32_t>(lengthMs);
    return inputMs > own ? inputMs : own;
}

#include "engine/soundEffect.h"

#include "engine/renderContext.h"

bool soundEffect::run(sampleBuffer& buffer, renderContext& context) {
    if (!hasWork())
        return true;
    context.reportProgress(displayName());
    if (!accepts(buffer))
        return false;
    windowFields fields = correctedFields();
    if (fields.start)
        context.clampNonNegative(*fields.start, *fields.length);
    if (fields.fileStart)
        context.clampNonNegative(*fields.fileStart, *fields.length);
    return process(buffer, context);
}

uint32_t soundEffect::outputLength(uint32_t inputMs) const {
    auto own = static_cast<uint32_t>(lengthMs);
    return inputMs > own ? inputMs : own;
}

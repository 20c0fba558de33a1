/*
 * Starts the curve as a rising saw and stores start, length, strength and curve in the one order
 * that loading expects.
 */
#include "effects/envelopeEffect.h"

#include "effects/effectTable.h"
#include "engine/binaryIo.h"

envelopeEffect::envelopeEffect(effectTypeCode typeCode, uint32_t lengthMs, int32_t strength)
    : soundEffect(effectIdentityOf(typeCode), lengthMs), strength(strength) {
    fillFormCurve(curve, 'p');
}

bool envelopeEffect::save(std::FILE* file) const {
    return writeI32(file, startMs) && writeI32(file, lengthMs) && writeI32(file, strength) &&
           writeCurve(file, curve);
}

// Reading stops at the first failure, with the fields before it already overwritten.
bool envelopeEffect::load(std::FILE* file) {
    return readI32(file, startMs) && readI32(file, lengthMs) && readI32(file, strength) &&
           readCurve(file, curve);
}

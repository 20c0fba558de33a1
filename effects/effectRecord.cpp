#include "effects/effectRecord.h"

#include "effects/effectReverse.h"
#include "engine/messages.h"
#include "engine/renderServices.h"

bool effectRecord::process(sampleBuffer&) {
    reportProgress(displayName());
    // No capture device is wired to the engine yet: the user sees what a machine without a
    // microphone shows, and the rendering fails.
    showMessage("Устройство записи звука не найдено (waveInOpen)", messageIcon::information);
    showMessage("error starting recorder", messageIcon::error);
    return false;
}

bool effectRecord::save(std::FILE* file) const {
    return saveWindow(file, startMs, lengthMs);
}

bool effectRecord::load(std::FILE* file) {
    return loadWindow(file, startMs, lengthMs);
}

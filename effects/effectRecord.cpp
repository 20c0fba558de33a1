#include "effects/effectRecord.h"

#include "effects/effectReverse.h"
#include "engine/renderContext.h"

bool effectRecord::process(sampleBuffer&, renderContext& context) {
    // No capture device is wired to the engine yet: the user sees what a machine without a
    // microphone shows, and the rendering fails.
    context.showMessage("Устройство записи звука не найдено (waveInOpen)", messageIcon::information);
    context.showMessage("error starting recorder", messageIcon::error);
    return false;
}

bool effectRecord::save(std::FILE* file) const {
    return saveWindow(file, startMs, lengthMs);
}

bool effectRecord::load(std::FILE* file) {
    return loadWindow(file, startMs, lengthMs);
}

/*
 * Keeps one process-wide current host; passing null brings back the built-in headless one.
 */
#include "engine/renderHost.h"

namespace {
headlessRenderHost defaultHost;
renderHost* activeHost = &defaultHost;
} // namespace

void setRenderHost(renderHost* host) {
    activeHost = host ? host : &defaultHost;
}

renderHost& currentRenderHost() {
    return *activeHost;
}

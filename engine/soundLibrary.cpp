/*
 * Opens the shared library at run time and fills one table of function pointers by symbol name.
 * The first call's outcome, table or failure, is cached and handed to later callers.
 */
#include "engine/soundLibrary.h"

#include "base/texts.h"

#include <dlfcn.h>
#include <string>

namespace {

constexpr const char* libraryName = "libsndfile.so.1";

template <class call> bool find(void* handle, const char* name, call& to) {
    to = reinterpret_cast<call>(dlsym(handle, name));
    return to != nullptr;
}

result<const soundLibrary*> opened() {
    void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return failure{formatText(textId::soundLibraryMissing, {libraryName, why ? why : ""})};
    }
    // Kept for the process's life: its calls are used from any thread until the end.
    static soundLibrary calls;
    if (!find(handle, "sf_open_fd", calls.openFd) || !find(handle, "sf_close", calls.close) ||
        !find(handle, "sf_readf_float", calls.readFloat) ||
        !find(handle, "sf_writef_float", calls.writeFloat) ||
        !find(handle, "sf_writef_short", calls.writeShort) || !find(handle, "sf_command", calls.command) ||
        !find(handle, "sf_error", calls.errorNumber) || !find(handle, "sf_strerror", calls.errorText)) {
        // The chain stops at the first symbol not found, so dlerror() describes that one; a null
        // message becomes an empty reason.
        const char* why = dlerror();
        return failure{formatText(textId::soundLibraryMissing, {libraryName, why ? why : ""})};
    }
    return &calls;
}

} // namespace

result<const soundLibrary*> loadSoundLibrary() {
    // Initialised once even when threads race here. A failure is kept too, so a library installed
    // later is not noticed until a restart.
    static const result<const soundLibrary*> loaded = opened();
    return loaded;
}

#pragma once
// libsndfile, loaded the first time a file needs it: a render of the program's own WAV files
// starts without it, and the statically linked command stays so.

#include "base/result.h"

#include <sndfile.h>

// The library's calls the program makes.
struct soundLibrary {
    decltype(&sf_open_fd) openFd = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_readf_float) readFloat = nullptr;
    decltype(&sf_writef_float) writeFloat = nullptr;
    decltype(&sf_writef_short) writeShort = nullptr;
    decltype(&sf_command) command = nullptr;
    decltype(&sf_error) errorNumber = nullptr;
    decltype(&sf_strerror) errorText = nullptr;
};

// The loaded library, or the failure that says it is missing and why; loaded once per process.
result<const soundLibrary*> loadSoundLibrary();

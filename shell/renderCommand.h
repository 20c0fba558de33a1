#pragma once
// "velmo render": renders a project headless, exactly as PLAY does, into a WAV file.

#include <functional>
#include <string>

// Takes the arguments after "render". Exit code 0 when the WAV file was written, 1 when loading
// or rendering failed, 2 on a usage error. A render that needs libsndfile (a sound file to decode,
// an export) is handed over when handOver is given, before anything is said: the statically
// linked command may not load a shared library, and hands it to the window program, which may.
int renderCommand(int argc, char** argv, const std::function<int()>& handOver = {});

// The help, in English and in Russian; the exit code: 1 when it could not be written whole.
int printUsage(bool toStderr);
// The program's name and version, on standard output; the exit code as printUsage's.
int printVersion();

// A name as the messages print it: as it is, unless a control character, a byte that is no
// character or a space at either end would not show, or would mislead; then in the shell's
// quotes ('a'$'\n''b'), so that it can be pasted back into a command.
std::string quotedName(const std::string& name);

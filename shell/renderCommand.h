#pragma once
// "velmo render": renders a project headless, exactly as PLAY does, into a WAV file.

// Takes the arguments after "render". Exit code 0 when the WAV file was written, 1 when loading
// or rendering failed, 2 on a usage error.
int renderCommand(int argc, char** argv);

// The help, in English and in Russian; the exit code: 1 when it could not be written whole.
int printUsage(bool toStderr);
// The program's name and version, on standard output; the exit code as printUsage's.
int printVersion();

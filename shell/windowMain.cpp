// The window of Velmo Sound Tool; velmo starts it for everything but the command line.

#include "shell/application.h"

#include <csignal>

int main(int argc, char** argv) {
    // A file-size limit fails the write with its message instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return runWindowed(argc, argv);
}

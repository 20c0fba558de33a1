// The window of Velmo Sound Tool; velmo starts it for everything but the command line.

#include "shell/application.h"

int main(int argc, char** argv) {
    return runWindowed(argc, argv);
}

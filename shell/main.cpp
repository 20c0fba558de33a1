// Velmo Sound Tool: builds short sounds by synthesis.

#include "shell/application.h"
#include "shell/renderCommand.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return renderCommand(argc - 2, argv + 2);
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(false);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        printVersion();
        return 0;
    }
    return runWindowed(argc, argv);
}

// The window of Velmo Sound Tool; velmo starts it for everything but the command line.

#include "base/texts.h"
#include "engine/settings.h"
#include "shell/application.h"
#include "shell/languageChoice.h"
#include "shell/renderCommand.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // A file-size limit fails the write with its message instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!chooseLanguage(argc, argv))
        return 2;
    // velmo hands over the renders that need libsndfile, which a static program may not load.
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return renderCommand(argc - 2, argv + 2);
    if (!userFoldersKnown()) {
        std::fprintf(stderr, "%s\n", textOf(textId::windowNoHomeFolder).c_str());
        return 1;
    }
    return runWindowed(argc, argv);
}

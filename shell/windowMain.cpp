// The window of Velmo Sound Tool; velmo starts it for everything but the command line.

#include "base/texts.h"
#include "engine/settings.h"
#include "shell/application.h"
#include "shell/languageChoice.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // A file-size limit fails the write with its message instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!chooseLanguage(argc, argv))
        return 2;
    if (!userFoldersKnown()) {
        std::fprintf(stderr, "%s\n", textOf(textId::windowNoHomeFolder).c_str());
        return 1;
    }
    return runWindowed(argc, argv);
}

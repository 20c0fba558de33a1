// The window of Velmo Sound Tool; velmo starts it for everything but the command line.

#include "engine/settings.h"
#include "shell/application.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // A file-size limit fails the write with its message instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!userFoldersKnown()) {
        std::fprintf(stderr,
                     "velmo: нет домашней папки пользователя: HOME не задана, в базе пользователей ее тоже "
                     "нет\n"
                     "velmo: the user has no home folder: HOME is unset and the password database has "
                     "none\n");
        return 1;
    }
    return runWindowed(argc, argv);
}

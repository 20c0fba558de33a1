// Velmo Sound Tool: builds short sounds by synthesis.
//
// This program carries only the command line, so that "velmo render" loads no window, font or
// sound library; everything else runs in velmo-window, which lies beside it (installed: in the
// install's helpers' folder).

#include "base/texts.h"
#include "engine/settings.h"
#include "shell/languageChoice.h"
#include "shell/newCommand.h"
#include "shell/renderCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // A file-size limit is a failed write, reported and cleaned up like a full disk, not a death
    // that leaves a temporary file behind. The window program inherits this.
    std::signal(SIGXFSZ, SIG_IGN);
    // The window program chooses again from the arguments as given.
    std::vector<char*> args(argv, argv + argc + 1);
    int count = argc;
    if (!chooseLanguage(count, args.data()))
        return 2;
    // Runs the window program with the same arguments; returns only when it could not be started.
    // Found only then: a render or --help needs no look at the program's folders.
    std::string window;
    const auto runWindowProgram = [&] {
        window = runningProgramPlace().helperFile("velmo-window");
        argv[0] = window.data();
        execv(window.c_str(), argv);
        std::fprintf(stderr, "%s\n",
                     formatText(textId::windowProgramNotStarted, {window, std::strerror(errno)}).c_str());
        return 1;
    };
    // A render that needs libsndfile is the window program's: it is linked dynamically, and a
    // static program loading a shared library would carry a second C library.
    if (count >= 2 && std::strcmp(args[1], "render") == 0)
        return renderCommand(count - 2, args.data() + 2, runWindowProgram);
    if (count >= 2 && std::strcmp(args[1], "new") == 0)
        return newCommand(count - 2, args.data() + 2);
    if (count >= 2 && (std::strcmp(args[1], "--help") == 0 || std::strcmp(args[1], "-h") == 0)) {
        return printUsage(false);
    }
    if (count >= 2 && std::strcmp(args[1], "--version") == 0) {
        return printVersion();
    }
    return runWindowProgram();
}

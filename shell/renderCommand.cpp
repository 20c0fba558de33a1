#include "shell/renderCommand.h"

#include "effects/effectTable.h"
#include "engine/messages.h"
#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/rendering.h"
#include "engine/settings.h"
#include "engine/soundProject.h"
#include "shell/version.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Prints every message on stderr and answers questions as the command line asked.
class consoleMessages final : public messages {
public:
    explicit consoleMessages(bool answerYes) : answerYes(answerYes) {}

    messageAnswer show(const std::string& text, const std::string&, messageIcon, messageButtons buttons,
                       bool) override {
        if (buttons == messageButtons::ok) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return messageAnswer::ok;
        }
        std::fprintf(stderr, "%s — %s\n", text.c_str(), answerYes ? "Да" : "Нет");
        return answerYes ? messageAnswer::yes : messageAnswer::no;
    }

private:
    bool answerYes;
};

struct renderOptions {
    std::optional<std::string> project;
    std::optional<std::string> output;
    std::optional<std::string> wavDir;
    std::optional<uint32_t> rate;
    bool yes = false;
};

int usageError(const char* format, const char* detail) {
    std::fprintf(stderr, "velmo render: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n\n");
    printUsage(true);
    return 2;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// A sound written under a project's name would be taken for a project and fail to open.
bool namesAProjectFile(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".vlm";
}

// The same file however it is spelled, links included.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// A folder of our own for a sound on its way to standard output, gone with the object.
class scratchFolder {
public:
    bool create(std::string& failure) {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "velmo-render-XXXXXX").string();
        if (error) {
            failure = error.message();
            return false;
        }
        if (!mkdtemp(pattern.data())) {
            failure = std::strerror(errno);
            return false;
        }
        folder = pattern;
        return true;
    }
    ~scratchFolder() {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    const std::string& path() const { return folder; }

private:
    std::string folder;
};

// Copies the finished file to standard output in order, so a pipe gets the header with its final
// sizes first. False with the reason when a read or a write fails.
bool copyToStandardOutput(const std::string& file, std::string& failure) {
    int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failure = std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(size_t(1) << 16);
    bool ok = true;
    while (ok) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            if (!ok)
                failure = std::strerror(errno);
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(STDOUT_FILENO, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                failure = std::strerror(errno);
                ok = false;
            } else {
                done += put;
            }
        }
    }
    close(in);
    return ok;
}

} // namespace

void printUsage(bool toStderr) {
    // The same help in English and in Russian, the program's own language.
    std::fprintf(
        toStderr ? stderr : stdout,
        "Usage:\n"
        "  velmo [--screen WIDTHxHEIGHT] [--zoom N] [--mic SOUND.wav] [PROJECT.vlm]\n"
        "  velmo render [PROJECT.vlm] [-o SOUND.wav|-] [--rate 11025|22050|44100] [--wav-dir FOLDER] "
        "[--yes]\n"
        "  velmo --help | --version\n"
        "\n"
        "Without a command the program's window opens with the project editor; --screen sets the\n"
        "screen size (480x640 by default, 240x320 for the small one), --zoom enlarges the picture,\n"
        "--mic plays the WAV file in a loop in place of the microphone.\n"
        "\n"
        "render computes the project's sound as the PLAY button does and writes it into a WAV file\n"
        "(16 bits, mono). Without a PROJECT the new project \"Новый звук\" is rendered.\n"
        "\n"
        "  -o SOUND.wav      where to write the sound (by default NAME.wav beside the project);\n"
        "                    -o - writes it to standard output\n"
        "  --rate RATE       sample rate (by default from the settings, usually 22050)\n"
        "  --wav-dir FOLDER  folder of the WAV files of the \"WAV файл\" effect (by default the\n"
        "                    project's folder)\n"
        "  --yes             answer \"Да\" (yes) to questions (by default \"Нет\", no)\n"
        "  --version         print the program's version\n"
        "  --help            print this help\n"
        "\n"
        "The program's messages go to stderr. Exit code: 0 - the sound was written,\n"
        "1 - loading or rendering failed, 2 - wrong command line.\n"
        "\n"
        "Использование:\n"
        "  velmo [--screen ШИРИНАxВЫСОТА] [--zoom N] [--mic ЗВУК.wav] [ПРОЕКТ.vlm]\n"
        "  velmo render [ПРОЕКТ.vlm] [-o ЗВУК.wav|-] [--rate 11025|22050|44100] [--wav-dir ПАПКА] [--yes]\n"
        "  velmo --help | --version\n"
        "\n"
        "Без команды открывается окно программы с редактором проекта; --screen задает размер\n"
        "экрана (480x640 по умолчанию, 240x320 для малого), --zoom увеличивает картинку,\n"
        "--mic проигрывает WAV файл по кругу вместо микрофона.\n"
        "\n"
        "render рассчитывает звук проекта так же, как кнопка PLAY, и записывает его в WAV файл\n"
        "(16 бит, моно). Без ПРОЕКТА рассчитывается новый проект \"Новый звук\".\n"
        "\n"
        "  -o ЗВУК.wav       куда записать звук (по умолчанию ИМЯ.wav рядом с проектом);\n"
        "                    -o - выводит его в стандартный вывод\n"
        "  --rate ЧАСТОТА    частота дискретизации (по умолчанию из настроек, обычно 22050)\n"
        "  --wav-dir ПАПКА   папка WAV файлов для эффекта \"WAV файл\" (по умолчанию папка\n"
        "                    проекта)\n"
        "  --yes             отвечать \"Да\" на вопросы (по умолчанию \"Нет\")\n"
        "  --version         вывести версию программы\n"
        "  --help            вывести эту справку\n"
        "\n"
        "Сообщения программы выводятся в stderr. Код выхода: 0 - звук записан,\n"
        "1 - ошибка загрузки или расчета, 2 - неверная командная строка.\n");
}

void printVersion() {
    std::printf("%s %s\n", programName, programVersion);
}

int renderCommand(int argc, char** argv) {
    renderOptions options;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            return i + 1 < argc ? argv[++i] : (usageError("%s requires a value", name), nullptr);
        };
        if (arg == "-o" || arg == "--output") {
            const char* v = value("-o");
            if (!v)
                return 2;
            options.output = v;
        } else if (arg == "--rate") {
            const char* v = value("--rate");
            if (!v)
                return 2;
            if (std::strcmp(v, "11025") != 0 && std::strcmp(v, "22050") != 0 && std::strcmp(v, "44100") != 0)
                return usageError("unsupported rate %s (11025, 22050 or 44100)", v);
            options.rate = static_cast<uint32_t>(std::stoul(v));
        } else if (arg == "--wav-dir") {
            const char* v = value("--wav-dir");
            if (!v)
                return 2;
            options.wavDir = v;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            printUsage(false);
            return 0;
        } else if (arg == "--version") {
            printVersion();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option %s", arg.c_str());
        } else if (options.project) {
            return usageError("more than one project given: %s", arg.c_str());
        } else {
            options.project = arg;
        }
    }

    if (options.output && namesAProjectFile(*options.output))
        return usageError("the output %s is named as a project file (.vlm), not a sound",
                          options.output->c_str());
    const bool toStandardOutput = options.output == "-";
    // With it closed, the first file opened would take its number and the sound would go there.
    if (toStandardOutput && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        std::fprintf(stderr, "velmo render: standard output is closed, the sound has nowhere to go\n");
        return 1;
    }

    // The settings give the defaults; nothing here writes them back.
    const settingsRecord settings = loadSettings();
    consoleMessages console(options.yes);
    trackNumbers numbers;
    projectContext projects{settings.prjPath, settings.wavPath, console, numbers, createEffect};
    headlessRenderHost host;
    renderContext context(host, console);
    context.sampleRate = options.rate.value_or(settings.sampleRate);
    context.noiseFile = programFolder() + "/noise.pcm";

    soundProject project;
    // A new sound has no folder of its own: it goes where the command was given.
    std::string outputFolder = "./";
    std::string projectPath;
    if (options.project) {
        // Always a path, so that a bare file name is not taken for a project of the project folder.
        std::string path =
            options.project->find('/') == std::string::npos ? "./" + *options.project : *options.project;
        projectPath = path;
        outputFolder = folderOf(path);
        if (!loadProject(project, path, projects))
            return 1;
    } else {
        newProject(project, projects);
    }
    context.wavPath = options.wavDir ? withSlash(*options.wavDir) : outputFolder;
    std::string output = options.output ? *options.output : outputFolder + project.name + ".wav";
    if (!toStandardOutput && !projectPath.empty() && sameFile(output, projectPath))
        return usageError("the output %s is the project file itself", output.c_str());

    // Standard output may be a pipe: the sound is made whole in a file of our own first.
    scratchFolder scratch;
    if (toStandardOutput) {
        std::string failure;
        if (!scratch.create(failure)) {
            std::fprintf(stderr, "velmo render: no temporary folder for the sound: %s\n", failure.c_str());
            return 1;
        }
        output = scratch.path() + "/sound.wav";
    }

    renderOutcome outcome = renderProject(project, output, context);
    if (outcome == renderOutcome::failed)
        console.showMessage("Ошибка при расчете звука!", messageIcon::error);
    if (outcome != renderOutcome::written)
        return 1;
    if (toStandardOutput) {
        // A reader that went away is a failed write, reported here, not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        std::string failure;
        if (!copyToStandardOutput(output, failure)) {
            std::fprintf(stderr, "velmo render: the sound could not be written to standard output: %s\n",
                         failure.c_str());
            return 1;
        }
        return 0;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}

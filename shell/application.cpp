#include "shell/application.h"

#include "editor/screenProjectEditor.h"
#include "engine/messages.h"
#include "engine/projectFile.h"
#include "engine/renderHost.h"
#include "engine/renderServices.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "platform/soundPlayer.h"
#include "shell/aboutDialog.h"
#include "shell/appSettings.h"
#include "shell/fileAssociation.h"
#include "shell/guiHosts.h"
#include "shell/singleInstance.h"
#include "ui/activeWindow.h"
#include "ui/appState.h"
#include "ui/askText.h"
#include "ui/displayMetrics.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

application* running = nullptr;

menuItem item(const char* text, int id) {
    return {text, id, false, {}};
}

menuItem submenu(const char* text, std::vector<menuItem> items) {
    return {text, 0, false, std::move(items)};
}

} // namespace

softKeyBar mainSoftKeyBar() {
    softKeyBar bar;
    bar.leftText = "PLAY";
    bar.leftCommand = commandPlay;
    bar.rightText = "МЕНЮ";
    bar.rightMenu.items = {
        item("Выход", commandExit),
        menuItem::separator(),
        item("Открыть файл...", commandOpen),
        item("Сохранить файл", commandSave),
        item("Сохранить как...", commandSaveAs),
        item("Создать новый", commandNew),
        menuItem::separator(),
        item("Справка", commandHelp),
        item("О программе", commandAbout),
        submenu("Инструменты",
                {item("Анализатор спектра", commandSpectrum), item("Очистка памяти", commandCleanUp)}),
        submenu("Настройки",
                {submenu("Частота", {item("11025", commandRate11025), item("22050", commandRate22050),
                                     item("44100", commandRate44100)}),
                 submenu("Скин", {item("Standart", 32798), item("White", 32799), item("Red", 32800),
                                  item("Blue", 32801)})}),
    };
    return bar;
}

application::application() {
    running = this;
}

application::~application() {
    if (running == this)
        running = nullptr;
    tapRepetitionEnder = nullptr;
}

void application::start(window& win, const std::string& commandLine, soundPlayer& soundOut) {
    w = &win;
    player = &soundOut;
    mainWindow = &win;
    boxes = std::make_unique<windowMessages>(win);
    host = std::make_unique<screenRenderHost>(soundOut);
    setMessages(boxes.get());
    setRenderHost(host.get());
    tapRepetitionEnder = [] {
        if (running)
            running->focusLost();
    };

    currentProject = new soundProject();
    if (commandLine.size() < 4) {
        newProject(*currentProject);
    } else {
        std::string path = commandLine;
        if (auto quote = path.find('"'); quote != std::string::npos) {
            // The text after the first character, up to the next double quote.
            std::string rest = path.substr(1);
            path = rest.substr(0, rest.find('"'));
        }
        loadProject(*currentProject, path); // a failed load keeps what was read
    }
    win.setSoftKeyBar(mainSoftKeyBar());
    currentScreen = makeProjectEditor(*currentProject).release();
    repaint();
}

void application::finish() {
    if (player)
        player->stop();
    if (currentEditOwner)
        currentEditOwner->endEdit();
    delete currentScreen;
    currentScreen = nullptr;
    setMessages(nullptr);
    setRenderHost(nullptr);
    mainWindow = nullptr;
}

bool application::rendering() const {
    return renderTrackIndex >= 0;
}

void application::paint(deviceContext& dc, int32_t width, int32_t height) {
    if (currentScreen)
        currentScreen->paint(dc, width, height);
}

void application::stylusDown(int32_t x, int32_t y) {
    if (!currentScreen)
        return;
    skipNextMove = true;
    if (rendering()) {
        // While a rendering runs a tap only closes the progress window, which cancels it;
        // nothing may change the project the rendering is reading.
        if (progressWindow::live)
            currentScreen->tap(uint16_t(x), uint16_t(y));
        return;
    }
    lastTapX = x;
    lastTapY = y;
    if (dynamic_cast<screenProjectEditor*>(currentScreen)) {
        tapRepeatInterval = 300;
        currentScreen->tap(uint16_t(x), uint16_t(y));
        if (tapRepeatInterval != 0) // an edit box taking the keyboard has ended the repetition
            w->setTimer(tapRepeatTimer, uint32_t(tapRepeatInterval));
    } else {
        currentScreen->tap(uint16_t(x), uint16_t(y));
    }
    skipNextMove = true;
}

void application::stylusMove(int32_t x, int32_t y) {
    if (currentScreen && !skipNextMove && !rendering()) {
        lastTapX = x;
        lastTapY = y;
        currentScreen->move(uint16_t(x), uint16_t(y));
    }
    skipNextMove = false;
}

void application::stylusUp(int32_t, int32_t) {
    stopTapRepetition();
}

void application::focusLost() {
    stopTapRepetition();
}

void application::stopTapRepetition() {
    if (w)
        w->killTimer(tapRepeatTimer);
    tapRepeatInterval = 0;
    tapRepeatCount = 0;
}

void application::keyDown(int key) {
    if (currentScreen && !rendering())
        currentScreen->key(key);
}

void application::timer(int id) {
    if (id == instanceTimer) {
        if (instances && instances->frontRequested())
            w->bringToFront();
        return;
    }
    if (id != tapRepeatTimer)
        return;
    w->killTimer(tapRepeatTimer);
    if (tapRepeatInterval == 0 || rendering() || !currentScreen)
        return;
    // A held tap that opened a menu must not go on tapping into it: the repeat would choose the
    // item under the stylus (on an effect line, "Удалить") without the user asking.
    if (currentPopup) {
        stopTapRepetition();
        return;
    }
    if (tapRepeatInterval == 300)
        tapRepeatInterval = 100;
    else
        ++tapRepeatCount;
    currentScreen->tap(uint16_t(lastTapX & 0xFFFF), uint16_t(lastTapY & 0xFFFF));
    if (tapRepeatInterval != 0)
        w->setTimer(tapRepeatTimer, uint32_t(tapRepeatInterval));
}

void application::menuOpening(menu& m) {
    if (!dynamic_cast<screenProjectEditor*>(currentScreen))
        return;
    int rate = appSettings.sampleRate == 11025   ? commandRate11025
               : appSettings.sampleRate == 22050 ? commandRate22050
               : appSettings.sampleRate == 44100 ? commandRate44100
                                                 : 0;
    checkRadioItem(m, commandRate11025, commandRate44100, rate);
    checkRadioItem(m, commandSkinStandart, commandSkinBlue,
                   appSettings.skin <= 3 ? commandSkinStandart + int(appSettings.skin) : 0);
}

void application::replaceEditor() {
    if (currentEditOwner)
        currentEditOwner->endEdit();
    rebuildProjectEditor();
    repaint();
}

void application::saveAs() {
    std::optional<std::string> name =
        askText(*w, "Введите новое имя", std::nullopt, currentProject->name, 32);
    if (!name)
        return;
    // The name becomes a file in the project folder: it must stay a plain name there.
    if (name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos) {
        showMessage("Ошибка при сохранении файла!", messageIcon::error);
        return;
    }
    currentProject->name = *name;
    if (!saveProject(*currentProject))
        showMessage("Ошибка при сохранении файла!", messageIcon::error);
}

void application::command(int id) {
    if (rendering()) {
        // The rendering reads the project and the settings: nothing may change them meanwhile.
        if (id == commandExit)
            exitWhenRendered = true;
        return;
    }
    switch (id) {
    case commandPlay:
        if (currentProject && !renderAndPlay(*currentProject))
            showMessage("Ошибка при расчете звука!", messageIcon::error);
        if (exitWhenRendered) {
            exitWhenRendered = false;
            w->close();
        }
        break;
    case commandExit:
        w->close();
        break;
    case commandOpen:
        showMessage("Открытие проектов из списка появится в следующей версии программы.",
                    messageIcon::information);
        break;
    case commandSave:
        if (currentProject && !saveProject(*currentProject))
            showMessage("Ошибка при сохранении файла!", messageIcon::error);
        break;
    case commandSaveAs:
        if (currentProject) {
            if (currentEditOwner)
                currentEditOwner->endEdit();
            saveAs();
        }
        break;
    case commandNew:
        if (currentEditOwner)
            currentEditOwner->endEdit();
        if (currentProject) {
            closeProject(*currentProject);
            delete currentProject;
        }
        currentProject = new soundProject();
        newProject(*currentProject);
        replaceEditor();
        break;
    case commandRate11025:
    case commandRate22050:
    case commandRate44100:
        appSettings.sampleRate = id == commandRate11025 ? 11025 : id == commandRate22050 ? 22050 : 44100;
        if (currentProject)
            markChanged(*currentProject);
        break;
    case 32798:
    case 32799:
    case 32800:
    case 32801:
        appSettings.skin = uint32_t(id - commandSkinStandart);
        if (currentProject)
            replaceEditor();
        break;
    case commandHelp:
        if (!openWithDesktop(programFolder() + "/help.htm"))
            showSystemError("Ошибка открытия справки");
        break;
    case commandAbout: {
        aboutDialog about;
        w->runModal(about);
        break;
    }
    case commandSpectrum:
    case commandCleanUp:
        showMessage("Эта функция появится в следующей версии программы.", messageIcon::information);
        break;
    default:
        break;
    }
}

bool application::closeRequested() {
    if (rendering()) {
        exitWhenRendered = true;
        return false;
    }
    return true;
}

void application::destroyed() {
    if (currentEditOwner)
        currentEditOwner->endEdit();
    if (currentProject) {
        closeProject(*currentProject);
        delete currentProject;
        currentProject = nullptr;
    }
    w->postQuit(0);
}

namespace {

bool parseScreen(const char* text, windowConfig& config) {
    int width = 0, height = 0;
    if (std::sscanf(text, "%dx%d", &width, &height) != 2 || width < 120 || height < 160 || width > 4096 ||
        height > 4096)
        return false;
    config.screenWidth = width;
    config.screenHeight = height;
    return true;
}

// A file named on the command line, as a path (a bare name is in the working folder).
std::string asPath(const std::string& argument) {
    if (argument.empty() || argument.find('/') != std::string::npos ||
        argument.find('"') != std::string::npos)
        return argument;
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + argument : "./" + argument;
}

} // namespace

int runWindowed(int argc, char** argv) {
    windowConfig config;
    std::string project;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc) {
            if (!parseScreen(argv[++i], config)) {
                std::fprintf(stderr, "velmo: --screen needs WIDTHxHEIGHT, for example 240x320\n");
                return 2;
            }
        } else if (arg == "--zoom" && i + 1 < argc) {
            config.zoom = std::atoi(argv[++i]);
            if (config.zoom < 1 || config.zoom > 8) {
                std::fprintf(stderr, "velmo: --zoom needs a number from 1 to 8\n");
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "velmo: unknown option %s (see velmo --help)\n", arg.c_str());
            return 2;
        } else {
            project = asPath(arg);
        }
    }

    setDisplayMetrics(config.screenWidth);
    loadSettings();
    int code = 0;
    {
        singleInstance instance(instanceName());
        if (!instance.anotherIsRunning()) {
            application app;
            std::unique_ptr<window> win = window::createReal(config, app);
            if (!win) {
                std::fprintf(stderr,
                             "velmo: не удалось открыть окно программы (нет графического дисплея?)\n");
                code = 1;
            } else {
                auto player = soundPlayer::createReal();
                app.start(*win, project, *player);
                app.watchInstance(&instance);
                win->setTimer(instanceTimer, 300);
                code = win->run();
                app.finish();
            }
        }
    }
    saveSettings();
    if (!registerFileType())
        showSystemError("Ошибка регистрации типа файла в системе!");
    return code;
}

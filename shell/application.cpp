#include "shell/application.h"

#include "base/filePath.h"
#include "base/texts.h"
#include "base/userFolders.h"

#include "browsers/screenProjectOpen.h"
#include "browsers/screenWavOpen.h"
#include "editor/screenProjectEditor.h"
#include "effects/effectTable.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/safeFile.h"
#include "engine/settingsRecent.h"
#include "engine/soundProject.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "shell/aboutDialog.h"
#include "shell/cleanUp.h"
#include "shell/exampleProjects.h"
#include "shell/fileAssociation.h"
#include "shell/singleInstance.h"
#include "shell/spectrumWiring.h"
#include "ui/activeWindow.h"
#include "ui/askText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The file at path with links and relative parts resolved, so that two spellings of one file
// compare equal; empty when there is none.
std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A file named on the command line, as a path (a bare name is in the working folder).
std::string asPath(const std::string& argument) {
    if (argument.empty() || argument.find('/') != std::string::npos)
        return argument;
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + argument : "./" + argument;
}

} // namespace

softKeyBar playAndMenuBar(std::vector<menuItem> items) {
    softKeyBar bar;
    bar.leftText = textOf(textId::softKeyPlay);
    bar.leftCommand = commandPlay;
    bar.rightText = textOf(textId::softKeyMenu);
    bar.rightMenu.items = {menuItem::entry(textOf(textId::menuExit), commandExit, ctrlKey('Q')),
                           menuItem::separator()};
    bar.rightMenu.items.insert(bar.rightMenu.items.end(), std::make_move_iterator(items.begin()),
                               std::make_move_iterator(items.end()));
    return bar;
}

softKeyBar mainSoftKeyBar() {
    // The keys are those application::shortcut takes for the same commands.
    const auto item = [](textId text, int command, int key = 0) {
        return menuItem::entry(textOf(text), command, key);
    };
    const auto submenu = [](textId text, std::vector<menuItem> items) {
        return menuItem::submenuOf(textOf(text), std::move(items));
    };
    return playAndMenuBar({
        item(textId::menuOpenFile, commandOpen, ctrlKey('O')),
        item(textId::menuSaveFile, commandSave, ctrlKey('S')),
        item(textId::menuSaveAs, commandSaveAs, ctrlKey('S') | keyShift),
        item(textId::menuExport, commandExport, ctrlKey('E')),
        item(textId::menuNewProject, commandNew, ctrlKey('N')),
        newOfKindMenu(),
        menuItem::separator(),
        item(textId::menuHelp, commandHelp, keyF1),
        item(textId::menuAbout, commandAbout),
        submenu(textId::menuTools,
                {item(textId::menuMutate, commandMutate, ctrlKey('M')),
                 item(textId::menuSpectrum, commandSpectrum), item(textId::menuCleanUp, commandCleanUp),
                 item(textId::menuProjectSpectrum, commandProjectSpectrum)}),
        submenu(textId::menuSettings,
                {submenu(textId::menuSampleRate, {item(textId::menuRate11025, commandRate11025),
                                                  item(textId::menuRate22050, commandRate22050),
                                                  item(textId::menuRate44100, commandRate44100)}),
                 submenu(textId::menuSkin, {item(textId::menuSkinStandart, commandSkinStandart),
                                            item(textId::menuSkinWhite, commandSkinWhite),
                                            item(textId::menuSkinRed, commandSkinRed),
                                            item(textId::menuSkinBlue, commandSkinBlue)})}),
    });
}

application::application(settingsRecord settings, displayMetrics metrics, std::string noiseFile)
    : uiContext(metrics, boxes), currentSettings(std::move(settings)), host(*this),
      render(host, boxes), places{{}, {}, boxes, numbers, createEffect}, pathBox(metrics) {
    render.noiseFile = std::move(noiseFile);
    spectrumSide = std::make_unique<spectrumWiring>(*this, captureSource::createMicrophone());
    render.capture = &spectrumSide->capture();
    settingsChanged();
}

application::~application() {
    // A change not run yet may hold a child screen that points into the project.
    changes.clear();
    // The screens' lines point into the project: the screens go first, the child before its parent.
    screenShown.reset();
    while (!parentScreens.empty())
        parentScreens.pop_back();
    currentProject.reset();
}

void application::useSettings(settingsRecord next) {
    currentSettings = std::move(next);
    settingsChanged();
}

void application::settingsChanged() {
    places.prjPath = currentSettings.prjPath;
    places.wavPath = currentSettings.wavPath;
    render.sampleRate = currentSettings.sampleRate;
    render.wavPath = currentSettings.wavPath;
}

void application::asEvent(const std::function<void()>& handle) {
    ++eventDepth;
    handle();
    if (--eventDepth == 0)
        changes.runAll();
}

void application::deferForProject(std::function<void()> change) {
    changes.defer([this, serial = projectSerial, change = std::move(change)] {
        if (serial == projectSerial)
            change();
    });
}

void application::replaceProject(std::unique_ptr<soundProject> next) {
    ++projectSerial;
    currentProject = std::move(next);
}

screenProjectEditor* application::currentEditor() const {
    return editorShown && screenShown.get() == editorShown ? editorShown : nullptr;
}

void application::showEditor(std::unique_ptr<screenProjectEditor> editor) {
    screenProjectEditor* shown = editor.get();
    showScreen(std::move(editor));
    editorShown = shown;
}

void application::projectChanged() {
    // The line that changed draws only itself: the strip above dims with the first change.
    const bool stripBright = soundStrip() && !currentProject->wavStale;
    if (currentProject)
        markChanged(*currentProject, projects());
    if (stripBright)
        repaint();
}

void application::requestRebuild(const soundEffect* shown) {
    deferForProject([this, shown] {
        if (currentProject) {
            auto editor = makeProjectEditor(*this, *this, *currentProject);
            if (shown)
                editor->showEffectLine(shown);
            showEditor(std::move(editor));
        }
        repaint();
    });
}

void application::openChildScreen(std::unique_ptr<screen> child) {
    // Held in a shared slot: a deferred change is copyable, a screen is not.
    auto held = std::make_shared<std::unique_ptr<screen>>(std::move(child));
    deferForProject([this, held] {
        if (!*held || !screenShown)
            return;
        commitOpenEdit();
        parentScreens.push_back(std::move(screenShown));
        screenShown = std::move(*held);
        repaint();
    });
}

void application::closeChildScreen() {
    // The child that asks is the screen shown; gone by then, it closes nothing.
    deferForProject([this, asking = screenShown.get()] {
        if (parentScreens.empty() || screenShown.get() != asking)
            return;
        screenShown = std::move(parentScreens.back());
        parentScreens.pop_back();
        repaint();
    });
}

bool application::wavFilesToChoose() {
    return screenWavOpen::folderHasWavFiles(currentSettings.wavPath);
}

void application::chooseWavFile(effectWavFile& target) {
    openChildScreen(std::make_unique<screenWavOpen>(*this, *this, currentSettings.wavPath, &target));
}

void application::openProject(std::unique_ptr<soundProject> project, const std::string& path) {
    auto held = std::make_shared<std::unique_ptr<soundProject>>(std::move(project));
    changes.defer([this, held, path] { installProject(std::move(*held), path); });
}

void application::installProject(std::unique_ptr<soundProject> next, const std::string& path) {
    commitOpenEdit();
    // Kept by the save question's answer, the project open now stays and the chosen one goes.
    if (!currentProject || closeCurrentProject()) {
        showScreen(nullptr);
        replaceProject(std::move(next));
        ownFile = resolvedPath(path);
        rememberOpened(ownFile);
        resetHistory();
        showEditor(makeProjectEditor(*this, *this, *currentProject));
        // Opened after a box (the version question) the project may come in no input's turn.
        updateTitle();
    }
    repaint();
}

void application::playProject(soundProject& project) {
    pointerShown busy(*w, pointerShape::busy);
    if (!renderAndPlay(project, renderingContext()))
        out.showMessage(textOf(textId::renderFailed), messageIcon::error);
    if (exitWhenDone) {
        exitWhenDone = false;
        w->close();
    }
}

void application::playWavFile(const std::string& path) {
    host.play(path, false);
}

void application::showScreen(std::unique_ptr<screen> next) {
    // A replaced screen takes the screens beneath it along: nothing keeps a pointer to them.
    editorShown = nullptr;
    screenShown.reset();
    while (!parentScreens.empty())
        parentScreens.pop_back();
    // The edit box belongs to a line of the old screen.
    forgetOpenEdit();
    screenShown = std::move(next);
}

void application::start(window& win, const std::string& commandLine, soundPlayer& player,
                        desktopOpener& desktop) {
    w = &win;
    soundOut = &player;
    opener = &desktop;
    boxes.attach(&win);
    pathBox.attach(&win);

    win.setSoftKeyBar(mainSoftKeyBar());
    loadStartProject(commandLine);
    resetHistory();
    showEditor(makeProjectEditor(*this, *this, *currentProject));
    updateTitle();
    repaint();
}

void application::loadStartProject(const std::string& commandLine) {
    replaceProject(std::make_unique<soundProject>());
    ownFile.clear();
    // Tested as given: a short name is no file name, whatever folder it would be in.
    if (commandLine.size() < 4) {
        newProject(*currentProject, projects());
        return;
    }
    std::string path = commandLine;
    // A quoted command line: the text after the opening quote, up to the next one. A quote
    // elsewhere belongs to the file's name, which on this system may hold one.
    if (path.front() == '"') {
        std::string rest = path.substr(1);
        path = rest.substr(0, rest.find('"'));
    }
    path = asPath(path);
    // The loader's questions and errors stand over a painted window: an empty editor meanwhile.
    showEditor(makeProjectEditor(*this, *this, *currentProject));
    repaint();
    w->pumpMessages();
    auto loaded = std::make_unique<soundProject>();
    bool ok = false;
    {
        pointerShown busy(*w, pointerShape::busy);
        ok = loadProject(*loaded, path, projects());
    }
    showScreen(nullptr);
    replaceProject(std::move(loaded));
    if (ok) {
        ownFile = resolvedPath(
            path.find('/') != std::string::npos ? path : projectFilePath(*currentProject, projects()));
        rememberOpened(ownFile);
    } else {
        // What was read stays on screen to be looked at, but it is not that file: a save must
        // never put it in the failed file's place.
        currentProject->name = newProjectName;
    }
}

void application::finish() {
    if (soundOut)
        soundOut->stop();
    commitOpenEdit();
    showScreen(nullptr);
    changes.clear();
    boxes.attach(nullptr);
    pathBox.attach(nullptr);
    w = nullptr;
}

void application::paint(deviceContext& dc, int32_t width, int32_t height) {
    if (screen* s = currentScreen())
        s->paint(dc, width, height);
}

void application::stylusDown(int32_t x, int32_t y) {
    asEvent([&] { tapDown(x, y); });
}

void application::tapDown(int32_t x, int32_t y) {
    screen* s = currentScreen();
    if (!s || cleaning)
        return;
    stylusHeld = true;
    skipNextMove = true;
    if (rendering()) {
        // While a rendering runs a tap only closes the progress window, which cancels it;
        // nothing may change the project the rendering is reading.
        if (s->currentPopup() && s->currentPopup()->isProgress())
            s->tap(uint16_t(x), uint16_t(y));
        return;
    }
    tapAt = {x, y};
    if (s->kind() == screenKind::projectEditor) {
        const bool choosing = s->currentPopup() != nullptr;
        repeatInterval = 300;
        s->tap(uint16_t(x), uint16_t(y));
        // A tap that chose from a pop-up or opened one, or asked for a change of the screens, has
        // done its work: held on, it would step whatever comes to lie beneath the stylus.
        if (choosing || s->currentPopup() || changes.pending())
            stopTapRepetition();
        if (repeatInterval != 0) // an edit box taking the keyboard has ended the repetition
            w->setTimer(tapRepeatTimer, uint32_t(repeatInterval));
    } else {
        s->tap(uint16_t(x), uint16_t(y));
    }
    // After the changes the tap asked for: the move that their boxes may let through is skipped.
    changes.defer([this] { skipNextMove = true; });
}

void application::stylusMove(int32_t x, int32_t y) {
    asEvent([&] {
        if (currentScreen() && !skipNextMove && !rendering() && !cleaning) {
            tapAt = {x, y};
            currentScreen()->move(uint16_t(x), uint16_t(y));
        }
        skipNextMove = false;
    });
}

void application::stylusUp(int32_t, int32_t) {
    stopTapRepetition();
    stylusHeld = false;
    checkpoint();
}

void application::focusLost() {
    stopTapRepetition();
    // The release may never come to this window: the press ends here.
    stylusHeld = false;
    checkpoint();
}

void application::stopTapRepetition() {
    if (w)
        w->killTimer(tapRepeatTimer);
    repeatInterval = 0;
    tapRepeats = 0;
}

void application::timer(int id) {
    asEvent([&] {
        if (id == tapRepeatTimer) {
            tapRepeat();
        } else if (id == openingTimer) {
            checkOpenings();
        } else if (id == playheadTimer) {
            followPlayhead();
        } else if (id == instanceTimer) {
            if (instances) {
                auto r = instances->takeRequests();
                if (r.front)
                    w->bringToFront();
                filesAsked.insert(filesAsked.end(), r.files.begin(), r.files.end());
            }
            openFilesAsked();
        }
    });
}

void application::tapRepeat() {
    w->killTimer(tapRepeatTimer);
    screen* s = currentScreen();
    if (repeatInterval == 0 || rendering() || !s)
        return;
    // A held tap that opened a menu must not go on tapping into it: the repeat would choose the
    // item under the stylus (on an effect line, "Удалить") without the user asking.
    if (s->currentPopup()) {
        stopTapRepetition();
        return;
    }
    if (repeatInterval == 300)
        repeatInterval = 100;
    else
        ++tapRepeats;
    s->tap(uint16_t(tapAt.x & 0xFFFF), uint16_t(tapAt.y & 0xFFFF));
    // The next repeat taps the screen the changes it asked for leave.
    changes.defer([this] {
        if (repeatInterval != 0)
            w->setTimer(tapRepeatTimer, uint32_t(repeatInterval));
    });
}

void application::menuOpening(menu& m) {
    spectrumSide->menuOpening(m);
    if (!currentScreen() || currentScreen()->kind() != screenKind::projectEditor)
        return;
    const uint32_t rate = currentSettings.sampleRate, skin = currentSettings.skin;
    checkRadioItem(m, commandRate11025, commandRate44100,
                   rate == 11025   ? commandRate11025
                   : rate == 22050 ? commandRate22050
                   : rate == 44100 ? commandRate44100
                                   : 0);
    checkRadioItem(m, commandSkinStandart, commandSkinBlue, skin <= 3 ? commandSkinStandart + int(skin) : 0);
}

void application::replaceEditor() {
    commitOpenEdit();
    if (currentProject)
        showEditor(makeProjectEditor(*this, *this, *currentProject));
    repaint();
}

std::string application::saveTarget(const soundProject& project, const std::string& ownFile) const {
    return ownFile.empty() ? projectFilePath(project, projects()) : ownFile;
}

bool application::mayReplace(const std::string& target, const std::string& ownFile) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0)
        return true;
    const std::string existing = resolvedPath(target);
    if (!existing.empty() && existing == ownFile)
        return true;
    const std::string fileName = target.substr(target.rfind('/') + 1);
    return out.showMessage(formatText(textId::replaceFileQuestion, {fileName}), messageIcon::warning,
                           messageButtons::yesNo) == messageAnswer::yes;
}

bool application::writeProjectFile(soundProject& project, const std::string& target, std::string& ownFile) {
    pointerShown busy(*w, pointerShape::busy);
    if (!saveProject(project, target)) {
        out.showMessage(textOf(textId::projectSaveError), messageIcon::error);
        return false;
    }
    ownFile = resolvedPath(target);
    rememberOpened(ownFile);
    if (&project == currentProject.get())
        savedBytes = projectBytes(project);
    return true;
}

bool application::saveProjectFile(soundProject& project, std::string& ownFile) {
    const std::string target = saveTarget(project, ownFile);
    return mayReplace(target, ownFile) && writeProjectFile(project, target, ownFile);
}

bool application::mayGiveUp(soundProject& project, std::string& ownFile) {
    commitOpenEdit();
    if (!project.modified)
        return true;
    // Asked here, not by the engine's closeProject: a Yes saves as "Сохранить файл" does, asking
    // before it replaces another file. The question stands over the screen shown.
    switch (out.showMessageTitled(textOf(textId::saveChangesQuestion), project.name, messageIcon::warning,
                                  messageButtons::yesNoCancel, true)) {
    case messageAnswer::yes:
        return saveProjectFile(project, ownFile);
    case messageAnswer::no:
        return true;
    default:
        return false;
    }
}

bool application::closeProject(soundProject& project, std::string& ownFile) {
    if (!mayGiveUp(project, ownFile))
        return false;
    destroyProject(project);
    ownFile.clear();
    return true;
}

void application::openProjectBrowser() {
    commitOpenEdit();
    // Asked over the editor: an answer that keeps the project keeps the editor too.
    if (currentProject && !mayGiveUp(*currentProject, ownFile))
        return;
    std::unique_ptr<soundProject> taken = std::move(currentProject);
    replaceProject(nullptr);
    ownFile.clear();
    showScreen(std::make_unique<screenProjectOpen>(*this, *this, currentSettings.prjPath));
    repaint();
    if (taken)
        destroyProject(*taken);
}

void application::openWithDesktopWatched(const std::string& file, const std::string& failureText) {
    std::shared_ptr<desktopOpening> opening;
    if (result<void> started = opener->open(file, &opening); !started) {
        out.showSystemError(failureText, started.error().systemError);
        return;
    }
    // The opener hands the file on and ends; only then is it known whether that worked.
    openings.push_back({std::move(opening), failureText});
    w->setTimer(openingTimer, 250);
}

void application::checkOpenings() {
    std::vector<watchedOpening> failed;
    for (auto it = openings.begin(); it != openings.end();) {
        if (!it->opening->ended()) {
            ++it;
            continue;
        }
        if (it->opening->exitCode() != 0)
            failed.push_back(*it);
        it = openings.erase(it);
    }
    if (openings.empty())
        w->killTimer(openingTimer);
    // Taken out first: a message box runs a loop of its own, in which this timer may fire again.
    for (const watchedOpening& each : failed)
        out.showMessage(formatText(textId::failureWithReason,
                                   {each.failureText, desktopOpeningProblem(each.opening->exitCode())}),
                        messageIcon::error);
}

void application::registerFileTypeWith(const std::function<result<void>()>& registrar) {
    if (result<void> registered = registrar(); !registered)
        out.showSystemError(textOf(textId::fileTypeRegistrationError), registered.error().systemError);
}

void application::cleanUp() {
    cleaning = true;
    pointerShown busy(*w, pointerShape::busy);
    const cleanUpResult result =
        cleanTemporaryFiles(projects(), currentProject.get(), [this] { w->pumpMessages(); });
    cleaning = false;
    if (exitWhenDone) {
        exitWhenDone = false;
        w->close();
    }
    // PLAY must render again instead of handing the player a file that is gone.
    if (result.openProjectWavDeleted && currentProject)
        currentProject->wavStale = true;
}

void application::command(int id) {
    asEvent([&] {
        if (cleaning)
            return;
        if (rendering()) {
            // The rendering reads the project and the settings: nothing may change them meanwhile.
            if (id == commandExit)
                exitWhenDone = true;
            return;
        }
        runCommand(id);
        // After the changes the command asked for, as they change the screens and the project too.
        changes.defer([this] { checkpoint(); });
    });
}

void application::runCommand(int id) {
    switch (id) {
    case commandPlay:
        playCurrentProject();
        break;
    case commandExit:
        // On the analyser "Выход" goes back to the screen it was opened from.
        if (!spectrumSide->command(id))
            w->close();
        break;
    case commandOpen:
        openProjectBrowser();
        break;
    case commandSave:
        if (currentProject) {
            commitOpenEdit();
            saveProjectFile(*currentProject, ownFile);
        }
        break;
    case commandSaveAs:
        if (currentProject) {
            commitOpenEdit();
            saveAs();
        }
        break;
    case commandNew:
        commitOpenEdit();
        if (currentProject && !closeCurrentProject())
            break;
        // The editor's lines point into the old project: it goes first.
        showScreen(nullptr);
        replaceProject(std::make_unique<soundProject>());
        newProject(*currentProject, projects());
        resetHistory();
        replaceEditor();
        break;
    case commandRate11025:
    case commandRate22050:
    case commandRate44100:
        currentSettings.sampleRate = id == commandRate11025 ? 11025 : id == commandRate22050 ? 22050 : 44100;
        settingsChanged();
        projectChanged();
        break;
    case commandSkinStandart:
    case commandSkinWhite:
    case commandSkinRed:
    case commandSkinBlue:
        currentSettings.skin = uint32_t(id - commandSkinStandart);
        settingsChanged();
        if (currentProject)
            replaceEditor();
        break;
    case commandHelp: {
        const std::string page = runningProgramPlace().dataFile(textOf(textId::helpPageFile));
        openWithDesktopWatched(page, formatText(textId::helpOpenError, {page}));
        break;
    }
    case commandAbout: {
        aboutDialog about(metrics, [this](const std::string& address, const std::string& failureText) {
            openWithDesktopWatched(address, failureText);
        });
        w->runModal(about);
        break;
    }
    case commandCleanUp:
        cleanUp();
        break;
    case commandExport:
        if (currentProject)
            exportSound();
        break;
    case commandSpectrum:
        spectrumSide->open();
        break;
    default:
        if (!kindCommand(id))
            spectrumSide->command(id);
        break;
    }
}

bool application::closeRequested() {
    if (rendering() || cleaning) {
        exitWhenDone = true;
        return false;
    }
    // A second request while the question stands waits for its answer.
    if (askingToClose)
        return false;
    // Asked while the window can still stay: an answer that keeps the project keeps the window.
    askingToClose = true;
    const bool agreed = !currentProject || mayGiveUp(*currentProject, ownFile);
    askingToClose = false;
    if (!agreed)
        updateTitle();
    return agreed;
}

void application::destroyed() {
    commitOpenEdit();
    // Its changes were settled by closeRequested.
    if (currentProject)
        destroyProject(*currentProject);
    ownFile.clear();
    // The screens go with the window, the project browser too.
    showScreen(nullptr);
    replaceProject(nullptr);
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

} // namespace

int runWindowed(int argc, char** argv) {
    windowConfig config;
    std::string project;
    bool zoomGiven = false;
    std::string micFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc) {
            if (!parseScreen(argv[++i], config)) {
                std::fprintf(stderr, "%s\n", textOf(textId::screenOptionError).c_str());
                return 2;
            }
        } else if (arg == "--zoom" && i + 1 < argc) {
            zoomGiven = true;
            config.zoom = std::atoi(argv[++i]);
            if (config.zoom < 1 || config.zoom > 8) {
                std::fprintf(stderr, "%s\n", textOf(textId::zoomOptionError).c_str());
                return 2;
            }
        } else if (arg == "--mic" && i + 1 < argc) {
            micFile = argv[++i];
            if (access(micFile.c_str(), R_OK) != 0) {
                std::fprintf(stderr, "%s\n",
                             formatText(textId::micOptionError, {micFile, std::strerror(errno)}).c_str());
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "%s\n", formatText(textId::windowUnknownOption, {arg}).c_str());
            return 2;
        } else {
            project = arg;
        }
    }

    // Without --zoom the first window is as large as the desktop allows.
    if (!zoomGiven)
        config.zoom = 0;
    settingsRecord settings = loadSettingsWithExamples();
    // Left by saves that a kill or a power cut stopped half-way.
    sweepStaleTemporaries(settings.prjPath);
    sweepStaleTemporaries(folderOf(settingsFilePath()));
    int code = 0;
    {
        singleInstance instance(instanceName(), privateRuntimeFolder(), project);
        if (!instance.anotherIsRunning()) {
            const programPlace place = runningProgramPlace();
            application app(settings, displayMetrics::forScreenWidth(config.screenWidth),
                            place.dataFile("noise.pcm"));
            if (!micFile.empty())
                app.spectrum().useSource(captureSource::createFromWav(micFile));
            std::unique_ptr<window> win = window::createReal(config, app);
            if (!win) {
                std::fprintf(stderr, "%s\n", textOf(textId::noWindowError).c_str());
                code = 1;
            } else {
                auto player = soundPlayer::createReal();
                auto opener = desktopOpener::createReal();
                app.start(*win, project, *player, *opener);
                app.useDesktopFileDialogs();
                app.useRecentProjectsFile(recentProjectsFilePath());
                // Installed, the desktop's files lie in the system's places already.
                if (!place.installed())
                    app.registerFileTypeWith([] { return registerFileType(); });
                app.watchInstance(&instance);
                win->setTimer(instanceTimer, 300);
                code = win->run();
                app.finish();
            }
            settings = app.settings();
        }
    }
    // The window is gone by now: a failure is told where velmo render tells its own.
    if (const result<void> saved = saveSettings(settings); !saved)
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
    return code;
}

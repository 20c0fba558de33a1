// Every text the program draws stays inside the place it is drawn in, in each language and on
// both screen sizes: the program is driven headless through the editor (every line kind, folded
// and unfolded), every menu and pop-up, the browsers, the form editor, the dialogs, the progress
// window, the analyser and a message box for every text a box says, while the window's contexts
// tell a recorder each line of text and where it went.

#include "../spectrum/captureTestSupport.h"
#include "browsers/screenProjectOpen.h"
#include "browsers/screenWavOpen.h"
#include "editor/editorCommands.h"
#include "editor/formLine.h"
#include "editor/numberLine.h"
#include "editor/screenFormEditor.h"
#include "editor/screenProjectEditor.h"
#include "editor/structureLines.h"
#include "effects/effectGenerate.h"
#include "effects/effectTable.h"
#include "engine/projectFile.h"
#include "engine/wavFile.h"
#include "headlessProgramTest.h"
#include "platform/desktopOpener.h"
#include "platform/soundPlayer.h"
#include "platform/window.h"
#include "platform/windowHeadless.h"
#include "shell/application.h"
#include "shell/spectrumWiring.h"
#include "spectrum/screenSpectrum.h"
#include "spectrum/spectrumAnalysis.h"
#include "testSupport.h"
#include "ui/activeWindow.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct fitCase {
    language spoken;
    int32_t width; // the screen is 4/3 as high
    uint32_t skin; // the drawn skin 0 draws the editor's text crisp, the picture skins smooth
};

std::string nameOf(const fitCase& c) {
    return std::string(c.spoken == language::english ? "english" : "russian") + " " +
           std::to_string(c.width) + "x" + std::to_string(c.width * 4 / 3) + " skin " +
           std::to_string(c.skin);
}

void PrintTo(const fitCase& c, std::ostream* os) {
    *os << nameOf(c);
}

std::string edges(const rect& r) {
    std::ostringstream out;
    out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
    return out.str();
}

struct recordedLine {
    std::string text;
    rect given, inked, area, surface;
    unsigned format;
};

class textRecorder : public textWatcher {
public:
    void textDrawn(const drawnText& t) override {
        if (!t.line.empty())
            lines.push_back({std::string(t.line), t.given, t.inked, t.area, t.surface, t.format});
    }
    // The last line drawn with exactly this text, or nullptr.
    const recordedLine* find(const std::string& text) const {
        for (auto at = lines.rbegin(); at != lines.rend(); ++at)
            if (at->text == text)
                return &*at;
        return nullptr;
    }
    bool drew(const std::string& text) const { return find(text) != nullptr; }

    std::vector<recordedLine> lines;
};

// Why the line does not fit, or nothing when it does. Across, a line must stay inside the
// rectangle it was given (unless it was drawn unclipped) and inside what the context may draw on.
// Down, a text of several lines must keep its lines in its box, and every line must stay on the
// picture; a clip may take a list's line half scrolled away, or the empty foot of a font's cell.
std::string misfitOf(const recordedLine& l) {
    const rect& t = l.inked;
    std::string why;
    auto add = [&why](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (!(l.format & textNoClip)) {
        if (t.left < l.given.left)
            add(std::to_string(l.given.left - t.left) + " px past its box's left");
        if (t.right > l.given.right)
            add(std::to_string(t.right - l.given.right) + " px past its box's right");
        // A line of a text of several lines that is more than half below its box is lost.
        if (!(l.format & textSingleLine) && t.top + t.height() / 2 > l.given.bottom)
            add(std::to_string(t.bottom - l.given.bottom) + " px below its box");
    }
    if (t.left < l.area.left)
        add(std::to_string(l.area.left - t.left) + " px left of the drawing area");
    if (t.right > l.area.right)
        add(std::to_string(t.right - l.area.right) + " px right of the drawing area");
    if (t.top < l.surface.top)
        add(std::to_string(l.surface.top - t.top) + " px above the picture");
    if (t.bottom > l.surface.bottom)
        add(std::to_string(t.bottom - l.surface.bottom) + " px below the picture");
    if (why.empty())
        return why;
    return why + " (text " + edges(t) + ", box " + edges(l.given) + ", area " + edges(l.area) + ")";
}

// The Russian screens stay as they have always been drawn, to the pixel; where one of them cuts a
// text, the cut is kept, and only that one: the text, where and by how many pixels at most.
struct keptMisfit {
    fitCase where;
    textId text;
    int32_t pixels;    // past its box's right
    std::string place; // the test that shows it
};
const std::vector<keptMisfit> keptMisfits = {
    // The crisp font of the drawn skin is wider than the small screen's label column.
    {{language::russian, 240, 0}, textId::parameterFileStart, 5, "the editor"},
    // A project browser long enough to scroll gives its scroll bar's width to the names: the
    // bold name of the enveloped tone's example then runs under the play square, as any long
    // name there does.
    {{language::russian, 480, 0}, textId::exampleToneWithEnvelope, 9, "the browsers"},
    {{language::russian, 480, 1}, textId::exampleToneWithEnvelope, 9, "the browsers"},
    {{language::russian, 240, 0}, textId::exampleToneWithEnvelope, 5, "the browsers"},
    {{language::russian, 240, 1}, textId::exampleToneWithEnvelope, 5, "the browsers"},
};

// The texts a message box says, each with arguments of a typical length.
struct boxText {
    textId text;
    std::vector<std::string> arguments;
    boxButtons buttons = boxButtons::ok;
};

std::string formatted(const boxText& b) {
    const std::vector<std::string>& a = b.arguments;
    if (a.size() >= 2)
        return formatText(b.text, {a[0], a[1]});
    if (a.size() == 1)
        return formatText(b.text, {a[0]});
    return textOf(b.text);
}

const std::string samplePath = "/home/user/.local/share/velmo/Новый звук.vlm";
const std::string sampleReason = "No such file or directory";

// Built when asked, in the language then in use: some arguments are the catalog's own reasons.
std::vector<boxText> boxTexts() {
    return {
        {textId::soundSystemUnavailable, {"ALSA: no such device"}},
        {textId::noCaptureDevice, {}},
        {textId::noCaptureDeviceBecause, {"ALSA: no such device"}},
        {textId::captureFormatUnsupported, {}},
        {textId::captureOutOfMemory, {}},
        {textId::captureFileUnreadable, {samplePath}},
        {textId::projectOpenFailed, {}},
        {textId::projectOpenFailedBecause, {samplePath, sampleReason}},
        {textId::projectOpenFailedBecause, {samplePath, textOf(textId::notARegularFile)}},
        {textId::projectOpenFailedBecause, {samplePath, textOf(textId::fileChangedWhileOpening)}},
        {textId::projectOpenFailedBecause, {samplePath, textOf(textId::projectFileCutOrDamaged)}},
        {textId::projectFormatError, {}},
        {textId::projectVersionQuestion, {}, boxButtons::yesNo},
        {textId::outOfMemory, {"12", "5"}},
        {textId::soundTooLongForWav, {}},
        {textId::firstEffectNotSource, {}},
        {textId::renderCancelled, {}},
        {textId::soundFileNotMade, {}},
        {textId::parametersCorrected, {}},
        {textId::wavNotMono, {}},
        {textId::settingsNotSaved, {"/home/user/.config/velmo/settings.ini"}},
        {textId::noiseFileMissing, {}},
        {textId::recorderNotStarted, {}},
        {textId::recordingWhileAnalysing, {}},
        {textId::wavFileNotChosen, {}},
        {textId::onlyTrackCannotGo, {}},
        {textId::deleteTrackQuestion, {}, boxButtons::yesNo},
        {textId::noWavFilesInFolder, {}},
        {textId::typeANumber, {}},
        {textId::typeAWholeNumber, {}},
        {textId::valueOutOfRange, {"1 - 22050 Hz", "22050 Hz"}},
        {textId::badWavFileName, {}},
        {textId::badWavFileFormat, {}},
        {textId::spectrumOutOfMemory, {}},
        {textId::spectrumSavedOnlyPaused, {}},
        {textId::spectrumNotYet, {}},
        {textId::spectrumWriteFailed, {"/home/user/spectrum.csv"}},
        {textId::spectrumWritten, {"/home/user/spectrum.csv"}},
        {textId::microphoneNotOpened, {}},
        {textId::renderFailed, {}},
        {textId::replaceFileQuestion, {samplePath}, boxButtons::yesNo},
        {textId::projectSaveError, {}},
        {textId::saveChangesQuestion, {}, boxButtons::yesNoCancel},
        {textId::fileTypeRegistrationError, {}},
        {textId::helpOpenError, {"/usr/share/velmo/help.htm"}},
        {textId::homePageOpenError, {}},
        {textId::failureWithReason, {textOf(textId::homePageOpenError), textOf(textId::openerNoHandler)}},
        {textId::failureWithReason, {textOf(textId::homePageOpenError), textOf(textId::openerHandlerFailed)}},
        {textId::failureWithReason,
         {formatText(textId::helpOpenError, {"/usr/share/velmo/help.htm"}),
          textOf(textId::openerBadArguments)}},
        {textId::failureWithReason, {textOf(textId::fileTypeRegistrationError), sampleReason}},
        {textId::soundNotPlayed, {formatText(textId::outputRefusesSound, {"ALSA: device busy"}), samplePath}},
        {textId::soundNotPlayed, {textOf(textId::soundNotPcmWav), samplePath}},
        {textId::cleanUpDone, {"1024"}},
        {textId::cleanUpFailed, {}},
    };
}

// The example projects' names, which the project browser lists as any other.
const std::vector<textId> exampleNames = {textId::exampleToneWithEnvelope, textId::exampleEcho,
                                          textId::exampleLaser, textId::exampleChord,
                                          textId::exampleEqualizer};

// A text without its spaces and line feeds, to see whether a box's lines together say it whole.
std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

// The seam itself: the watcher hears each line where it went, and the judging sees a line too
// long for its box, and one drawn unclipped past the picture.
TEST(textWatcherTest, eachLineIsToldWithItsPlaceAndTooLongOnesAreCaught) {
    textRecorder recorder;
    bitmap picture(100, 80, white);
    deviceContext dc(picture);
    dc.watchText(&recorder);
    const rect box{10, 0, 60, 20};
    dc.drawText("ab\nlong enough to run past the box", box, textLeft);
    dc.drawText("centred", box, textCentre | textSingleLine);
    dc.drawText("unclipped and far too long for the picture", box, textLeft | textSingleLine | textNoClip);
    // A box two lines high but for the foot of the second.
    const int32_t cell = dc.textExtent("one").height;
    dc.drawText("one\ntwo\nthree", rect{10, 0, 60, 2 * cell - 2}, textLeft);
    dc.watchText(nullptr);
    dc.drawText("not told", box, textLeft);

    ASSERT_EQ(recorder.lines.size(), 7u);
    const recordedLine& first = recorder.lines[0];
    EXPECT_EQ(first.text, "ab");
    EXPECT_EQ(first.given, box);
    EXPECT_EQ(first.inked.left, 10);
    EXPECT_EQ(first.inked.width(), dc.textExtent("ab").width);
    EXPECT_EQ(first.area, picture.bounds());
    EXPECT_EQ(first.surface, picture.bounds());
    EXPECT_EQ(misfitOf(first), "");
    const recordedLine& second = recorder.lines[1];
    EXPECT_EQ(second.inked.top, first.inked.bottom) << "the next line starts a cell lower";
    EXPECT_NE(misfitOf(second).find("past its box's right"), std::string::npos) << misfitOf(second);
    const int32_t centredWidth = dc.textExtent("centred").width;
    EXPECT_EQ(recorder.lines[2].inked.left, 10 + (50 - centredWidth) / 2);
    EXPECT_EQ(misfitOf(recorder.lines[2]), "");
    // Unclipped, only the picture limits it.
    const std::string unclipped = misfitOf(recorder.lines[3]);
    EXPECT_EQ(unclipped.find("its box"), std::string::npos) << unclipped;
    EXPECT_NE(unclipped.find("right of the drawing area"), std::string::npos) << unclipped;
    // Lines of one text: what its box holds fits, a line below it does not.
    ASSERT_EQ(recorder.lines[4].inked.height(), cell);
    EXPECT_EQ(misfitOf(recorder.lines[4]), "");
    EXPECT_EQ(misfitOf(recorder.lines[5]), "") << "less than half of it is cut";
    EXPECT_NE(misfitOf(recorder.lines[6]).find("below its box"), std::string::npos)
        << misfitOf(recorder.lines[6]);
}

class textsFitTest : public headlessProgramTest, public ::testing::WithParamInterface<fitCase> {
protected:
    void SetUp() override {
        engineTest::SetUp();
        spoken.emplace(GetParam().spoken);
        settings.skin = GetParam().skin;
        writeProjects();
        startProgram(GetParam().width, path("every.vlm"), &recorder);
        // A steady tone in place of the microphone, for the recording and the analyser.
        // Named so that the WAV browser does not list it.
        ASSERT_TRUE(writeWav(path("tone.sample"), toneSamples(1000, 44100, 44100), 44100));
        ASSERT_TRUE(app->spectrum().useSource(captureSource::createFromWav(path("tone.sample"), 4.0)));
    }

    void TearDown() override {
        stopProgram();
        spoken.reset();
        engineTest::TearDown();
    }

    // The project shown: one track with an effect of every kind, the noise switched off, and a
    // second track; the example projects and a WAV file for the browsers.
    void writeProjects() {
        soundProject p;
        p.name = "every";
        p.tracks.push_back(newTrack());
        appendEveryKind(p.tracks.back()->effects);
        p.tracks.push_back(newTrack());
        p.tracks.back()->effects.push_back(std::make_unique<effectGenerate>(700));
        ASSERT_TRUE(saveProject(p, projects));

        for (textId name : exampleNames) {
            soundProject example;
            example.name = textOf(name);
            example.tracks.push_back(newTrack());
            example.tracks.back()->effects.push_back(std::make_unique<effectGenerate>(1500));
            ASSERT_TRUE(saveProject(example, projects));
        }

        std::vector<float> silence(22050, 0.0f);
        ASSERT_TRUE(wavFile::write(path("clip.wav"), silence.data(), 22050, 22050));
    }

    void key(int code) {
        win->injectKey(code);
        win->advanceTime(0);
    }

    // Forgets what was drawn before; what comes now is judged as drawn at where.
    void startLooking() { recorder.lines.clear(); }
    // Judges every line drawn since startLooking.
    void judge(const std::string& where) {
        for (const recordedLine& line : recorder.lines) {
            seen.insert(line.text);
            if (kept(line))
                continue;
            std::string why = misfitOf(line);
            // Once for each text and way it misfits, where it was first seen.
            if (!why.empty() && reported.insert(line.text + why).second)
                misfits.push_back(nameOf(GetParam()) + ", " + where + ": \"" + line.text + "\" runs " + why);
        }
    }
    // Whether the line misfits as a kept misfit of this case allows, and no more.
    bool kept(const recordedLine& line) {
        for (const keptMisfit& k : keptMisfits) {
            const fitCase& c = GetParam();
            if (k.where.spoken != c.spoken || k.where.width != c.width || k.where.skin != c.skin ||
                line.text != textOf(k.text) || misfitOf(line).empty())
                continue;
            recordedLine widened = line;
            widened.given.right += k.pixels;
            if (misfitOf(widened).empty()) {
                keptSeen.insert(k.text);
                return true;
            }
        }
        return false;
    }
    // The whole window painted afresh and judged.
    void look(const std::string& where) {
        startLooking();
        app->repaint();
        win->advanceTime(0);
        judge(where);
    }
    void expectDrawn(const std::string& text, const std::string& where) {
        EXPECT_TRUE(recorder.drew(text))
            << nameOf(GetParam()) << ", " << where << ": \"" << text << "\" was not drawn";
    }
    void expectItemsDrawn(const std::vector<menuItem>& items, const std::string& where) {
        for (const menuItem& item : items) {
            if (item.isSeparator())
                continue;
            expectDrawn(item.text, where);
            if (item.shortcut == 0)
                continue;
            const std::string key = shortcutText(item.shortcut);
            expectDrawn(key, where);
            // The shortcut's column stays clear of the item's text.
            const recordedLine *text = recorder.find(item.text), *shortcut = recorder.find(key);
            if (text && shortcut && text->given.top == shortcut->given.top) {
                EXPECT_LT(text->inked.right, shortcut->inked.left)
                    << nameOf(GetParam()) << ", " << where << ": \"" << item.text << "\" runs into " << key;
            }
        }
    }

    screenWithLinesAndScrolling* list() const {
        return dynamic_cast<screenWithLinesAndScrolling*>(app->currentScreen());
    }
    screenProjectEditor* editor() const { return dynamic_cast<screenProjectEditor*>(app->currentScreen()); }
    menuWindow* popupMenu() const {
        return app->currentScreen() ? dynamic_cast<menuWindow*>(app->currentScreen()->currentPopup())
                                    : nullptr;
    }
    // The first line shown of the kind that passes the test, scrolled to the top of the list.
    template <class kind> kind* showLine(const std::function<bool(kind&)>& wanted) {
        screenWithLinesAndScrolling* shown = list();
        if (!shown)
            return nullptr;
        for (size_t i = 0; i < shown->lines.size(); ++i) {
            auto* line = dynamic_cast<kind*>(shown->lines[i].get());
            if (line && wanted(*line)) {
                shown->topLine = uint32_t(i);
                look("the editor");
                return line;
            }
        }
        return nullptr;
    }
    // Taps the line at x: the row it shows in now.
    void tapLine(const scrLine& line, int32_t x) { tap(x, line.y + list()->rowHeight / 2); }

    // The open pop-up menu, judged with every item drawn, then closed.
    void lookAtPopupMenu(const std::string& where) {
        menuWindow* m = popupMenu();
        ASSERT_NE(m, nullptr) << nameOf(GetParam()) << ": no menu opened for " << where;
        look(where);
        expectItemsDrawn(m->items.items, where);
        app->currentScreen()->closePopup();
        app->repaint();
        win->advanceTime(0);
    }

    // Taps the item of the open pop-up menu that sends the command.
    void choosePopupCommand(int command) {
        menuWindow* m = popupMenu();
        ASSERT_NE(m, nullptr);
        const auto& items = m->items.items;
        const auto item = std::find_if(items.begin(), items.end(),
                                       [command](const menuItem& each) { return each.command == command; });
        ASSERT_NE(item, items.end()) << "no item of the open menu sends " << command;
        const int32_t itemHeight = int32_t(m->height) / int32_t(items.size());
        tap(m->x + 5, m->y + int32_t(item - items.begin()) * itemHeight + itemHeight / 2);
    }
    // Whether the lines drawn since startLooking, one after the other, say the whole text (which
    // they may have broken into lines anywhere).
    bool saidWhole(const std::string& text) const {
        std::string shown;
        for (const recordedLine& line : recorder.lines)
            shown += withoutSpaces(line.text);
        return shown.find(withoutSpaces(text)) != std::string::npos;
    }

    // The open soft-key menu and, through the keys, each of its submenus; lit is the item lit
    // when it opened (-1 for none).
    void walkSoftKeyMenu(const std::vector<menuItem>& items, int lit, const std::string& where) {
        look(where);
        expectItemsDrawn(items, where);
        for (int i = 0; i < int(items.size()); ++i) {
            if (items[size_t(i)].submenu.empty())
                continue;
            for (int at = lit + 1; at <= i; ++at)
                if (!items[size_t(at)].isSeparator())
                    key(keyDown);
            lit = i;
            const int opened = headlessOpenMenus(*win);
            key(keyRight);
            ASSERT_EQ(headlessOpenMenus(*win), opened + 1)
                << where << ": " << items[size_t(i)].text << " opened nothing";
            walkSoftKeyMenu(items[size_t(i)].submenu, 0, where + " > " + items[size_t(i)].text);
            key(keyEscape);
        }
    }
    void lookAtSoftKeyMenu(const std::string& where) {
        win->openSoftKeyMenu();
        win->advanceTime(0);
        ASSERT_EQ(headlessOpenMenus(*win), 1) << where;
        walkSoftKeyMenu(win->currentSoftKeyBar().rightMenu.items, -1, where);
        while (headlessOpenMenus(*win) > 0)
            key(keyEscape);
        expectDrawn(win->currentSoftKeyBar().leftText, where);
        expectDrawn(win->currentSoftKeyBar().rightText, where);
    }

    // A kept misfit that no longer shows is to be taken out of the list.
    void expectKeptMisfitsShown(const std::string& place) {
        for (const keptMisfit& k : keptMisfits) {
            const fitCase& c = GetParam();
            if (k.place == place && k.where.spoken == c.spoken && k.where.width == c.width &&
                k.where.skin == c.skin) {
                EXPECT_TRUE(keptSeen.count(k.text))
                    << nameOf(c) << ": \"" << textOf(k.text) << "\" fits now; it is no kept misfit";
            }
        }
    }

    void expectEverythingFits() {
        std::string all;
        for (const std::string& misfit : misfits)
            all += "\n  " + misfit;
        EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit:" << all;
    }

    std::optional<spokenLanguage> spoken;
    textRecorder recorder;
    std::vector<std::string> misfits;
    std::set<std::string> seen; // every text judged so far
    std::set<std::string> reported;
    std::set<textId> keptSeen;
};

TEST_P(textsFitTest, theEditorsLinesAndMenusFit) {
    ASSERT_NE(editor(), nullptr);
    // Every page of the list, every track unfolded.
    screenWithLinesAndScrolling& lines = *list();
    for (int page = 1;; ++page) {
        const uint32_t top = lines.topLine;
        look("the editor, page " + std::to_string(page));
        lines.scroll(scrollStep::pageDown);
        if (lines.topLine == top || page > 20)
            break;
    }
    for (const auto& line : lines.lines) {
        const soundEffect* effect = line->lineEffect();
        const std::string shown = line->isEffectLine && effect && !effect->enabled
                                      ? formatText(textId::disabledEffectLine, {line->text})
                                      : line->text;
        EXPECT_TRUE(seen.count(shown)) << nameOf(GetParam()) << ": the editor never showed " << shown;
    }
    lines.scroll(scrollStep::first);

    // The first track folded: its header and the next track's lines.
    headerLine* header = showLine<headerLine>([](headerLine&) { return true; });
    ASSERT_NE(header, nullptr);
    tapLine(*header, 4);
    look("the editor, first track folded");
    expectDrawn(formatText(textId::trackLabel, {"002"}), "the editor, first track folded");
    EXPECT_FALSE(recorder.drew(textOf(textId::effectWavFileName))) << "only the first track has one";
    tapLine(*header, 4);

    // The pop-ups of the lines.
    header = showLine<headerLine>([](headerLine&) { return true; });
    ASSERT_NE(header, nullptr);
    tapLine(*header, lines.usableWidth() / 2);
    lookAtPopupMenu("the track menu");
    for (bool enabled : {true, false}) {
        effectLine* line = showLine<effectLine>(
            [enabled](effectLine& l) { return l.lineEffect() && l.lineEffect()->enabled == enabled; });
        ASSERT_NE(line, nullptr);
        tapLine(*line, lines.usableWidth() / 2);
        lookAtPopupMenu(enabled ? "the effect menu" : "the menu of a switched-off effect");
    }
    formLine* form = showLine<formLine>([](formLine&) { return true; });
    ASSERT_NE(form, nullptr);
    tapLine(*form, lines.usableWidth() - 4);
    lookAtPopupMenu("the form menu");
    numberLine* frequency =
        showLine<numberLine>([](numberLine& l) { return l.text == textOf(textId::parameterFrequency); });
    ASSERT_NE(frequency, nullptr);
    tapLine(*frequency, 4);
    lookAtPopupMenu("the note menu");

    // A value typed in place.
    tapLine(*frequency, lines.usableWidth() - lines.rowHeight * 2 - 8);
    ASSERT_NE(win->focusedEditBox(), nullptr);
    look("the editor, a value in its edit box");
    key(keyEscape);

    lookAtSoftKeyMenu("the soft-key menu");

    // A project without tracks: the one line that adds a track.
    app->project()->tracks.clear();
    app->requestRebuild();
    app->runDeferredChanges();
    look("the editor of a project without tracks");
    expectDrawn(textOf(textId::addTrackLine), "the editor of a project without tracks");
    expectKeptMisfitsShown("the editor");
    expectEverythingFits();
}

TEST_P(textsFitTest, everyMessageBoxShowsItsTextWholeInsideTheBox) {
    headlessDrawBoxes(*win, true);
    for (const boxText& b : boxTexts()) {
        const std::string text = formatted(b), where = "the box " + std::string(textName(b.text));
        startLooking();
        win->messageBox(text, "", boxIcon::warning, b.buttons, false);
        judge(where);
        EXPECT_TRUE(saidWhole(text)) << nameOf(GetParam()) << ", " << where
                                     << ": the box does not say all of \"" << text << "\"";
        expectDrawn(textOf(b.buttons == boxButtons::ok ? textId::answerOk : textId::answerNo), where);
        if (b.buttons == boxButtons::yesNoCancel)
            expectDrawn(textOf(textId::answerCancel), where);
    }
    // A box the program itself shows: the question before a track with effects goes.
    headerLine* header = showLine<headerLine>([](headerLine&) { return true; });
    ASSERT_NE(header, nullptr);
    tapLine(*header, list()->usableWidth() / 2);
    ASSERT_NE(popupMenu(), nullptr);
    const size_t boxesBefore = win->shownBoxes().size();
    startLooking();
    choosePopupCommand(commandDeleteTrack);
    judge("the question before a track goes");
    ASSERT_EQ(win->shownBoxes().size(), boxesBefore + 1);
    EXPECT_TRUE(saidWhole(textOf(textId::deleteTrackQuestion))) << nameOf(GetParam());
    expectEverythingFits();
}

TEST_P(textsFitTest, theDialogsTheProgressAndTheFormEditorFit) {
    // The text-input dialog of "save as", and the about box.
    std::string dialogShown;
    win->scriptDialogs([&](modalDialog& dialog) {
        judge(dialogShown);
        dialog.finished = true;
    });
    startLooking();
    dialogShown = "the text-input dialog";
    win->chooseMenuCommand(commandSaveAs);
    expectDrawn(textOf(textId::newNamePrompt), "the text-input dialog");
    expectDrawn(textOf(textId::answerOk), "the text-input dialog");
    startLooking();
    dialogShown = "the about box";
    win->chooseMenuCommand(commandAbout);
    expectDrawn(textOf(textId::aboutHomePageButton), "the about box");
    expectDrawn(textOf(textId::programTitle), "the about box");
    win->scriptDialogs({});

    // The progress window of a rendering names each effect in turn.
    startLooking();
    win->pressLeftSoftKey();
    win->advanceTime(0);
    judge("the progress window");
    for (uint8_t type : {uint8_t(typeGenerate), uint8_t(typeEqualizer)}) {
        const std::string progress = formatText(textId::renderProgress, {"1", effectDisplayName(type)});
        expectDrawn(progress.substr(progress.rfind('\n') + 1), "the progress window");
    }

    // The form editor from the form line's menu, and its two menus.
    formLine* form = showLine<formLine>([](formLine&) { return true; });
    ASSERT_NE(form, nullptr);
    tapLine(*form, list()->usableWidth() - 4);
    choosePopupCommand(commandFormEditor);
    auto* formEditor = dynamic_cast<screenFormEditor*>(app->currentScreen());
    ASSERT_NE(formEditor, nullptr);
    look("the form editor");
    expectDrawn(textOf(textId::formChooseButton), "the form editor");
    expectDrawn(textOf(textId::formChangeButton), "the form editor");
    for (int button : {0, 1}) {
        const rect place = formEditor->buttons[size_t(button)];
        tap((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        lookAtPopupMenu(button == 0 ? "the form editor's shape menu" : "the form editor's change menu");
    }
    lookAtSoftKeyMenu("the form editor's soft-key menu");
    expectEverythingFits();
}

TEST_P(textsFitTest, theBrowsersAndTheAnalyserFit) {
    // The WAV browser from the WAV file's line, left with a tap on its one file.
    scrLine* fileChoice =
        showLine<scrLine>([](scrLine& l) { return l.text == textOf(textId::parameterFile); });
    ASSERT_NE(fileChoice, nullptr);
    tapLine(*fileChoice, list()->usableWidth() - 8);
    ASSERT_NE(dynamic_cast<screenWavOpen*>(app->currentScreen()), nullptr);
    look("the WAV browser");
    expectDrawn("clip", "the WAV browser");
    lookAtSoftKeyMenu("the WAV browser's soft-key menu");
    tap(list()->usableWidth() / 2, list()->rowHeight / 2);
    ASSERT_NE(editor(), nullptr);
    // Without WAV files it says so.
    std::filesystem::remove(path("clip.wav"));
    fileChoice = showLine<scrLine>([](scrLine& l) { return l.text == textOf(textId::parameterFile); });
    ASSERT_NE(fileChoice, nullptr);
    tapLine(*fileChoice, list()->usableWidth() - 8);
    ASSERT_NE(dynamic_cast<screenWavOpen*>(app->currentScreen()), nullptr);
    look("the WAV browser of a folder without WAV files");
    expectDrawn(textOf(textId::noWavFilesListed), "the WAV browser of a folder without WAV files");
    tap(list()->usableWidth() / 2, list()->rowHeight / 2);
    ASSERT_NE(editor(), nullptr);

    // The project browser, its names and what each project holds.
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    ASSERT_NE(dynamic_cast<screenProjectOpen*>(app->currentScreen()), nullptr);
    look("the project browser");
    expectDrawn("every", "the project browser");
    // The small screen lists them over more than one page: each page is judged as it shows.
    std::set<std::string> listed;
    bool countsSaid = false;
    const auto noteListed = [&] {
        for (textId name : exampleNames)
            if (recorder.drew(textOf(name)))
                listed.insert(textOf(name));
        countsSaid = countsSaid || saidWhole(formatText(textId::projectFileCounts, {"2", "10"}));
    };
    noteListed();
    for (int page = 0; page < 4 && listed.size() < exampleNames.size(); ++page) {
        win->injectKey(keyPageDown);
        look("the project browser, a page down");
        noteListed();
    }
    for (textId name : exampleNames)
        EXPECT_TRUE(listed.count(textOf(name)))
            << nameOf(GetParam()) << ", the project browser: \"" << textOf(name) << "\" was not drawn";
    EXPECT_TRUE(countsSaid) << nameOf(GetParam());
    expectKeptMisfitsShown("the browsers");
    lookAtSoftKeyMenu("the project browser's soft-key menu");

    // The analyser on a tone: its plot, its labels, the peak's note, its menu, turned too.
    win->chooseMenuCommand(commandSpectrum);
    ASSERT_NE(dynamic_cast<screenSpectrum*>(app->currentScreen()), nullptr);
    spectrumAnalysis& analysis = app->spectrum().analysis();
    ASSERT_TRUE(eventually([&] {
        win->advanceTime(0);
        return analysis.analysedCount() >= 1;
    }));
    key(keyLetterN);
    ASSERT_TRUE(eventually([&] {
        startLooking();
        app->repaint();
        win->advanceTime(0);
        return std::any_of(recorder.lines.begin(), recorder.lines.end(), [](const recordedLine& l) {
            return l.text.find(formatText(textId::spectrumPeakNote, {"", ""}).substr(0, 2)) !=
                   std::string::npos;
        });
    }));
    judge("the analyser");
    expectDrawn(formatText(textId::spectrumKilohertz, {"10"}), "the analyser");
    lookAtSoftKeyMenu("the analyser's soft-key menu");
    app->command(commandRotate);
    win->advanceTime(0);
    look("the analyser turned");
    lookAtSoftKeyMenu("the analyser's soft-key menu, turned");
    app->command(commandRotate);
    win->chooseMenuCommand(commandExit);
    ASSERT_EQ(dynamic_cast<screenSpectrum*>(app->currentScreen()), nullptr);

    // Without a sound: the notice says why over the plot.
    ASSERT_TRUE(app->spectrum().useSource(captureSource::createMissing(textOf(textId::noCaptureDevice))));
    win->chooseMenuCommand(commandSpectrum);
    win->advanceTime(0);
    look("the analyser without sound");
    EXPECT_TRUE(saidWhole(formatText(textId::spectrumNoSound, {textOf(textId::noCaptureDevice)})))
        << nameOf(GetParam()) << ": the analyser's notice";
    win->chooseMenuCommand(commandExit);

    // The project browser of a folder without projects says so.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
    win->chooseMenuCommand(commandOpen);
    win->advanceTime(0);
    ASSERT_NE(dynamic_cast<screenProjectOpen*>(app->currentScreen()), nullptr);
    look("the project browser of an empty folder");
    expectDrawn(textOf(textId::noProjectsListed), "the project browser of an empty folder");
    expectEverythingFits();
}

INSTANTIATE_TEST_SUITE_P(
    languagesAndScreens, textsFitTest,
    ::testing::Values(fitCase{language::russian, 480, 1}, fitCase{language::russian, 240, 1},
                      fitCase{language::english, 480, 1}, fitCase{language::english, 240, 1},
                      fitCase{language::russian, 480, 0}, fitCase{language::russian, 240, 0},
                      fitCase{language::english, 480, 0}, fitCase{language::english, 240, 0}),
    [](const auto& info) {
        return std::string(info.param.spoken == language::english ? "english" : "russian") +
               std::to_string(info.param.width) + "skin" + std::to_string(info.param.skin);
    });

} // namespace

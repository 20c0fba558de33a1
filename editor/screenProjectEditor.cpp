/*
 * Lays a project out as a flat list of lines and carries out the edits that change which tracks
 * and effects it holds. makeProjectEditor walks the tracks in order and lineBuilder appends their
 * lines, so the order of the calls is the order on screen. The lines hold raw pointers into the
 * project and header lines also hold track indexes, so both go stale when the structure changes.
 * That is why each edit changes the project's vectors first and then goes through commonTail,
 * which requests a new editor and sets the project's two flags.
 */
#include "editor/screenProjectEditor.h"

#include "base/texts.h"
#include "editor/formLine.h"
#include "editor/numberLine.h"
#include "editor/structureLines.h"
#include "editor/textLine.h"
#include "editor/waveformStrip.h"
#include "effects/effectTable.h"
#include "effects/effectWavFile.h"
#include "engine/soundProject.h"

#include <cstdio>

screenProjectEditor::screenProjectEditor(uiContext& ui, editorContext& editor)
    : screenWithLinesAndScrolling(ui), editor(editor) {
    // The drawn Standart skin keeps its text crisp; the picture skins smooth it.
    fontEdges smooth = ui.skinSetting() != 0 ? fontEdges::smooth : fontEdges::crisp;
    const displayMetrics& m = ui.metrics;
    boldFont = createFont({"Tahoma", m.scaled(14, 28), 700, smooth});
    normalFont = createFont({"Tahoma", m.scaled(14, 28), 400, smooth});
}

screenProjectEditor::~screenProjectEditor() = default;

namespace {

class lineBuilder {
public:
    explicit lineBuilder(screenProjectEditor& editor) : editor(editor) {}

    // Passes the editor as the first constructor argument, so each line type built here must take
    // its owner first.
    template <class line, class... arguments> void add(arguments&&... args) {
        editor.lines.push_back(std::make_unique<line>(&editor, std::forward<arguments>(args)...));
    }

    void effectLines(soundEffect& effect) {
        add<effectLine>(effect.displayName(), &effect);
        for (const effectParameter& p : effectParameters(effect)) {
            switch (p.kind) {
            case effectParameter::shape::number:
                add<numberLine>(p.label, p.unit, p.number);
                break;
            case effectParameter::shape::curve:
                add<formLine>(&effect, p.label, p.curve);
                break;
            case effectParameter::shape::wavFile:
                // The cast is unchecked: only an effectWavFile may offer a parameter of this
                // shape.
                add<wavFileLine>(p.label, p.file, static_cast<effectWavFile*>(&effect));
                break;
            }
        }
    }

private:
    screenProjectEditor& editor;
};

void commonTail(editorContext& editor, soundProject& project, const soundEffect* shown = nullptr) {
    // The rebuilt editor is painted when it comes.
    editor.requestRebuild(shown);
    project.modified = true;
    project.wavStale = true;
}

// The chain holding the effect and its position there.
std::pair<std::vector<std::unique_ptr<soundEffect>>*, size_t> findEffect(soundProject& project,
                                                                         const soundEffect* effect) {
    // The pointer is only compared, never followed. An effect found in no track gives a null
    // chain, and the index beside it then means nothing, so callers test the chain first.
    for (auto& track : project.tracks)
        for (size_t j = 0; j < track->effects.size(); ++j)
            if (track->effects[j].get() == effect)
                return {&track->effects, j};
    return {nullptr, 0};
}

} // namespace

std::unique_ptr<screenProjectEditor> makeProjectEditor(uiContext& ui, editorContext& context,
                                                       soundProject& project) {
    auto editor = std::make_unique<screenProjectEditor>(ui, context);
    lineBuilder build(*editor);
    // The rendered sound's strip stands above the first track.
    if (!project.tracks.empty())
        addSoundStripLines(*editor);
    for (size_t i = 0; i < project.tracks.size(); ++i) {
        soundTrack& track = *project.tracks[i];
        char number[16];
        // Pads to three digits without cutting longer numbers: 7 gives "007" and 1000 gives
        // "1000". The buffer has room for the ten digits of a 32-bit value.
        std::snprintf(number, sizeof number, "%03u", unsigned(track.number));
        // The header keeps the index i and hands it back to deleteTrack and addEffect. Lines are
        // built for folded tracks too.
        build.add<headerLine>(formatText(textId::trackLabel, {number}), static_cast<int>(i), &track);
        // An effect whose type code lies outside the table gets no lines but stays in its track.
        for (auto& effect : track.effects)
            if (effect->typeCode < effectTypeCount)
                build.effectLines(*effect);
    }
    // A failed load or a file that was no project leaves no tracks: the list offers one.
    if (project.tracks.empty())
        build.add<addTrackLine>();
    return editor;
}

void addTrack(editorContext& editor, soundProject& project, std::unique_ptr<soundTrack> track) {
    project.tracks.push_back(std::move(track));
    commonTail(editor, project);
}

void deleteTrack(editorContext& editor, soundProject& project, int trackIndex) {
    if (trackIndex < 0 || size_t(trackIndex) >= project.tracks.size())
        return;
    // The track is destroyed first, then its empty slot is erased. Later tracks move down by one:
    // after deleting index 1 of three, the former index 2 is 1, so the indexes in the old header
    // lines no longer fit.
    project.tracks[size_t(trackIndex)].reset();
    project.tracks.erase(project.tracks.begin() + trackIndex);
    commonTail(editor, project);
}

void addEffect(editorContext& editor, soundProject& project, int trackIndex,
               std::unique_ptr<soundEffect> effect) {
    if (trackIndex < 0 || size_t(trackIndex) >= project.tracks.size())
        return;
    // Taken before the move, which leaves the unique_ptr null. The effect itself stays at the same
    // address, so the pointer still names it for the rebuild.
    const soundEffect* added = effect.get();
    project.tracks[size_t(trackIndex)]->effects.push_back(std::move(effect));
    commonTail(editor, project, added);
}

bool deleteEffect(editorContext& editor, soundProject& project, const soundEffect* effect) {
    auto [chain, j] = findEffect(project, effect);
    if (!chain)
        return false;
    // Destroys the effect, so the caller's pointer dangles from here on, and no effect is named to
    // the rebuild.
    chain->erase(chain->begin() + long(j));
    commonTail(editor, project);
    return true;
}

bool moveEffect(editorContext& editor, soundProject& project, const soundEffect* effect, direction way) {
    auto [chain, j] = findEffect(project, effect);
    bool up = way == direction::up;
    // The first effect cannot go up nor the last down: in a chain of three, j = 2 going down gives
    // 3 >= 3. A refused move returns before commonTail, so the project is not marked modified.
    if (!chain || (up && j == 0) || (!up && j + 1 >= chain->size()))
        return false;
    // Only the owning pointers trade places. The effects keep their addresses, so the given
    // pointer can still be passed on.
    std::swap((*chain)[j], (*chain)[up ? j - 1 : j + 1]);
    commonTail(editor, project, effect);
    return true;
}

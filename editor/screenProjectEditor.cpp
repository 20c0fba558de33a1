#include "editor/screenProjectEditor.h"

#include "editor/formLine.h"
#include "editor/numberLine.h"
#include "editor/structureLines.h"
#include "editor/textLine.h"
#include "effects/effectAcceleraton.h"
#include "effects/effectAmplify.h"
#include "effects/effectEqualizer.h"
#include "effects/effectGenerate.h"
#include "effects/effectNoise.h"
#include "effects/effectRecord.h"
#include "effects/effectRepeat.h"
#include "effects/effectReverse.h"
#include "effects/effectWavFile.h"
#include "engine/soundProject.h"
#include "shell/appSettings.h"
#include "ui/appState.h"
#include "ui/displayMetrics.h"

#include <cstdio>

screenProjectEditor::screenProjectEditor() {
    // The drawn Standart skin keeps its text crisp; the picture skins smooth it.
    bool smooth = appSettings.skin != 0;
    boldFont = createFont({"Tahoma", scaled(14, 28), 700, smooth});
    normalFont = createFont({"Tahoma", scaled(14, 28), 400, smooth});
}

screenProjectEditor::~screenProjectEditor() = default;

namespace {

class lineBuilder {
public:
    explicit lineBuilder(screenProjectEditor& editor) : editor(editor) {}

    template <class line, class... arguments> void add(arguments&&... args) {
        editor.lines.push_back(std::make_unique<line>(&editor, std::forward<arguments>(args)...));
    }
    void number(const char* label, numberKind kind, int32_t& field) { add<numberLine>(label, kind, &field); }
    void form(soundEffect& effect, formCurve& curve) { add<formLine>(&effect, "Форма", &curve); }

    void effectLines(soundEffect& effect) {
        add<effectLine>(effect.displayName(), &effect);
        switch (effect.typeCode) {
        case typeGenerate: {
            auto& e = static_cast<effectGenerate&>(effect);
            number("Частота", kindFrequency, e.frequencyHz);
            number("Сила", kindPercent, e.strength);
            form(e, e.curve);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeAmplify:
        case typeAcceleration: {
            auto& e = static_cast<envelopeEffect&>(effect);
            number("Сила", kindPercent, e.strength);
            form(e, e.curve);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeRepeat: {
            auto& e = static_cast<effectRepeat&>(effect);
            number("Количество", kindCount, e.count);
            number("Период", kindTime, e.periodMs);
            number("Сила", kindPercent, e.strength);
            break;
        }
        case typeNoise: {
            auto& e = static_cast<effectNoise&>(effect);
            number("Сила", kindPercent, e.strength);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeReverse: {
            auto& e = static_cast<effectReverse&>(effect);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeWavFile: {
            auto& e = static_cast<effectWavFile&>(effect);
            add<wavFileLine>("Файл", &e.fileName, &e);
            number("Начало", kindTime, e.startMs);
            number("Начало в файле", kindTime, e.fileStartMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeRecord: {
            auto& e = static_cast<effectRecord&>(effect);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        case typeEqualizer: {
            auto& e = static_cast<effectEqualizer&>(effect);
            form(e, e.curve);
            number("Начало", kindTime, e.startMs);
            number("Длина", kindTime, e.lengthMs);
            break;
        }
        default:
            break;
        }
    }

private:
    screenProjectEditor& editor;
};

void commonTail(soundProject& project) {
    rebuildProjectEditor();
    project.modified = true;
    project.wavStale = true;
    repaint();
}

// The chain holding the effect and its position there.
std::pair<std::vector<std::unique_ptr<soundEffect>>*, size_t> findEffect(soundProject& project,
                                                                         const soundEffect* effect) {
    for (auto& track : project.tracks)
        for (size_t j = 0; j < track->effects.size(); ++j)
            if (track->effects[j].get() == effect)
                return {&track->effects, j};
    return {nullptr, 0};
}

} // namespace

std::unique_ptr<screenProjectEditor> makeProjectEditor(soundProject& project) {
    auto editor = std::make_unique<screenProjectEditor>();
    lineBuilder build(*editor);
    for (size_t i = 0; i < project.tracks.size(); ++i) {
        soundTrack& track = *project.tracks[i];
        char label[64];
        std::snprintf(label, sizeof label, "Дорожка %03u", unsigned(track.number));
        build.add<headerLine>(label, static_cast<int>(i), &track);
        for (auto& effect : track.effects)
            if (effect->typeCode < effectTypeCount)
                build.effectLines(*effect);
    }
    return editor;
}

void rebuildProjectEditor() {
    if (!currentProject)
        return;
    // The old editor goes first, with the line and the menu that asked for this.
    delete currentScreen;
    currentScreen = makeProjectEditor(*currentProject).release();
}

void addTrack(soundProject& project, std::unique_ptr<soundTrack> track) {
    project.tracks.push_back(std::move(track));
    commonTail(project);
}

void deleteTrack(soundProject& project, int trackIndex) {
    if (trackIndex < 0 || size_t(trackIndex) >= project.tracks.size())
        return;
    project.tracks[size_t(trackIndex)].reset();
    project.tracks.erase(project.tracks.begin() + trackIndex);
    commonTail(project);
}

void addEffect(soundProject& project, int trackIndex, std::unique_ptr<soundEffect> effect) {
    if (trackIndex < 0 || size_t(trackIndex) >= project.tracks.size())
        return;
    project.tracks[size_t(trackIndex)]->effects.push_back(std::move(effect));
    commonTail(project);
}

bool deleteEffect(soundProject& project, const soundEffect* effect) {
    auto [chain, j] = findEffect(project, effect);
    if (!chain)
        return false;
    chain->erase(chain->begin() + long(j));
    commonTail(project);
    return true;
}

bool moveEffect(soundProject& project, const soundEffect* effect, bool up) {
    auto [chain, j] = findEffect(project, effect);
    if (!chain || (up && j == 0) || (!up && j + 1 >= chain->size()))
        return false;
    std::swap((*chain)[j], (*chain)[up ? j - 1 : j + 1]);
    commonTail(project);
    return true;
}

#include "engine/rendering.h"

#include "engine/renderContext.h"
#include "engine/soundProject.h"
#include "engine/wavFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double loudestPeak = 32500.0;

// Ends a rendering that stopped before its end.
void abandon(renderContext& context) {
    context.host.closeProgress();
    context.host.repaint();
    context.renderTrackIndex = -1;
}

bool endsInEndlessRepeat(const soundProject& project) {
    bool loop = false;
    for (auto& track : project.tracks)
        for (auto& effect : track->effects)
            loop = effect->loopsPlayback();
    return loop;
}

} // namespace

bool runTrackChain(soundTrack& track, sampleBuffer& buffer, renderContext& context) {
    const renderHost& host = context.host;
    bool seenSource = false;
    for (auto& effect : track.effects) {
        if (!host.popupOpen())
            break;
        if (!effect->enabled)
            continue;
        if (effect->isSource) {
            seenSource = true;
        } else if (!seenSource) {
            context.showMessage("Первым эффектом должен быть генератор, звукозапись, wav файл или шум!",
                                messageIcon::error);
            return false;
        }
        if (!effect->run(buffer, context))
            return false;
    }
    return true;
}

renderOutcome renderProject(soundProject& project, const std::string& wavPath, renderContext& context) {
    renderHost& host = context.host;
    context.paramsCorrected = false;
    host.openProgress();

    sampleBuffer mix;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        context.renderTrackIndex = static_cast<int32_t>(t);
        sampleBuffer track;
        if (!runTrackChain(*project.tracks[t], track, context)) {
            abandon(context);
            return renderOutcome::failed;
        }
        // The shorter sound is added into the longer one, so the mix never takes memory of its
        // own; the sum is the same either way round.
        if (track.size() > mix.size())
            mix.swap(track);
        float* m = mix.data();
        const float* s = track.data();
        for (size_t i = 0, n = track.size(); i < n; ++i)
            m[i] = s[i] + m[i];
    }
    context.renderTrackIndex = -1;

    if (!host.popupOpen()) {
        context.showMessage("Расчет звука отменен.", messageIcon::warning);
        return renderOutcome::cancelled;
    }
    host.closeProgress();
    host.repaint();

    // The largest magnitude is exact in float; only the scaling needs double. Four running
    // maxima let the loop use vector instructions.
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    size_t i = 0;
    for (; i + 4 <= mix.size(); i += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = std::max(lanes[lane], std::fabs(mix[i + size_t(lane)]));
    for (; i < mix.size(); ++i)
        lanes[0] = std::max(lanes[0], std::fabs(mix[i]));
    float largest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    double peak = largest;
    double scale = peak > loudestPeak ? loudestPeak / peak : 1.0;

    renderOutcome outcome = renderOutcome::written;
    // The mix is not needed after this: the file's data takes its memory.
    if (wavFile::writeInPlace(wavPath, mix.data(), context.sampleRate, static_cast<uint32_t>(mix.size()),
                              scale)) {
        project.wavStale = false;
    } else {
        context.showMessage("Ошибка при создании звукового файла", messageIcon::error);
        outcome = renderOutcome::writeFailed;
    }

    // The corrected values stay in the effects and the sound just written was made from them, so
    // the project counts as modified while its WAV file stays valid.
    if (context.paramsCorrected) {
        project.modified = true;
        context.showMessage("Значения некоторых параметров были автоматически откорректированы.",
                            messageIcon::warning);
        host.repaint();
    }
    return outcome;
}

bool renderAndPlay(soundProject& project, renderContext& context) {
    renderHost& host = context.host;
    std::string wavPath = context.wavPath + project.name + ".wav";
    host.commitOpenEdit();

    if (!project.wavStale && context.loopPlayback) {
        context.loopPlayback = false;
        host.stopSound();
        return true;
    }
    if (project.wavStale) {
        switch (renderProject(project, wavPath, context)) {
        case renderOutcome::failed:
            return false;
        case renderOutcome::cancelled:
            return true;
        case renderOutcome::written:
        case renderOutcome::writeFailed:
            break;
        }
    }
    context.loopPlayback = endsInEndlessRepeat(project);
    host.play(wavPath, context.loopPlayback);
    return true;
}

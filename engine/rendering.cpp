#include "engine/rendering.h"

#include "engine/projectContext.h"
#include "engine/projectFile.h"
#include "engine/renderContext.h"
#include "engine/soundFileWriter.h"
#include "engine/soundProject.h"
#include "engine/soundStream.h"
#include "engine/wavFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double loudestPeak = 32500.0;

// The sound is computed: the progress window gives way to the editor before the file is written.
void finishComputing(renderContext& context) {
    context.host.closeProgress();
    context.host.repaint();
}

// Ends a rendering that stopped before its end.
void abandon(renderContext& context) {
    finishComputing(context);
    context.renderTrackIndex = -1;
}

bool endsInEndlessRepeat(const soundProject& project) {
    bool loop = false;
    for (auto& track : project.tracks)
        for (auto& effect : track->effects)
            loop = effect->loopsPlayback();
    return loop;
}

// Walks the track's enabled effects in order, as long as the progress window stays open, handing
// each to apply; false when one failed or came before any source.
template <class Apply> bool walkChain(soundTrack& track, renderContext& context, Apply apply) {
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
            context.showMessage(textOf(textId::firstEffectNotSource), messageIcon::error);
            return false;
        }
        if (!apply(*effect))
            return false;
    }
    return true;
}

// Each WAV file of a streamed rendering stays open while it runs; besides them the process keeps
// this many open at most.
constexpr uint64_t otherOpenFiles = 64;
// A chain whose stretches would read the sound at its start more often than this (a repeat reads
// it once for each copy, a repeat of a repeat the product) is made faster once in memory.
constexpr uint64_t mostReadsPerStretch = 64;

// Whether every enabled effect of the project can work a stretch at a time without reading the
// sounds before it too often, and the project's WAV files can all be open at once.
bool streamsWhole(const soundProject& project) {
    uint64_t files = 0;
    for (auto& track : project.tracks) {
        uint64_t reads = 1;
        for (auto& effect : track->effects) {
            if (!effect->enabled)
                continue;
            if (!effect->streams())
                return false;
            reads = std::min(reads * std::min(effect->readsPerStretch(), mostReadsPerStretch + 1),
                             mostReadsPerStretch + 1);
            files += effect->typeCode == typeWavFile ? 1 : 0;
        }
        if (reads > mostReadsPerStretch)
            return false;
    }
    rlimit limit{};
    return files == 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           files + otherOpenFiles <= limit.rlim_cur;
}

double scaleFor(float largest) {
    double peak = largest;
    return peak > loudestPeak ? loudestPeak / peak : 1.0;
}

// Every track into a buffer of its own, mixed and written; a failure is the writer's.
result<renderOutcome> renderWhole(soundProject& project, const std::string& wavPath, renderContext& context,
                                  soundFileWriter& writer) {
    sampleBuffer mix;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        context.renderTrackIndex = static_cast<int32_t>(t);
        sampleBuffer track;
        if (!runTrackChain(*project.tracks[t], track, context))
            return renderOutcome::failed;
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
    if (!context.host.popupOpen())
        return renderOutcome::cancelled;
    finishComputing(context);
    double scale = scaleFor(largestMagnitude(mix.data(), mix.size()));
    // The mix is not needed after this: the file's data takes its memory.
    if (result<void> written =
            writeWholeSound(writer, wavPath, mix.data(), context.sampleRate, mix.size(), scale);
        !written)
        return written.error();
    return renderOutcome::written;
}

// The tracks mixed a piece at a time straight into the file, so that no whole sound is ever held.
result<renderOutcome> renderStreamed(soundProject& project, const std::string& wavPath,
                                     renderContext& context, soundFileWriter& writer) {
    std::vector<std::unique_ptr<soundStream>> tracks;
    uint64_t length = 0;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        context.renderTrackIndex = static_cast<int32_t>(t);
        auto track = emptyStream();
        if (!walkChain(*project.tracks[t], context, [&](soundEffect& effect) {
                track = effect.stream(std::move(track), context);
                return track != nullptr;
            }))
            return renderOutcome::failed;
        length = std::max(length, track->length());
        tracks.push_back(std::move(track));
    }
    context.renderTrackIndex = -1;
    if (!context.host.popupOpen())
        return renderOutcome::cancelled;
    finishComputing(context);

    // The tracks are added in their order, as the whole-buffer mix adds them.
    auto mixPiece = [&tracks](uint64_t first, float* out, size_t n) {
        float piece[streamPiece];
        std::fill(out, out + n, 0.0f);
        for (auto& track : tracks) {
            for (size_t done = 0; done < n; done += streamPiece) {
                size_t m = std::min(n - done, streamPiece);
                track->read(first + done, piece, m);
                float* to = out + done;
                for (size_t i = 0; i < m; ++i)
                    to[i] = piece[i] + to[i];
            }
        }
    };
    if (result<void> written =
            writeMadeSound(writer, wavPath, context.sampleRate, length, mixPiece, scaleFor);
        !written)
        return written.error();
    return renderOutcome::written;
}

} // namespace

bool runTrackChain(soundTrack& track, sampleBuffer& buffer, renderContext& context) {
    return walkChain(track, context, [&](soundEffect& effect) { return effect.run(buffer, context); });
}

renderOutcome renderProject(soundProject& project, const std::string& wavPath, renderContext& context) {
    // A rendered sound can be made again: its file is not waited for on the disk.
    wavWriter16 writer(false);
    return renderProject(project, wavPath, context, writer);
}

renderOutcome renderProject(soundProject& project, const std::string& wavPath, renderContext& context,
                            soundFileWriter& writer) {
    renderHost& host = context.host;
    context.paramsCorrected = false;
    host.openProgress();
    result<renderOutcome> made = streamsWhole(project) ? renderStreamed(project, wavPath, context, writer)
                                                       : renderWhole(project, wavPath, context, writer);
    renderOutcome outcome = made ? *made : renderOutcome::writeFailed;
    switch (outcome) {
    case renderOutcome::failed:
        abandon(context);
        return outcome;
    case renderOutcome::cancelled:
        context.showMessage(textOf(textId::renderCancelled), messageIcon::warning);
        return outcome;
    case renderOutcome::written:
        project.wavStale = false;
        context.rememberWritten(wavPath, projectBytes(project));
        break;
    case renderOutcome::writeFailed:
        // The first error ends it: there is no sound to speak of. Corrected values are still
        // changes of the project.
        context.showMessage(made.error().message, messageIcon::error);
        if (context.paramsCorrected)
            project.modified = true;
        return outcome;
    }
    // The corrected values stay in the effects and the sound just written was made from them, so
    // the project counts as modified while its WAV file stays valid.
    if (context.paramsCorrected) {
        project.modified = true;
        context.showMessage(textOf(textId::parametersCorrected), messageIcon::warning);
        host.repaint();
    }
    return outcome;
}

bool renderAndPlay(soundProject& project, renderContext& context) {
    renderHost& host = context.host;
    std::string wavPath = projectWavPath(context.wavPath, project.name);
    host.commitOpenEdit();

    // Only the file this context wrote for the project as it stands is its sound: one of an earlier
    // run, of another project of that name, or changed since is made again.
    if (!project.wavStale && !context.wroteSoundOf(wavPath, projectBytes(project)))
        project.wavStale = true;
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
        case renderOutcome::writeFailed: // said so; there is nothing to play
            return true;
        case renderOutcome::written:
            break;
        }
    }
    context.loopPlayback = endsInEndlessRepeat(project);
    host.play(wavPath, context.loopPlayback);
    return true;
}

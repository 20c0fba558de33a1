// PLAY and the rendered sound's strip: the outline of the sound PLAY wrote, kept for the open
// project while it stays open (undone and redone it is still the same project), its playing from
// a point, and the playhead's timer.

#include "shell/application.h"

#include "base/texts.h"
#include "editor/screenProjectEditor.h"
#include "engine/projectFile.h"
#include "engine/rendering.h"
#include "engine/soundProject.h"
#include "platform/soundPlayer.h"

namespace {

// How often the playhead moves: smooth enough to the eye, cheap for the list's paint.
constexpr uint32_t playheadStepMs = 40;

} // namespace

void application::playCurrentProject() {
    pointerShown busy(*w, pointerShape::busy);
    if (currentProject) {
        if (!renderAndPlay(*currentProject, renderingContext()))
            out.showMessage(textOf(textId::renderFailed), messageIcon::error);
        else
            showSoundPlayed();
    }
    if (exitWhenDone) {
        exitWhenDone = false;
        w->close();
    }
}

void application::showSoundPlayed() {
    soundProject& project = *currentProject;
    const std::string path = projectWavPath(project, places);
    std::vector<unsigned char> bytes = projectBytes(project);
    // A cancelled or failed rendering leaves no sound of the project as it stands.
    if (project.wavStale || !render.wroteSoundOf(path, bytes))
        return;
    // The editor shown gets the strip when it has none; one beneath another screen gets it with
    // the next editor made.
    screenProjectEditor* editor = currentEditor();
    const bool stripShown = editor && editor->soundStripShown;
    if (!lastSound || lastSound->serial != projectSerial || lastSound->projectBytes != bytes ||
        lastSound->sampleRate != render.sampleRate) {
        result<soundOutline> outline = outlineOfWav(path);
        if (!outline) {
            // The sound plays; only its picture is missing, and an old one would lie.
            lastSound.reset();
            if (stripShown)
                requestRebuild();
            return;
        }
        lastSound = renderedSound{std::move(*outline), std::move(bytes), render.sampleRate, projectSerial};
    }
    if (editor && !stripShown)
        requestRebuild();
    startPlayhead();
    repaint();
}

std::optional<soundStripState> application::soundStrip() {
    if (!lastSound || !currentProject || lastSound->serial != projectSerial)
        return std::nullopt;
    soundStripState strip;
    strip.outline = &lastSound->outline;
    strip.changed = currentProject->wavStale ||
                    !render.wroteSoundOf(projectWavPath(*currentProject, places), lastSound->projectBytes) ||
                    projectBytes(*currentProject) != lastSound->projectBytes;
    if (playheadRunning && soundOut && soundOut->playing())
        strip.playhead = soundOut->position();
    return strip;
}

void application::playSoundFrom(double seconds) {
    std::optional<soundStripState> strip = soundStrip();
    if (!strip || strip->changed || !soundOut)
        return;
    const std::string path = projectWavPath(*currentProject, places);
    // Played once: PLAY starts the sound anew, looping again where it loops.
    render.loopPlayback = false;
    result<soundPlaying> played = soundOut->playFrom(path, seconds);
    if (!played) {
        out.showMessage(formatText(textId::soundNotPlayed, {played.error().message, path}),
                        messageIcon::warning);
        return;
    }
    startPlayhead();
}

void application::startPlayhead() {
    playheadRunning = true;
    w->setTimer(playheadTimer, playheadStepMs);
}

void application::followPlayhead() {
    if (soundOut && soundOut->playing() && currentEditor() && soundStrip()) {
        repaint();
        return;
    }
    // Ended, or nothing shows it: the last picture goes without the playhead.
    playheadRunning = false;
    w->killTimer(playheadTimer);
    repaint();
}

#!/usr/bin/env bash
# The real program on a desktop, driven as a user would: a project file opened from the desktop
# (gio open, as a file manager does) starts the program on that file; a held choice from a pop-up
# menu acts once; without a working sound output PLAY says so in a box over the window, and the
# audio libraries' own complaints stay off the terminal.
# usage: desktopTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

frequencyIn() { od -An -t d4 -j 59 -N 4 "$1" 2>/dev/null | tr -d ' '; }
frequencyIs() { [ "$(frequencyIn "$1")" = "$2" ]; }
saved() { [ -f "$prj/Новый звук.vlm" ]; }
formLineX=470 # in the picture column, so that the menu opens over the value buttons beneath

# A first start registers the file type; a saved project gets a name with a blank and a quote.
start
save
waitFor 10 saved || fail "the project was not saved"
quit
endsWell "Выход"
[ -f "$XDG_DATA_HOME/applications/velmo.desktop" ] || fail "no desktop entry was written"
file="$prj/Звук \"из\" файла.vlm"
cp "$prj/Новый звук.vlm" "$file"

# Opened from the desktop, the program starts on that file: its frequency goes up there.
gio open "$file" 2>>"$work/stderr.txt" || fail "gio could not open the project file"
waitFor 15 hasWindow || fail "opening the file from the desktop started no window"
settled
pid=$(xdotool getwindowpid "$wid")
frequencyUp
save
waitFor 10 frequencyIs "$file" 1001 || fail "the project opened from the desktop was not that file"
frequencyIs "$prj/Новый звук.vlm" 1000 || fail "another project was changed"

# "Меандр" chosen once, as the reference; then back to the sine, and "Меандр" held for 2 s.
shapeItemY() { lineMenuItemY 4 "$1"; }
clickOpening "$formLineX" "$(rowY 4)"
click "$formLineX" "$(shapeItemY 1)"
stamp=$(stampOf "$file")
save
waitFor 10 restamped "$file" "$stamp" || fail "the project with the choice was not saved"
cp "$file" "$work/once.vlm"
clickOpening "$formLineX" "$(rowY 4)"
click "$formLineX" "$(shapeItemY 0)"
clickOpening "$formLineX" "$(rowY 4)"
xdotool mousemove --window "$wid" "$formLineX" "$(shapeItemY 1)" mousedown 1 sleep 2 mouseup 1 sleep 0.3
stamp=$(stampOf "$file")
save
waitFor 10 restamped "$file" "$stamp" || fail "the project with the held choice was not saved"
cmp -s "$file" "$work/once.vlm" || fail "holding a menu choice did more than the choice"
quit
# Started by the desktop, not by this script: only its end can be seen.
waitFor 10 ended "$pid" || fail "Выход did not end the program opened from the desktop"

# No sound output: the box stands over the window until it is answered.
SDL_AUDIODRIVER=alsa AUDIODEV=nosuchdevice start
before=$(steadyDigest) || fail "the editor's picture did not settle"
beforePicture=$(clientPartDigest 0 0 480 $((536 - 36 * 4)))
: >"$work/stderr.txt"
play
waitFor 10 notShowing "$before" || fail "PLAY without a sound output showed nothing"
steadyDigest >/dev/null || fail "the box's picture did not settle"
xdotool key --window "$wid" Return
# The editor comes back with the sound's strip above the track: the lines below it are as before.
strip=$((36 * 4))
editorBelowStrip() { [ "$(clientPartDigest 0 "$strip" 480 $((536 - strip)))" = "$beforePicture" ]; }
waitFor 10 editorBelowStrip || fail "the box did not go with Return"
if grep -qi "alsa\|sdl" "$work/stderr.txt"; then fail "the audio libraries wrote on the terminal: $(cat "$work/stderr.txt")"; fi
quit
endsWell "Выход"
echo "desktop: all steps passed"

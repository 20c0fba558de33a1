#!/usr/bin/env bash
# The browsers and the form editor in the real program, driven with xdotool as a user would: a
# first start fills the new project folder with the examples, "Открыть файл..." lists them, the
# play square plays one without opening it, a tap opens it; in a new project the track menu's
# "WAV файл" adds a WAV-file effect chosen in the WAV browser, a stroke in the form editor changes
# the tone, and PLAY renders each change.
# usage: browsingTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh); with VELMO_E2E_SHOTS set
# to a folder, a picture of the screen is left there after each step.
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

# A line's menu, then its item.
formMenu() { clickOpening 300 "$(rowY 4)"; click 305 "$(lineMenuItemY 4 "$1")"; }
stroke() { # through the points given as x y pairs, in screen coordinates
    xdotool mousemove --window "$wid" "$1" "$2" mousedown 1 sleep 0.1; shift 2
    while (($#)); do xdotool mousemove --window "$wid" "$1" "$2" sleep 0.1; shift 2; done
    xdotool mouseup 1 sleep 0.3
}
wavOf() { echo "$prj/$1.wav"; }
complete() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -gt 44 ]; }
digestOf() { md5sum "$1" 2>/dev/null | cut -d' ' -f1; }
changed() { complete "$1" && [ "$(digestOf "$1")" != "$2" ]; }

start

# Nothing counted in a folder that is not there yet.
exampleCount() { { find "$prj" -name '*.vlm' 2>/dev/null || true; } | wc -l; }
examplesWritten() { [ "$(exampleCount)" -ge 5 ]; }
waitFor 10 examplesWritten || fail "a first start wrote $(exampleCount) example projects into $prj, not 5"

# The list is sorted as a person reads it: the chord comes first.
openFile
shot browser
browserPlay 1                                       # below "Другая папка..."
waitFor 20 complete "$(wavOf "Пример - аккорд")" || fail "the play square rendered no sound of the first example"
browserName 1
shot example
example="$prj/Пример - аккорд.vlm"
stamp=$(stampOf "$example")
save
waitFor 10 restamped "$example" "$stamp" || fail "the opened example was not saved under its own name"
[ -f "$prj/Новый звук.vlm" ] && fail "the opened example was saved under another name"

createNew
trackMenu 3                                         # "WAV файл"
shot wavBrowser
browserName 0                                       # the chord's sound, the one WAV file there
shot wavChosen
play
new=$(wavOf "Новый звук")
waitFor 20 complete "$new" || fail "PLAY rendered nothing with the WAV-file effect"
before=$(digestOf "$new")

formMenu 4                                          # "Другая..."
shot formEditor
stroke 60 180 160 120 260 220 360 110 440 200
shot stroke
click 452 80                                        # the check mark
play
waitFor 20 changed "$new" "$before" || fail "the stroke drawn in the form editor did not change the sound"

save
waitFor 10 test -f "$prj/Новый звук.vlm" || fail "the project was not saved"
# The file keeps names as UTF-16.
hexOf() { od -An -tx1 -v | tr -d ' \n'; }
[[ "$(hexOf <"$prj/Новый звук.vlm")" == *"$(printf 'Пример - аккорд' | iconv -f UTF-8 -t UTF-16LE | hexOf)"* ]] ||
    fail "the saved project does not name the WAV file chosen"
quit
endsWell "Выход"
echo "browsing: all steps passed"

#!/usr/bin/env bash
# The real program in a virtual X display, driven with xdotool as a user would: the editor shows
# the new project, a click on the frequency's up arrow changes it, PLAY writes the WAV file, the
# menu saves the project, a second start only hands over to the first, and a start with the saved
# file opens it. Every start must end with status 0: under the sanitizer a leak or an error report
# turns it into a failure (third-party leaks are named in tests/lsan.supp).
# usage: realWindowTest.sh VELMO_EXECUTABLE [SCREEN_GRAB]   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=${2:-}
source "$(dirname "$0")/driving.sh"

frequencyStored() { od -An -t d4 -j 59 -N 4 "$prj/Новый звук.vlm" 2>/dev/null | tr -d ' '; }
wavComplete() { [ -f "$prj/Новый звук.wav" ] && [ "$(stat -c %s "$prj/Новый звук.wav")" -eq $((44 + 66150 * 2)) ]; }
frequencyIs() { [ "$(frequencyStored)" = "$1" ]; }

start
frequencyUp
play
waitFor 20 wavComplete || fail "PLAY wrote no WAV file of 3 s at 22050 Hz"
save
waitFor 10 frequencyIs 1001 || fail "the frequency saved is '$(frequencyStored)', not 1001"

# A second start hands over to the running one and ends at once.
launch
second=$started
waitFor 10 ended "$second" || fail "a second start kept running"
endedWell "$second" "a second start"
kill -0 "$pid" || fail "the first program ended"

quit
endsWell "Выход"

start "$prj/Новый звук.vlm"
frequencyUp
save
waitFor 10 frequencyIs 1002 || fail "the project opened was not the saved one ('$(frequencyStored)')"
quit
endsWell "Выход in the second program"
echo "real window: all steps passed"

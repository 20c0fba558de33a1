#!/usr/bin/env bash
# The spectrum analyser in the real window: the program started with --mic on a tone that velmo
# render made (the new project's 1000 Hz sine at 44100 Hz), the analyser opened from the tools
# menu, its peak found in the picture where 1000 Hz lies on the plot, and "Выход" back to the
# editor.
# usage: spectrumTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

./velmo render -o "$work/tone.wav" --rate 44100 2>>"$work/stderr.txt" || fail "velmo render made no tone"

# A rectangle of the picture in client coordinates: its digest.
clientRectDigest() { # x y width height
    local x y
    read -r x y < <(clientAt)
    "$grab" --digest $((x + $1)) $((y + $2)) "$3" "$4"
}
openAnalyser() { openMenu; clickOpening 440 521; click 60 477; } # "Инструменты", "Анализатор спектра"
analyserExit() { menuItem 285; }                                  # "Выход" of the analyser's menu
# Column digests of a strip near the plot's top, where only the strongest bars reach: the common
# one is black, the next the vertical grid lines (every 2000 Hz); any other column is lit.
litColumns() {
    local x
    for ((x = 0; x < 480; ++x)); do echo "$x $(clientRectDigest "$x" 4 1 16)"; done >"$work/columns.txt"
    local black grid
    black=$(cut -d' ' -f2 "$work/columns.txt" | sort | uniq -c | sort -rn | sed -n 1p | awk '{print $2}')
    grid=$(cut -d' ' -f2 "$work/columns.txt" | sort | uniq -c | sort -rn | sed -n 2p | awk '{print $2}')
    awk -v b="$black" -v g="$grid" '$2 != b && $2 != g {print $1}' "$work/columns.txt" | tr '\n' ' '
}

start --mic "$work/tone.wav"
editorPicture=$(steadyDigest) || fail "the editor's picture did not settle"
openAnalyser
waitFor 10 notShowing "$editorPicture" || fail "the analyser did not open"
# 1000 Hz of 22050 on 480 columns: column 21.8. The bars rise once the sound has filled the first
# transforms; a look at the whole plot takes a while, so a few looks rather than a tight wait.
nearTheTone() { # columns
    [ -n "$1" ] || return 1
    local x
    for x in $1; do [ "$x" -ge 19 ] && [ "$x" -le 24 ] || return 1; done
}
lit=
for ((look = 0; look < 10; ++look)); do
    lit=$(litColumns)
    nearTheTone "$lit" && break
    sleep 0.5
done
shot analyser
echo "lit columns: $lit"
[ -n "$lit" ] || fail "no peak column in the analyser's picture"
nearTheTone "$lit" || fail "columns lit away from 1000 Hz, at $lit"
# The picture goes on changing with the sound: the analyser runs.
grep -q "Устройство записи" "$work/stderr.txt" && fail "the file was not taken as the microphone"

analyserExit
waitFor 10 showing "$editorPicture" || fail "Выход did not go back to the editor"
quit
endsWell "Выход"
echo "spectrum end-to-end test passed"

#!/usr/bin/env bash
# The real program as a desktop program, driven with xdotool: Space plays, the wheel scrolls the
# editor and back, Ctrl+Z undoes a step that Ctrl+S then does not save, a resized window shows the
# picture unstretched in its middle, and a second start with a file hands it to the first, whose
# title then names it; beside a program that does not answer, a start opens its own window.
# usage: keyboardTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

key() { xdotool key --window "$wid" "$@"; sleep 0.3; }
frequencyIn() { od -An -t d4 -j 59 -N 4 "$1" 2>/dev/null | tr -d ' '; }
frequencyIs() { [ "$(frequencyIn "$1")" = "$2" ]; }
wav=$prj/Новый\ звук.wav
wavComplete() { [ -f "$wav" ] && [ "$(stat -c %s "$wav")" -gt 44 ]; }
pictureDigest() { # the 480 x 640 picture at the offset within the window
    local x y
    read -r x y < <(windowAt)
    "$grab" --digest $((x + $1)) $((y + $2)) 480 640
}

start --zoom 1

key space
waitFor 20 wavComplete || fail "Space did not play"
stripShown

# Two more generators make the list longer than the screen; the wheel scrolls it and back.
# Folded, the strip leaves the track menu the room to open downward.
foldStrip
trackMenu 2
trackMenu 2
key Home                                            # the editor shows the effect just added
top=$(steadyDigest) || fail "the editor's picture did not settle"
xdotool mousemove --window "$wid" 200 300 click 5
waitFor 10 notShowing "$top" || fail "the wheel did not scroll the editor"
xdotool click 4
waitFor 10 showing "$top" || fail "the wheel did not scroll back to the top"

# A step undone is not saved.
key ctrl+s
frequencyUp
key ctrl+z
stamp=$(stampOf "$prj/Новый звук.vlm")
key ctrl+s
waitFor 10 restamped "$prj/Новый звук.vlm" "$stamp" || fail "Ctrl+S after Ctrl+Z saved nothing"
frequencyIs "$prj/Новый звук.vlm" 1000 || fail "Ctrl+Z then Ctrl+S saved $(frequencyIn "$prj/Новый звук.vlm"), not 1000"

# Resized, the picture keeps its size and stands in the middle.
picture=$(pictureDigest 0 0)
xdotool windowsize "$wid" 1000 700
inTheMiddle() { [ "$(pictureDigest 260 30)" = "$picture" ]; }
waitFor 10 inTheMiddle || fail "the resized window does not show the picture unstretched in its middle"
xdotool windowsize "$wid" 480 640
atTheCorner() { [ "$(pictureDigest 0 0)" = "$picture" ]; }
waitFor 10 atTheCorner || fail "the window sized back does not show the picture as before"

# A second start with a file: the first opens it (no question: nothing is unsaved) and the second
# ends well.
cp "$prj/Новый звук.vlm" "$prj/Другой.vlm"
launch "$prj/Другой.vlm"
second=$started
waitFor 10 ended "$second" || fail "a second start with a file kept running"
endedWell "$second" "a second start with a file"
titledOther() { [ "$(xdotool getwindowname "$wid")" = "Другой — Velmo Sound Tool" ]; }
waitFor 10 titledOther ||
    fail "the running program's title is '$(xdotool getwindowname "$wid")', not the handed file's"
stripGone
frequencyUp
key ctrl+s
waitFor 10 frequencyIs "$prj/Другой.vlm" 1001 || fail "the handed file was not the one open"
frequencyIs "$prj/Новый звук.vlm" 1000 || fail "the project open before was changed"

# A running program that does not answer (stopped here, as a hung one would be) swallows no
# start: after a wait the later start opens a window of its own on its file, and the running
# program, once it goes on, does not open that file too.
kill -STOP "$pid"
cp "$prj/Новый звук.vlm" "$prj/Третий.vlm"
launch "$prj/Третий.vlm"
third=$started
ownWindow() { xdotool search --all --onlyvisible --pid "$third" --class velmo 2>/dev/null | head -n 1; }
titled() { [ -n "$(ownWindow)" ] && [ "$(xdotool getwindowname "$(ownWindow)")" = "$1" ]; }
# A stopped program ends only once it goes on.
waitFor 20 titled "Третий — Velmo Sound Tool" ||
    { kill -CONT "$pid"; fail "a start beside a program that does not answer showed no window"; }
kill -CONT "$pid"
# Time for a wrong open to show: what must not happen cannot be waited for.
sleep 1
[ "$(xdotool getwindowname "$wid")" = "Другой — Velmo Sound Tool" ] ||
    fail "the program that did not answer opened the later start's file too"
firstWindow=$wid
wid=$(ownWindow)
quit
waitFor 10 ended "$third" || fail "Выход did not end the start of its own"
endedWell "$third" "the start of its own"
wid=$firstWindow

key ctrl+q
endsWell "Ctrl+Q"
echo "keyboard: all steps passed"

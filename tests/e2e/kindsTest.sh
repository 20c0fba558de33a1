#!/usr/bin/env bash
# Sounds by kind in the real program, driven with xdotool: МЕНЮ -> "Новый звук по образцу" ->
# "Выстрел" makes "Выстрел 1" and plays it, Ctrl+M changes it and plays it again, Ctrl+Z takes the
# change back, and Ctrl+S saves it as an ordinary project that "velmo render" plays.
# usage: kindsTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

key() { xdotool key --window "$wid" "$@"; sleep 0.3; }
titled() { [ "$(xdotool getwindowname "$wid")" = "$1" ]; }
wav=$prj/Выстрел\ 1.wav
wavComplete() { [ -f "$wav" ] && [ "$(stat -c %s "$wav")" -gt 44 ]; }
wavChanged() { wavComplete && ! cmp -s "$wav" "$work/first.wav"; }

start
openMenu
clickOpening 440 373                                # "Новый звук по образцу"
click 100 301                                       # "Выстрел"
waitFor 20 wavComplete || fail "the shot was not played"
waitFor 10 titled "Выстрел 1 — Velmo Sound Tool" || fail "the new project is not named Выстрел 1"
cp "$wav" "$work/first.wav"

key ctrl+m
waitFor 20 wavChanged || fail "Ctrl+M did not play a changed sound"
waitFor 10 titled "Выстрел 1* — Velmo Sound Tool" || fail "the change is not shown in the title"
key ctrl+z
waitFor 10 titled "Выстрел 1 — Velmo Sound Tool" || fail "Ctrl+Z did not take the change back"

key ctrl+s
waitFor 10 test -f "$prj/Выстрел 1.vlm" || fail "Ctrl+S saved no project"
key ctrl+q
endsWell "Ctrl+Q"
./velmo render -o "$work/again.wav" "$prj/Выстрел 1.vlm" >/dev/null 2>>"$work/stderr.txt" ||
    fail "velmo render did not play the saved shot"
cmp -s "$work/again.wav" "$work/first.wav" || fail "the saved shot is not the one first played"
echo "kinds: all steps passed"

#!/usr/bin/env bash
# "Экспорт..." in the real program, with no desktop dialog to be had (no portal on the session
# bus, no zenity or kdialog on the PATH): the program's own box takes the target's whole path
# outside the project folder, the choices keep the format the name asks for, and the FLAC file
# written holds the project's 3 s at 44100 Hz; it stays when the project is changed and saved.
# usage: exportTest.sh VELMO_EXECUTABLE [SCREEN_GRAB]   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=${2:-}
source "$(dirname "$0")/driving.sh"

# Every program of the PATH but the desktop's dialogs.
mkdir -p "$work/tools"
IFS=: read -r -a folders <<<"$PATH"
for folder in "${folders[@]}"; do
    for program in "$folder"/*; do
        name=${program##*/}
        case $name in zenity | kdialog) continue ;; esac
        [ -x "$program" ] && [ ! -e "$work/tools/$name" ] && ln -s "$program" "$work/tools/$name"
    done
done
export PATH=$work/tools DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
command -v zenity >/dev/null && fail "zenity is still on the PATH"

key() { xdotool key --window "$wid" "$1"; sleep 0.3; }
out=$work/exports/sound.flac
mkdir -p "$work/exports"
exported() { [ -f "$out" ]; }

start
key ctrl+e                                   # the own box: the path, selected, replaced by typing
xdotool type --window "$wid" --delay 20 "$out"
sleep 0.3
key Return
key Return                                   # the choices: FLAC from the name, 44100 Hz
waitFor 20 exported || fail "the export wrote no $out"
key Return                                   # "Звук записан в файл ..."
[ -e "$prj/sound.flac" ] && fail "the export went into the project folder"

if command -v soxi >/dev/null; then
    [ "$(soxi -r "$out")" = 44100 ] || fail "the export's rate is $(soxi -r "$out"), not 44100"
    [ "$(soxi -s "$out")" = 132300 ] || fail "the export holds $(soxi -s "$out") samples, not 3 s at 44100 Hz"
    [ "$(soxi -t "$out")" = flac ] || fail "the export is $(soxi -t "$out"), not FLAC"
else
    head -c 4 "$out" | grep -q fLaC || fail "the export is no FLAC file"
fi
before=$(md5sum <"$out")

# A change of the project and its save leave the export as it was.
frequencyUp
key ctrl+s
waitFor 10 test -f "$prj/Новый звук.vlm" || fail "the project was not saved"
[ "$(md5sum <"$out")" = "$before" ] || fail "the change of the project changed the export"
quit
endsWell "Выход"
echo "export: all steps passed"

#!/usr/bin/env bash
# Saving and playing in the real program, driven with xdotool as a user would: a project opened
# from outside the project folder is saved where it came from, beside a project of the same name
# in the folder; PLAY and the browser's play square render a project whose WAV file they did not
# write; a WAV file that cannot be written gives one box and nothing more; "Отмена", a failed save
# and a declined replacement keep the program, the project and its changes where they were.
# usage: savingTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

key() { xdotool key --window "$wid" "$1"; }
# A key that ends the program: the window may be gone before the key's release reaches it.
lastKey() { xdotool key --window "$wid" "$1" 2>/dev/null || true; }
frequencyIn() { od -An -t d4 -j 59 -N 4 "$1" 2>/dev/null | tr -d ' '; }
frequencyIs() { [ "$(frequencyIn "$1")" = "$2" ]; }
sizeIs() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ]; }
titleOf() { xdotool getwindowname "$wid"; }
titled() { [ "$(titleOf)" = "$1" ]; }
running() { kill -0 "$pid" 2>/dev/null; }
threeSeconds=$((44 + 66150 * 2)) # the new project's sound at 22050 Hz
# Waits for a box over the picture of that digest, and for its own picture: its digest.
boxOver() { # digest
    waitFor 10 notShowing "$1" || fail "no box came"
    steadyDigest || fail "the box's picture did not settle"
}
# Answers the box of that digest with the key; the picture of the next box, if one comes.
answer() { # box digest, key
    key "$2"
    waitFor 10 notShowing "$1" || fail "the box stayed after $2"
    steadyDigest || fail "the picture did not settle after $2"
}

# A project saved once, copied outside the project folder and, under the same name, into it;
# WAV files beside both that are no sound of theirs (the new project at 11025 Hz).
start
key ctrl+s
waitFor 10 test -f "$prj/Новый звук.vlm" || fail "Ctrl+S saved no new project"
lastKey ctrl+q
endsWell "Ctrl+Q"
rm -f "$prj"/Пример*.vlm "$prj"/*.wav # only the projects the script makes are listed
mkdir -p "$work/outside"
cp "$prj/Новый звук.vlm" "$work/outside/zz.vlm"
mv "$prj/Новый звук.vlm" "$prj/zz.vlm"
cp "$prj/zz.vlm" "$work/zz-before.vlm"
./velmo render -o "$work/outside/zz.wav" --rate 11025 >/dev/null 2>>"$work/stderr.txt" || fail "velmo render made no sound"
cp "$work/outside/zz.wav" "$prj/zz.wav"

# Opened and played at once, it is rendered: the zz.wav beside the file and the one in the folder
# are not its sound.
start "$work/outside/zz.vlm"
titled "zz — Velmo Sound Tool" || fail "the title is '$(titleOf)', not the opened file's"
key space
waitFor 20 sizeIs "$prj/zz.wav" "$threeSeconds" || fail "PLAY played a WAV file it had not written"
stripShown

# Saved where it came from, without a question about the folder's zz.vlm, which stays as it was.
frequencyUp
key ctrl+s
waitFor 10 frequencyIs "$work/outside/zz.vlm" 1001 || fail "Ctrl+S did not write the file that was opened"
cmp -s "$prj/zz.vlm" "$work/zz-before.vlm" || fail "the project of the same name in the folder was changed"
waitFor 10 titled "zz — Velmo Sound Tool" || fail "the title is '$(titleOf)' after the save"

# The browser's play square renders too.
cp "$work/outside/zz.wav" "$prj/zz.wav"
editor=$(steadyDigest) || fail "the editor's picture did not settle"
key ctrl+o
waitFor 10 notShowing "$editor" || fail "Ctrl+O showed no browser"
# The folder's zz is below "Другая папка...", "Недавние" with the zz opened from outside, and
# "Папка проектов".
browserPlay 4
waitFor 20 sizeIs "$prj/zz.wav" "$threeSeconds" || fail "the play square played a WAV file it had not written"
browserName 4
waitFor 10 titled "zz — Velmo Sound Tool" || fail "the browser opened no project"
stripGone

# A WAV file that cannot be written (a folder in its place): one box, then the editor again.
frequencyUp
waitFor 10 titled "zz* — Velmo Sound Tool" || fail "the change left the title '$(titleOf)'"
rm -f "$prj/zz.wav"
mkdir -p "$prj/zz.wav/inside"
editor=$(steadyDigest) || fail "the editor's picture did not settle"
key space
box=$(boxOver "$editor")
after=$(answer "$box" Return)
[ "$after" = "$editor" ] || fail "another box followed the failed write (a sound reported or played)"
rm -r "$prj/zz.wav"

# "Выход", then "Отмена": the program stays with its changes.
key ctrl+q
box=$(boxOver "$editor")
after=$(answer "$box" Escape)
[ "$after" = "$editor" ] || fail "Отмена did not go back to the editor"
running || fail "Отмена ended the program"
titled "zz* — Velmo Sound Tool" || fail "after Отмена the title is '$(titleOf)'"

# "Выход", "Да", and the save fails (a file the user protected): the program stays.
chmod 444 "$prj/zz.vlm"
key ctrl+q
question=$(boxOver "$editor")
error=$(answer "$question" Return)
[ "$error" != "$editor" ] || fail "a failed save showed no error"
after=$(answer "$error" Return)
[ "$after" = "$editor" ] || fail "the failed save went on to close the project"
running || fail "the failed save ended the program"
titled "zz* — Velmo Sound Tool" || fail "after the failed save the title is '$(titleOf)'"
frequencyIs "$prj/zz.vlm" 1000 || fail "the protected file was changed"
chmod 644 "$prj/zz.vlm"

# "Создать новый", "Да": saved, then the new project.
key ctrl+n
question=$(boxOver "$editor")
answer "$question" Return >/dev/null
waitFor 10 titled "Новый звук — Velmo Sound Tool" || fail "Ctrl+N, Да left the title '$(titleOf)'"
frequencyIs "$prj/zz.vlm" 1001 || fail "Да did not save the project before the new one"

# "Открыть файл...", "Да", and the replacement of another project declined: the editor stays.
cp "$work/outside/zz.vlm" "$prj/Новый звук.vlm"
frequencyUp
waitFor 10 titled "Новый звук* — Velmo Sound Tool" || fail "the change left the title '$(titleOf)'"
editor=$(steadyDigest) || fail "the editor's picture did not settle"
key ctrl+o
question=$(boxOver "$editor")
replace=$(answer "$question" Return)
[ "$replace" != "$editor" ] || fail "Да asked nothing before replacing another project"
after=$(answer "$replace" Escape)
[ "$after" = "$editor" ] || fail "the declined save went on to the browser"
titled "Новый звук* — Velmo Sound Tool" || fail "after the declined save the title is '$(titleOf)'"
cmp -s "$prj/Новый звук.vlm" "$work/outside/zz.vlm" || fail "the declined replacement changed the file"

# "Выход", "Да", "Да": saved over it, and the program ends.
key ctrl+q
question=$(boxOver "$editor")
answer "$question" Return >/dev/null
lastKey Return
endsWell "Выход after the save"
frequencyIs "$prj/Новый звук.vlm" 1001 || fail "the project saved on the way out holds $(frequencyIn "$prj/Новый звук.vlm")"
echo "saving: all steps passed"

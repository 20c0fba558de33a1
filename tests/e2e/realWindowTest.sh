#!/usr/bin/env bash
# The real program in a virtual X display, driven with xdotool as a user would: the editor shows
# the new project, a click on the frequency's up arrow changes it, PLAY writes the WAV file, the
# menu saves the project, a second start only hands over to the first, and a start with the saved
# file opens it. Every start must end with status 0: under the sanitizer a leak or an error report
# turns it into a failure (third-party leaks are named in tests/lsan.supp).
# usage: realWindowTest.sh VELMO_EXECUTABLE   (run under xvfb-run)
set -euo pipefail
velmo=$1
build=$(dirname "$velmo")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A program folder of its own, so that its prj/ folder and settings are the test's.
cp "$velmo" "$work/velmo"
cp "$build/velmo-window" "$work/"
cp "$build/noise.pcm" "$build/help.htm" "$work/" 2>/dev/null || true
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
cd "$work"

# Under the sanitizer the leak check runs at exit, after SDL has unloaded the GL driver: what only
# the driver's own data still pointed to looks leaked, from code no longer mapped, which no
# suppression can name. Preloading the driver (after the sanitizer's runtime, which must come
# first) keeps it mapped to the end.
keepLoaded=
asanRuntime=$({ ldd "$build/velmo-window" 2>/dev/null || true; } | awk '/libasan/ { print $3; exit }')
if [ -n "$asanRuntime" ]; then
    glDriver=$(find /usr/lib /usr/lib64 -path '*/dri/swrast_dri.so' 2>/dev/null | head -n 1)
    keepLoaded="$asanRuntime${glDriver:+ $glDriver}"
fi

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/stderr.txt" ]; then
        echo "the program's stderr:" >&2
        tail -n 60 "$work/stderr.txt" >&2
    fi
    exit 1
}
waitFor() { # seconds, command...
    local limit=$1; shift
    for ((i = 0; i < limit * 10; ++i)); do "$@" && return 0; sleep 0.1; done
    return 1
}
windowId() { xdotool search --name "^Velmo Sound Tool$" 2>/dev/null | head -n 1; }
# Screen coordinates of the 480 x 640 picture: title strip 52, client area 536, soft-key bar 52.
click() { xdotool mousemove --window "$wid" "$1" "$2" sleep 0.15 click 1 sleep 0.3; }
frequencyUp() { click 470 142; }                    # third line (36 high), right-most button
play() { click 120 614; }                           # the left soft key
menuItem() { click 360 614; click 440 "$1"; }       # the right soft key, then an item
save() { menuItem 284; }                            # "Сохранить файл"
quit() { menuItem 180; }                            # "Выход"
frequencyStored() { od -An -t d4 -j 59 -N 4 "prj/Новый звук.vlm" 2>/dev/null | tr -d ' '; }
# Conditions polled by waitFor, evaluated afresh on every try.
hasWindow() { [ -n "$(windowId)" ]; }
wavComplete() { [ -f "prj/Новый звук.wav" ] && [ "$(stat -c %s "prj/Новый звук.wav")" -eq $((44 + 66150 * 2)) ]; }
frequencyIs() { [ "$(frequencyStored)" = "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# The exit status of a start that has ended; what names the start in the message.
endedWell() { # pid, what
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$2 ended with status $status, not 0"
}

start() {
    LD_PRELOAD=$keepLoaded ./velmo "$@" 2>>"$work/stderr.txt" &
    pid=$!
    waitFor 15 hasWindow || fail "the window did not appear"
    wid=$(windowId)
    sleep 0.5
}

start
frequencyUp
play
waitFor 20 wavComplete || fail "PLAY wrote no WAV file of 3 s at 22050 Hz"
save
waitFor 10 frequencyIs 1001 || fail "the frequency saved is '$(frequencyStored)', not 1001"

# A second start hands over to the running one and ends at once.
LD_PRELOAD=$keepLoaded ./velmo 2>>"$work/stderr.txt" &
second=$!
waitFor 10 ended "$second" || fail "a second start kept running"
endedWell "$second" "a second start"
kill -0 "$pid" || fail "the first program ended"

quit
waitFor 10 ended "$pid" || fail "Выход did not end the program"
endedWell "$pid" "the program left with Выход"

start "prj/Новый звук.vlm"
frequencyUp
save
waitFor 10 frequencyIs 1002 || fail "the project opened was not the saved one ('$(frequencyStored)')"
quit
waitFor 10 ended "$pid" || fail "Выход did not end the second program"
endedWell "$pid" "the second program left with Выход"
echo "real window: all steps passed"

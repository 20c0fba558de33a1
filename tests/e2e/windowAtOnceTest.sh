#!/usr/bin/env bash
# The window comes up at once: the program maps one window, only after its first picture is drawn,
# and loads no GL library for it unless the user's SDL_RENDER_DRIVER asks for one.
# usage: windowAtOnceTest.sh VELMO_EXECUTABLE [SCREEN_GRAB]   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=${2:-}
source "$(dirname "$0")/driving.sh"
# Nothing of GL is preloaded here: the test is that none is loaded at all. A GL renderer asked
# for by name below keeps its driver loaded to the end, as the other scripts do.
glKept=$keepLoaded
keepLoaded=

glLoaded() { grep -E 'libGL|libEGL|libLLVM|swrast|_dri\.so' "/proc/$pid/maps" | awk '{ print $6 }' | sort -u; }
# Every top-level window mapped on this display (it holds no other program): one line each.
# xev listens once it tells of a property set on the root window after it started.
xevRunning=
xevListens() { grep -q '^PropertyNotify' "$work/maps.txt"; }
watchMaps() {
    stdbuf -oL xev -root -event substructure -event property >"$work/maps.txt" 2>/dev/null &
    xevRunning=$!
    local i
    for ((i = 0; i < 100; ++i)); do
        xprop -root -f _VELMO_TEST 8s -set _VELMO_TEST "$i"
        waitFor 1 xevListens && return 0
    done
    fail "xev does not listen to the display"
}
mapsSeen() { grep -c '^MapNotify' "$work/maps.txt" || true; }

watchMaps
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION
start
[ -z "$(glLoaded)" ] || fail "the window loaded GL libraries: $(glLoaded | paste -s -d ' ')"
visible=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
[ "$visible" -eq 1 ] || fail "$visible windows of the program are shown, not 1"
sleep 0.5
[ "$(mapsSeen)" -eq 1 ] || fail "$(mapsSeen) windows were mapped on the way up, not 1"
quit
endsWell "Выход"

# A renderer the user names is the one used, GL included, where the machine has it.
if ls /usr/lib/*/libGL.so.1 >/dev/null 2>&1; then
    export SDL_RENDER_DRIVER=opengl
    keepLoaded=$glKept
    start
    [ -n "$(glLoaded)" ] || fail "SDL_RENDER_DRIVER=opengl loaded no GL library"
    quit
    endsWell "Выход with SDL_RENDER_DRIVER=opengl"
    unset SDL_RENDER_DRIVER
fi
kill "$xevRunning" 2>/dev/null || true
echo "window at once: all steps passed"

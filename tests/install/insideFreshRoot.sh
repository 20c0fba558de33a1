#!/usr/bin/env bash
# Run as root inside a Debian system where the velmo package has just been installed (with its
# recommendations, xvfb, xdotool and libglib2.0-bin): the program runs from its package's places,
# the desktop knows the file type and the entry, and a project opened with gio open, as a file
# manager opens it, starts the program on that project.
# usage: onVirtualDisplay.sh 800x800 bash insideFreshRoot.sh
set -euo pipefail
work=$(mktemp -d)
pid=
finish() {
    # Only what this script started: the program gio started, known by its window.
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    [ ! -s "$work/stderr.txt" ] || { echo "the program's stderr:" >&2; cat "$work/stderr.txt" >&2; }
    exit 1
}
waitFor() { # tenths of a second, command...
    local limit=$1 i
    shift
    for ((i = 0; i < limit; ++i)); do "$@" && return 0; sleep 0.1; done
    return 1
}

[ "$(command -v velmo)" = /usr/bin/velmo ] || fail "velmo is not /usr/bin/velmo"
velmo --version | grep -q '^Velmo Sound Tool ' || fail "velmo --version says $(velmo --version)"
[ -x /usr/libexec/velmo/velmo-window ] || fail "no /usr/libexec/velmo/velmo-window"
[ -f /usr/share/velmo/noise.pcm ] || fail "no /usr/share/velmo/noise.pcm"
gzip -t /usr/share/man/man1/velmo.1.gz || fail "no manual page"
# The maintainer scripts and the triggers told the desktop.
[ -f /usr/share/mime/application/x-velmo-project.xml ] || fail "the MIME database does not know the project files"
grep -q '^application/x-velmo-project=velmo.desktop;' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not know the entry"

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy LANGUAGE=ru
mkdir -p "$HOME"
# The first command puts the example projects in the project folder.
(cd "$work" && velmo render >"$work/render.txt" 2>"$work/stderr.txt") || fail "velmo render failed"
[ -s "$work/Новый звук.wav" ] || fail "velmo render wrote no sound"
project=$(find "$XDG_DATA_HOME/velmo/prj" -name '*.vlm' | sort | head -n 1)
[ -n "$project" ] || fail "no example project was made"
[ "$(gio info -a standard::content-type "$project" | sed -n 's/^ *standard::content-type: //p')" = \
    application/x-velmo-project ] || fail "gio does not take $project for a Velmo project"

gio open "$project" 2>>"$work/stderr.txt" || fail "gio could not open the project"
windowId() { wid=$({ xdotool search --onlyvisible --class velmo 2>/dev/null || true; } | head -n 1); [ -n "$wid" ]; }
waitFor 150 windowId || fail "opening the project started no window"
pid=$(xdotool getwindowpid "$wid") || fail "the window names no process"
[ "$(readlink "/proc/$pid/exe")" = /usr/libexec/velmo/velmo-window ] || fail "the window is not the installed program's"
name=$(basename "$project" .vlm)
titled() { xdotool getwindowname "$wid" 2>/dev/null | grep -qF "$name"; }
waitFor 100 titled || fail "the window is titled $(xdotool getwindowname "$wid"), not after $name"
ended() { ! kill -0 "$pid" 2>/dev/null; }
closing() { ended || { xdotool key --window "$wid" ctrl+q 2>/dev/null || true; sleep 0.2; false; }; }
waitFor 100 closing || fail "Ctrl+Q did not end the program"
# Installed, the program leaves the desktop's files to the package.
[ ! -e "$XDG_DATA_HOME/applications/velmo.desktop" ] || fail "the installed program wrote a desktop entry of its own"
echo "fresh root: the package installs, and gio open starts it on the project"

#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. A number is free when no lock file and no
# listening socket (a file, or an abstract one, which a chroot shares with the machine around it)
# names it; a server that still cannot take the number (another script took it first) ends, and
# the next number is tried, so that scripts started side by side never share a display.
# usage: onVirtualDisplay.sh WIDTHxHEIGHT COMMAND...
set -eEuo pipefail
# A step of its own that fails names itself, as the scripts it runs do.
trap 'echo "onVirtualDisplay: line $LINENO: '"'"'$BASH_COMMAND'"'"' ended with status $?" >&2' ERR
screen=$1
shift
place=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$place"' EXIT
inUse() { [ -e "/tmp/.X$1-lock" ] || grep -q "/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null; }
number=
n=$((100 + RANDOM % 400))
for ((tries = 0; tries < 100 && ${#number} == 0; ++tries, ++n)); do
    inUse "$n" && continue
    rm -f "$place/number"
    mkfifo "$place/number"
    # The server writes its number on the pipe once it takes connections.
    Xvfb ":$n" -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$place/number" 2>"$place/server.txt" &
    server=$!
    read -r -t 30 number <"$place/number" || true
    if [ -z "$number" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=
    fi
done
if [ -z "$number" ]; then
    echo "onVirtualDisplay: no X server could start:" >&2
    cat "$place/server.txt" >&2
    exit 1
fi
status=0
DISPLAY=:$number "$@" || status=$?
# The command says why itself; this is for one that could not (killed, or a shell that died).
[ "$status" -eq 0 ] || echo "onVirtualDisplay: ${*##*/} ended with status $status" >&2
exit "$status"

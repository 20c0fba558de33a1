#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. The server picks a free display number itself
# and tells it on a pipe, so that scripts started side by side never race for one number, as
# starts of xvfb-run -a can.
# usage: onVirtualDisplay.sh WIDTHxHEIGHT COMMAND...
set -euo pipefail
screen=$1
shift
place=$(mktemp -d)
mkfifo "$place/number"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$place/number" 2>"$place/server.txt" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$place"' EXIT
number=
read -r -t 30 number <"$place/number" || true
if [ -z "$number" ]; then
    echo "onVirtualDisplay: the X server did not start:" >&2
    cat "$place/server.txt" >&2
    exit 1
fi
status=0
DISPLAY=:$number "$@" || status=$?
exit "$status"

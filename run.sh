#!/usr/bin/env bash
# Installs what is missing, builds Velmo (the program and what it reads, nothing else) and starts
# it; arguments go to the program, for example a project file, --screen 240x320 or --zoom 2.
# The build is quiet unless it fails.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build -j "$(nproc)" --target velmo noiseFile; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed (see above)" >&2
    exit 1
fi
exec build/velmo "$@"

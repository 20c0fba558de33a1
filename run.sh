#!/usr/bin/env bash
# Installs what is missing, builds Velmo and starts it (arguments go to the program, for example
# a project file, --screen 240x320 or --zoom 2).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
exec build/velmo "$@"

#!/usr/bin/env bash
# Installs what is missing, builds Velmo and starts it. Until the window arrives, starting it
# renders the new project (or the project given) and says where the WAV file went.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
exec build/velmo render "$@"

#!/usr/bin/env bash
# The whole way on a bare Debian (the fresh-machine tool): the committed project is cloned, built
# without its tests, packaged with cpack, and the package installed with apt-get; then a project
# is opened with gio open from the installed desktop entry on a virtual display.
# Needs root and the Debian mirror; takes some minutes.
# usage: packaging/tryOnFreshMachine.sh [FRESH_MACHINE_TOOL]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$repo/../shared/tools/fresh-machine}
cd "$repo"
"$tool" 'set -e
cd /project
./setup.sh >/tmp/setup.txt 2>&1 || { tail -n 30 /tmp/setup.txt; exit 1; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF >/dev/null
cmake --build build -j 4 >/tmp/build.txt 2>&1 || { tail -n 30 /tmp/build.txt; exit 1; }
(cd build && cpack -G DEB) >/dev/null
lintian --fail-on error build/velmo_*.deb
DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./build/velmo_*.deb xvfb xdotool libglib2.0-bin >/dev/null
bash tests/e2e/onVirtualDisplay.sh 800x800 bash tests/install/insideFreshRoot.sh'

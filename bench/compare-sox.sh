#!/usr/bin/env bash
# Whole-process time of `velmo render` on a 90-second 44100 Hz tone next to sox making the same
# tone, measured in one run. usage: bench/compare-sox.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
command -v sox >/dev/null || { echo "sox is not installed (apt-get install sox)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/velmoBench" --make-project "$work/tone.vlm"
python3 - "$build/velmo" "$work" <<'PY'
import statistics, subprocess, sys, time
velmo, work = sys.argv[1], sys.argv[2]
runs = {
    "velmo render": [velmo, "render", f"{work}/tone.vlm", "--rate", "44100", "-o", f"{work}/velmo.wav"],
    "sox synth":    ["sox", "-n", "-r", "44100", "-b", "16", f"{work}/sox.wav", "synth", "90", "sine", "1000"],
}
samples = 90 * 44100
for name, cmd in runs.items():
    times = []
    for _ in range(7):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, env={"HOME": work})
        times.append(time.perf_counter() - start)
    best, median = min(times), statistics.median(times)
    print(f"{name:13s} median {median*1000:8.1f} ms  best {best*1000:8.1f} ms  {median*1e9/samples:6.2f} ns/sample")
PY

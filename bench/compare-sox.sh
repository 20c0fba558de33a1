#!/usr/bin/env bash
# Whole-process times of `velmo render` next to sox doing the same work, measured in one run:
# a 90-second 44100 Hz tone, and a 60-second 44100 Hz WAV file equalised and repeated.
# usage: bench/compare-sox.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
command -v sox >/dev/null || { echo "sox is not installed (apt-get install sox)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in tone equalizer repeat; do
  "$build/bench/velmoBench" --make-project $kind "$work/$kind.vlm"
done
sox -n -r 44100 -b 16 "$work/in.wav" synth 60 sine 1000
python3 - "$build/velmo" "$work" <<'PY'
import statistics, subprocess, sys, time
velmo, w = sys.argv[1], sys.argv[2]
render = lambda kind: [velmo, "render", f"{w}/{kind}.vlm", "--rate", "44100", "-o", f"{w}/out.wav"]
runs = [
    ("tone 90 s", "velmo render", render("tone"), 90),
    ("tone 90 s", "sox synth", ["sox", "-n", "-r", "44100", "-b", "16", f"{w}/out.wav", "synth", "90", "sine", "1000"], 90),
    ("equalizer 60 s", "velmo render", render("equalizer"), 60),
    ("equalizer 60 s", "sox equalizer", ["sox", f"{w}/in.wav", f"{w}/out.wav", "equalizer", "1000", "1q", "-20"], 60),
    ("repeat 60 s", "velmo render (2 copies)", render("repeat"), 60),
    ("repeat 60 s", "sox repeat 1 (2 copies)", ["sox", f"{w}/in.wav", f"{w}/out.wav", "repeat", "1"], 60),
    ("repeat 60 s", "sox repeat 2 (3 copies)", ["sox", f"{w}/in.wav", f"{w}/out.wav", "repeat", "2"], 60),
]
for task, name, cmd, seconds in runs:
    times = []
    for _ in range(7):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, env={"HOME": w})
        times.append(time.perf_counter() - start)
    median = statistics.median(times)
    print(f"{task:15s} {name:24s} median {median*1000:7.1f} ms  best {min(times)*1000:7.1f} ms"
          f"  {median*1e9/(seconds*44100):6.2f} ns per input sample")
PY

#!/usr/bin/env bash
# Whole-process times of `velmo render` next to sox doing the same work, measured in one run:
# start-up alone and with a 0.1 s render, a 90-second 44100 Hz tone, and a 60-second 44100 Hz WAV
# file equalised and repeated, read from FLAC and written as OGG Vorbis; then the ratios and the
# tone's peak memory next to its float buffer. sox is a
# measuring stick, not a dependency: without it the script says so and ends well.
# usage: bench/compare-sox.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
if ! command -v sox >/dev/null; then
  echo "sox is not installed (apt-get install sox): nothing to compare with"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in blip tone equalizer repeat copy flac; do
  "$build/bench/velmoBench" --make-project $kind "$work/$kind.vlm"
done
sox -n -r 44100 -b 16 "$work/in.wav" synth 60 sine 1000
sox "$work/in.wav" "$work/in.flac"
python3 - "$build/velmo" "$work" <<'PY'
import shutil, statistics, subprocess, sys, time
velmo, w = sys.argv[1], sys.argv[2]
render = lambda kind: [velmo, "render", f"{w}/{kind}.vlm", "--rate", "44100", "-o", f"{w}/out.wav"]
pairs = [
    ("start-up", [velmo, "render", "--help"], ["sox", "--version"]),
    ("render 0.1 s", render("blip"), ["sox", "-n", "-r", "44100", "-b", "16", f"{w}/out.wav", "synth", "0.1", "sine", "1000"]),
    ("tone 90 s", render("tone"), ["sox", "-n", "-r", "44100", "-b", "16", f"{w}/out.wav", "synth", "90", "sine", "1000"]),
    ("equalizer 60 s", render("equalizer"), ["sox", f"{w}/in.wav", f"{w}/out.wav", "equalizer", "1000", "1q", "-20"]),
    ("repeat 60 s", render("repeat"), ["sox", f"{w}/in.wav", f"{w}/out.wav", "repeat", "1"]),
    # The FLAC file is decoded once into the cache: the first run decodes, the others read it.
    ("flac in 60 s", render("flac"), ["sox", f"{w}/in.flac", f"{w}/out.wav"]),
    ("ogg out 60 s", [*render("copy")[:-1], f"{w}/out.ogg"], ["sox", f"{w}/in.wav", f"{w}/out.ogg"]),
]
def median(cmd, runs=9):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, env={"HOME": w})
        times.append(time.perf_counter() - start)
    return statistics.median(times)
print(f"{'work':15s} {'velmo':>10s} {'sox':>10s}  ratio")
for task, ours, theirs in pairs:
    a, b = median(ours), median(theirs)
    verdict = f"{b / a:5.1f}x faster" if a < b else f"{a / b:5.1f}x slower"
    print(f"{task:15s} {a*1000:8.1f} ms {b*1000:8.1f} ms  {verdict}")
# Peak memory of the tone alone, next to its float buffer. A child forked from this script starts
# with the script's own memory as its peak, so GNU time, a small program, starts it instead.
gnu_time = shutil.which("time")
if not gnu_time:
    print("GNU time is not installed (apt-get install time): the tone's peak memory is not measured")
    sys.exit(0)
run = subprocess.run([gnu_time, "-f", "%M", *render("tone")], stdout=subprocess.DEVNULL,
                     stderr=subprocess.PIPE, text=True, env={"HOME": w})
if run.returncode != 0:
    sys.exit(f"the tone's rendering ended with {run.returncode}: {run.stderr}")
peak = int(run.stderr.split()[-1])
buffer = 90 * 44100 * 4 / 1024
print(f"tone 90 s peak memory {peak/1024:.1f} MB, float buffer {buffer/1024:.1f} MB ({peak/buffer*100:.0f} %)")
PY

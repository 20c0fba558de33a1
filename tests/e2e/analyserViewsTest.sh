#!/usr/bin/env bash
# The analyser's views in the real window, on the project's own sound: a 1 s rising sweep (a sine
# sped up more and more) and a 1000 Hz tone at -40 dB, each written as a project file, opened,
# and looked at through Инструменты -> "Спектр звука проекта". The spectrogram shows a line that
# runs to higher frequencies row by row towards the newest at the bottom, the log axis puts 1 kHz
# under its label, and the dB view tops the tone at -40 dB.
# usage: analyserViewsTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

# A project file of one track: a sine generator of the frequency and strength (percent of full
# scale) over lengthMs, and, for a sweep, an acceleration over it that plays the sine from a fifth
# of its speed up to 1.8 times it, which makes 700 ms of tone about 1 s of sound.
writeProject() { # file frequency strength lengthMs sweep(0|1)
    LC_ALL=C awk -v frequency="$2" -v strength="$3" -v lengthMs="$4" -v sweep="$5" '
        function byte(v) { printf "%c", v % 256 }
        function u32(v) { byte(v); byte(int(v / 256)); byte(int(v / 65536)); byte(int(v / 16777216)) }
        function i16(v) { if (v < 0) v += 65536; byte(v); byte(int(v / 256)) }
        BEGIN {
            printf "VELMO sound project file format"; byte(0)
            byte(1); u32(1); u32(1 + sweep)
            byte(1); u32(1 + sweep)
            byte(128 + 0); u32(0); u32(lengthMs); u32(strength); u32(frequency)
            for (i = 0; i < 1024; ++i) i16(int(32767 * sin(2 * 3.14159265358979 * i / 1024) + (i < 512 ? 0.5 : -0.5)))
            if (sweep) {
                byte(128 + 2); u32(0); u32(lengthMs); u32(1600)
                for (i = 0; i < 1024; ++i) i16(int(-32767 + 65534 * i / 1023))
            }
        }' >"$1"
}
mkdir -p "$prj"
writeProject "$work/sweep.vlm" 2000 50 700 1
writeProject "$work/quiet.vlm" 1000 1 1000 0

# The client area's pixels, one "x y r g b" line each, from a grab of the display.
clientPixels() { # out
    local x y
    read -r x y < <(clientAt)
    "$grab" "$work/screen.ppm"
    if [ -n "$shots" ]; then cp "$work/screen.ppm" "$shots/last.ppm"; fi
    # The header: "P6", the size and the largest value, each on a line of its own.
    local width
    width=$(sed -n 2p "$work/screen.ppm" | cut -d' ' -f1)
    local header
    header=$(head -n 3 "$work/screen.ppm" | wc -c)
    tail -c +$((header + 1)) "$work/screen.ppm" | od -An -v -tu1 -w3 |
        awk -v w="$width" -v x0="$x" -v y0="$y" '{
            px = (NR - 1) % w - x0; py = int((NR - 1) / w) - y0
            if (px >= 0 && px < 480 && py >= 0 && py < 536) print px, py, $1, $2, $3
        }' >"$1"
}
projectSpectrum() { openMenu; clickOpening 440 521; click 60 565; } # "Инструменты", "Спектр звука проекта"
analyserExit() { menuItem 285; }                                    # "Выход" of the analyser's menu
key() { xdotool key --window "$wid" "$1"; sleep 0.3; }
# A look at the whole picture takes a while: a few looks rather than a tight wait.
looks() { # count, command...
    local count=$1 i
    shift
    for ((i = 0; i < count; ++i)); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}
# The plot's bottom row on the large screen: 536 rows less the label strip (28-point font).
plotBottom=
findPlotBottom() { # pixels: the lowest row of the plot is a grid line the whole width across
    plotBottom=$(awk '$3 == 21 && $4 == 89 && $5 == 0 { n[$2]++ } END { b = -1; for (y in n) if (n[y] > 400 && y + 0 > b) b = y + 0; if (b >= 0) print b }' "$1")
    [ -n "$plotBottom" ]
}

start "$work/sweep.vlm"
editorPicture=$(steadyDigest) || fail "the editor's picture did not settle"
projectSpectrum
waitFor 20 notShowing "$editorPicture" || fail "the analyser did not open"
[ -f "$prj/sweep.wav" ] || fail "the project's sound was not rendered"

# The spectrogram: each spectrum a band of rows, the newest at the bottom. Over a few bands near
# the bottom the brightest column of a band lies right of the one above it, most of the time, once
# the loop has come round (a new loop starts low again).
key w
rising() {
    clientPixels "$work/pixels.txt"
    findPlotBottom "$work/pixels.txt" || return 1
    # The brightest column of each row (lightness of the colour map), from the bottom up.
    awk -v bottom="$plotBottom" '$2 < bottom {
            l = 0.2126 * $3 + 0.7152 * $4 + 0.0722 * $5
            if (!($2 in best) || l > best[$2]) { best[$2] = l; at[$2] = $1 }
        } END { for (y = bottom - 1; y > bottom - 60 && y >= 0; y -= 4) if (best[y] > 150) print at[y] }' \
        "$work/pixels.txt" >"$work/line.txt"
    # Read from the newest band up: a rising sweep is seen falling in frequency going up.
    awk 'NR > 1 { if ($1 < last) down++; else if ($1 > last) up++ } { last = $1 }
         END { exit !(down >= 5 && down > 3 * up) }' "$work/line.txt"
}
looks 15 rising || fail "no rising line in the spectrogram: columns $(tr '\n' ' ' <"$work/line.txt" 2>/dev/null), plot bottom ${plotBottom:-not found}"
shot spectrogram
analyserExit
waitFor 10 showing "$editorPicture" || fail "Выход did not go back to the editor"
quit
endsWell "Выход"

# The quiet tone: the log axis puts it under the 1k label; the dB view tops it at -40 dB.
start "$work/quiet.vlm"
editorPicture=$(steadyDigest) || fail "the editor's picture did not settle"
projectSpectrum
waitFor 20 notShowing "$editorPicture" || fail "the analyser did not open"
# Still in the spectrogram, as chosen last time: back to bars, on the log axis.
key w
key l
# The column of the tallest bar (white or grey pixels) right of the dB labels, and the middle of
# the label nearest it.
toneAndLabel() {
    clientPixels "$work/pixels.txt"
    findPlotBottom "$work/pixels.txt" || return 1
    awk -v bottom="$plotBottom" '
        $1 >= 100 && $2 < bottom && $3 == $4 && $4 == $5 && $3 > 0 { if (!($1 in top) || $2 < top[$1]) top[$1] = $2 }
        $2 > bottom + 1 && ($3 + $4 + $5) > 0 { lit[$1] = 1 }
        END {
            t = -1; for (x in top) if (t < 0 || top[x] < top[t]) t = x + 0
            if (t < 0) exit 1
            # The run of lit strip columns nearest the tone, glyph gaps of two columns included.
            s = -1; for (d = 0; d < 30 && s < 0; ++d) { if ((t - d) in lit) s = t - d; else if ((t + d) in lit) s = t + d }
            if (s < 0) exit 1
            first = s; last = s
            while ((first - 1) in lit || (first - 2) in lit || (first - 3) in lit) first--
            while ((last + 1) in lit || (last + 2) in lit || (last + 3) in lit) last++
            print t, (first + last) / 2, top[t]
        }' "$work/pixels.txt"
}
expected=$(awk 'BEGIN { printf "%d", 480 * log(1000 / 20) / log(22050 / 20) }')
underItsLabel() {
    local tone label top
    read -r tone label top < <(toneAndLabel) || return 1
    echo "log axis: tone at column $tone, label at $label, expected $expected" >"$work/log.txt"
    awk -v t="$tone" -v l="$label" -v e="$expected" 'BEGIN { exit !((t - e) ^ 2 <= 9 && (l - t) ^ 2 <= 9) }'
}
looks 15 underItsLabel || fail "1 kHz is not under its label: $(cat "$work/log.txt" 2>/dev/null)"
cat "$work/log.txt"
shot logAxis
key d
# -96 dB at the plot's bottom, 0 dB at its top: the tone's top row in dB.
atMinus40() {
    local tone label top
    read -r tone label top < <(toneAndLabel) || return 1
    local level
    level=$(awk -v y="$top" -v b="$plotBottom" 'BEGIN { printf "%.2f", -96 * y / b }')
    echo "dB view: the tone tops at $level dB" >"$work/db.txt"
    awk -v l="$level" 'BEGIN { exit !(l >= -41 && l <= -39) }'
}
looks 15 atMinus40 || fail "the -40 dB tone is not at -40 dB: $(cat "$work/db.txt" 2>/dev/null)"
cat "$work/db.txt"
shot decibels
analyserExit
waitFor 10 showing "$editorPicture" || fail "Выход did not go back to the editor"
quit
endsWell "Выход"
grep -q "analyserDecibels=Y" "$XDG_CONFIG_HOME/velmo/settings.ini" || fail "the view was not kept in the settings"
echo "analyser views end-to-end test passed"

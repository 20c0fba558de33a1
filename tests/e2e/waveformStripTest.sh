#!/usr/bin/env bash
# The rendered sound's strip in the real window: a project of a 1 s sweep (a sine sped up from half
# to one and a half times its pitch) that swells from silence to its loudest and dies away again
# is played; the strip then stands above the track, and the heights of its columns in the
# window's pixels follow the sound's envelope, low at both ends and highest where the envelope is.
# A change of the project dims the strip.
# usage: waveformStripTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

# ---- the project file, written byte by byte in the program's format

# Little-endian integers as printf %b escapes.
le32() { local v=$(($1 & 0xFFFFFFFF)); printf '\\0%03o\\0%03o\\0%03o\\0%03o' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)); }
# A form curve of 1024 16-bit values, from an awk expression of i (0 to 1023).
curve() {
    awk -v expression="$1" 'BEGIN {
        for (i = 0; i < 1024; ++i) {
            if (expression == "sine") v = int(sin(2 * i * (3.1415926 / 1024)) * 32767.0)
            else if (expression == "swell") v = i < 512 ? int(-32767 + 32767 * i / 512) : int(-32767 * (i - 512) / 511)
            else v = int(-32767 + 65534 * i / 1023)  # rising
            if (v < 0) v += 65536
            printf "\\0%03o\\0%03o", v % 256, int(v / 256)
        }
    }'
}
# A generator of 1000 Hz at 90 % for 1 s; an amplifier at 100 % whose curve swells from silence
# (-32767) to the sound as it is (0) and back; an acceleration at 1000 % whose curve rises across,
# so the speed goes from 0.5 to 1.5: the sweep.
{
    printf 'VELMO sound project file format\0'
    printf '%b' '\01' "$(le32 1)" "$(le32 3)"
    printf '%b' '\01' "$(le32 3)"
    printf '%b' '\0200' "$(le32 0)" "$(le32 1000)" "$(le32 90)" "$(le32 1000)" "$(curve sine)"
    printf '%b' '\0201' "$(le32 0)" "$(le32 1000)" "$(le32 100)" "$(curve swell)"
    printf '%b' '\0202' "$(le32 0)" "$(le32 1000)" "$(le32 1000)" "$(curve rising)"
} >"$work/sweep.vlm"

# The program's own rendering of it, for the sound the window's PLAY is to write.
./velmo render -o "$work/sweep.wav" "$work/sweep.vlm" >/dev/null 2>>"$work/stderr.txt" || fail "velmo render refused the sweep"
soundBytes=$(stat -c %s "$work/sweep.wav")
[ "$soundBytes" -gt $((44 + 22050 * 2)) ] || fail "the sweep is shorter than 1 s"

# ---- the strip in the window

wav=$prj/sweep.wav
wavComplete() { [ -f "$wav" ] && [ "$(stat -c %s "$wav")" -eq "$soundBytes" ]; }
mkdir -p "$prj"
cp "$work/sweep.vlm" "$prj/sweep.vlm"
start "$prj/sweep.vlm"
# The track folded: the list fits, no scroll bar, and the strip spans the 480 columns.
click 30 "$(rowY 0)"
folded=$(steadyDigest) || fail "the folded track did not settle"
play
waitFor 20 wavComplete || fail "PLAY wrote no WAV file of the sweep"
cmp -s "$wav" "$work/sweep.wav" || fail "PLAY wrote another sound than velmo render"
stripShown
shot strip

# The picture's colour of the sound (as the editor draws it) in each column of the strip's rows:
# client rows 1 to 3, 108 pixels.
stripTop=36
stripHeight=108
soundColour="0 70 160"
dimmedColour="190 190 200"
columnHeights() { # colour: one height per column, left to right
    "$grab" "$work/screen.ppm"
    local x y
    read -r x y < <(clientAt)
    # The PPM's header is three lines: P6, the size, the depth.
    local size width headerBytes
    size=$(sed -n 2p "$work/screen.ppm")
    width=${size%% *}
    headerBytes=$(head -n 3 "$work/screen.ppm" | wc -c)
    dd if="$work/screen.ppm" bs=1 skip=$((headerBytes + (y + stripTop) * width * 3)) count=$((stripHeight * width * 3)) \
        status=none 2>/dev/null |
        od -An -v -tu1 -w3 |
        awk -v width="$width" -v left="$x" -v colour="$1" '
            BEGIN { split(colour, c, " ") }
            {
                column = (NR - 1) % width - left
                if (column >= 0 && column < 480 && $1 == c[1] && $2 == c[2] && $3 == c[3]) ++height[column]
            }
            END { for (i = 0; i < 480; ++i) print height[i] + 0 }'
}
columnHeights "$soundColour" >"$work/heights.txt"
[ "$(wc -l <"$work/heights.txt")" -eq 480 ] || fail "the strip's columns could not be read"

# What each column should show, from the sound's own samples: the lowest and highest sample of
# the frames under the column, at 52 pixels for full scale either side of the middle row.
od -An -v -td2 -w2 -j 44 "$wav" |
    awk -v frames=$(((soundBytes - 44) / 2)) '
        {
            column = int((NR - 1) * 480 / frames)
            if (!(column in low) || $1 < low[column]) low[column] = $1
            if (!(column in high) || $1 > high[column]) high[column] = $1
        }
        function pixels(v) { return v < 0 ? -int(-v * 52 / 32768 + 0.5) : int(v * 52 / 32768 + 0.5) }
        END { for (i = 0; i < 480; ++i) print pixels(high[i]) - pixels(low[i]) + 1 }' >"$work/expected.txt"

# Column by column the picture follows the sound, and the sound swells and dies: both ends low,
# rising to the loudest column and falling after it.
report=$(paste -d' ' "$work/heights.txt" "$work/expected.txt" | awk '
    {
        shown[NR - 1] = $1
        d = $1 - $2
        if (d < -2 || d > 2) { ++wrong; if (wrong <= 5) printf "column %d is %d high, not %d; ", NR - 1, $1, $2 }
        if ($1 > highest) { highest = $1; at = NR - 1 }
    }
    END {
        if (wrong) printf "%d columns off the sound; ", wrong
        if (shown[0] > 8 || shown[479] > 8) printf "the ends are %d and %d high; ", shown[0], shown[479]
        if (highest < 85) printf "the loudest column is only %d high; ", highest
        if (at < 120 || at > 360) printf "the loudest column is %d, not in the middle; ", at
        for (i = 8; i < 480; ++i) {
            if (i <= at && shown[i] < shown[i - 8] - 3) { printf "column %d falls before the loudest; ", i; break }
            if (i > at + 8 && shown[i] > shown[i - 8] + 3) { printf "column %d rises after the loudest; ", i; break }
        }
    }')
echo "strip: the loudest column $(sort -n "$work/heights.txt" | tail -n 1) pixels high"
[ -z "$report" ] || fail "the strip does not follow the sound: $report"

# A change of the project dims the strip: the generator's frequency up one step on the unfolded
# track (the list then has a scroll bar: the step's button stands left of it), then the track
# folded again, so that the strip spans the 480 columns as before.
click 30 "$(rowY 0)"
steadyDigest >/dev/null || fail "the unfolded track did not settle"
before=$(clientDigest)
click 430 "$(rowY 2)"
waitFor 10 notShowing "$before" || fail "the frequency did not change"
click 30 "$(rowY 0)"
dimmedNow() { columnHeights "$soundColour" >"$work/bright.txt"; ! grep -qv '^0$' "$work/bright.txt"; }
waitFor 10 dimmedNow || fail "the strip kept the sound's colour after a change"
steadyDigest >/dev/null || fail "the folded track did not settle"
columnHeights "$dimmedColour" >"$work/dimmed.txt"
cmp -s "$work/dimmed.txt" "$work/heights.txt" || fail "the dimmed strip does not show the same sound"
shot dimmed

# Saved, so that "Выход" asks nothing.
stamp=$(stampOf "$prj/sweep.vlm")
save
waitFor 10 restamped "$prj/sweep.vlm" "$stamp" || fail "the changed project was not saved"
quit
endsWell "Выход"
echo "waveform strip: all steps passed"

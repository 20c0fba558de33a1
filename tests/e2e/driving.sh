# Shared by the end-to-end scripts: a scratch home for the program, waiting, starting and ending
# it, and clicks on the real window as a user makes them. Sourced after `velmo` (the executable)
# and `grab` (the screenGrab tool, optional) are set, under set -euo pipefail. Every start must end
# with status 0: under the sanitizer a leak or an error report turns it into a failure (third-party
# leaks are named in tests/lsan.supp). No run ends without saying why: a failed step names its line
# and command, and every failure shows what the program wrote.
# Screen coordinates of the 480 x 640 picture: title strip 52, client area 536, soft-key bar 52.

build=$(dirname "$velmo")
work=$(mktemp -d)
reported=

# What the program under test left behind: whether the one started last has ended, and its stderr.
programReport() {
    if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
        local status=0
        wait "$pid" 2>/dev/null || status=$?
        # 127: not a child of the script, or already waited for.
        if [ "$status" -eq 127 ]; then
            echo "the program (pid $pid) has ended" >&2
        else
            echo "the program (pid $pid) has ended, with status $status" >&2
        fi
    fi
    if [ -s "$work/stderr.txt" ]; then
        echo "the program's stderr:" >&2
        tail -n 200 "$work/stderr.txt" >&2
    else
        echo "the program wrote nothing on stderr" >&2
    fi
}
fail() {
    trap - ERR
    reported=yes
    echo "FAIL: $*" >&2
    programReport
    exit 1
}
# A command that fails ends the script under set -e; this says which, where, and through which
# functions. set -E carries the trap into functions; in a subshell (a command or process
# substitution) it keeps quiet, and the command around the subshell fails in its turn, here.
stepFailed() { # status
    trap - ERR
    reported=yes
    echo "FAIL: ${BASH_SOURCE[1]##*/} line ${BASH_LINENO[0]}: '$BASH_COMMAND' ended with status $1" >&2
    local i
    for ((i = 1; i < ${#FUNCNAME[@]} - 1; ++i)); do
        echo "  in ${FUNCNAME[i]}, called from ${BASH_SOURCE[i + 1]##*/} line ${BASH_LINENO[i]}" >&2
    done
    programReport
    exit "$1"
}
set -E
trap 'failedStatus=$?; if [ "$BASHPID" = "$$" ]; then stepFailed "$failedStatus"; fi' ERR
# Any other end that is not a success (an unset variable, a signal) still says so. The program is
# killed outright and waited for, so that nothing still writes in the folder as it goes.
finish() {
    local status=$?
    trap - ERR
    if [ "$status" -ne 0 ] && [ -z "$reported" ]; then
        echo "FAIL: ${0##*/} ended with status $status" >&2
        programReport
    fi
    kill -KILL $(jobs -p) 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
# A program folder, a home, settings and data folders of its own, so that all the files are the test's.
cp "$velmo" "$work/velmo"
cp "$build/velmo-window" "$work/"
cp "$build/noise.pcm" "$build/help.htm" "$work/" 2>/dev/null || true
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
# Where the program keeps the projects: the user's data, not the program folder.
prj=$XDG_DATA_HOME/velmo/prj
cd "$work"
shots=${VELMO_E2E_SHOTS:-}

# Under the sanitizer the leak check runs at exit, after SDL has unloaded the GL driver: what only
# the driver's own data still pointed to looks leaked, from code no longer mapped, which no
# suppression can name. Preloading the driver (after the sanitizer's runtime, which must come
# first) keeps it mapped to the end.
keepLoaded=
asanRuntime=$({ ldd "$build/velmo-window" 2>/dev/null || true; } | awk '/libasan/ { print $3; exit }')
if [ -n "$asanRuntime" ]; then
    # Not every machine has /usr/lib64: find's complaint of a missing folder is no failure.
    glDriver=$({ find /usr/lib /usr/lib64 -path '*/dri/swrast_dri.so' 2>/dev/null || true; } | head -n 1)
    keepLoaded="$asanRuntime${glDriver:+ $glDriver}"
fi

waitFor() { # seconds, command...
    local limit=$1 i; shift
    for ((i = 0; i < limit * 10; ++i)); do "$@" && return 0; sleep 0.1; done
    return 1
}
# By the window's class: the title names the open project, in characters xdotool's name search
# cannot match.
windowId() { { xdotool search --onlyvisible --class velmo 2>/dev/null || true; } | head -n 1; }
hasWindow() { [ -n "$(windowId)" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
windowOrEnd() { hasWindow || ended "$pid"; }
# Runs the program in the background with the arguments: its pid in started.
launch() {
    LD_PRELOAD=$keepLoaded ./velmo "$@" 2>>"$work/stderr.txt" &
    started=$!
}
# Starts the program and waits for its window, and with the grab tool for its first picture to
# stand still: pid and wid name them.
start() {
    launch "$@"
    pid=$started
    waitFor 15 windowOrEnd || fail "the window did not appear"
    ended "$pid" && fail "the program ended before its window appeared"
    waitFor 15 windowFound || fail "the window did not appear"
    settled
}
# wid names the program's window, found anew each time it is asked for.
windowFound() {
    wid=$(windowId)
    [ -n "$wid" ]
}
# The window just found takes input: with the grab tool once its first picture stands still,
# otherwise after a pause.
settled() {
    if [ -z "${grab:-}" ]; then
        sleep 0.5
        waitFor 15 windowFound || fail "the window went"
        return
    fi
    waitFor 15 drawnWindow || fail "the window showed no picture"
    steadyDigest >/dev/null || fail "the window's first picture did not settle"
}
drawnWindow() { windowFound && drawn 2>/dev/null; }
# The exit status of a start that has ended; what names the start in the message.
endedWell() { # pid, what
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "$2 ended with status $status, not 0"
}
# Waits for the program started last to end, and checks that it ended well.
endsWell() {
    waitFor 10 ended "$pid" || fail "$1 did not end the program"
    endedWell "$pid" "the program left with $1"
}

# The pauses pace the input as a hand would; what a click changes is waited for by the caller.
click() { xdotool mousemove --window "$wid" "$1" "$2" sleep 0.15 click 1 sleep 0.3; }
play() { click 120 614; }                           # the left soft key
# A click that opens a menu or a submenu over the client area; with the grab tool it waits for it,
# so that the next click does not land before it is there.
clickOpening() { # x y
    if [ -z "${grab:-}" ]; then click "$1" "$2"; return; fi
    local before
    before=$(clientDigest)
    click "$1" "$2"
    waitFor 10 notShowing "$before" || fail "the click at $1,$2 opened nothing"
}
openMenu() { clickOpening 360 614; }                # the right soft key
menuItem() { openMenu; click 440 "$1"; }            # the right soft key, then an item
openFile() { menuItem 152; }                        # "Открыть файл..."
save() { menuItem 196; }                            # "Сохранить файл"
exportSound() { menuItem 284; }                     # "Экспорт..."
createNew() { menuItem 328; }                       # "Создать новый"
quit() { menuItem 92; }                             # "Выход"
# Editor lines are 36 high; a line's menu opens half a line below the line's top, its items 36
# high. The new project's generator: frequency on row 2, its form on row 4.
# Once PLAY has shown the rendered sound's strip above the first track (its header and three rows
# of picture), the project's rows lie below it, until another project is open.
stripRows=0
stripShown() {
    stripRows=4
    if [ -n "${grab:-}" ]; then steadyDigest >/dev/null || fail "the editor with the strip did not settle"; else sleep 0.5; fi
}
stripGone() { stripRows=0; }
# The box at the strip header's left folds the strip to that one row.
foldStrip() {
    local before
    before=$(clientDigest)
    click 30 $((52 + 18))
    waitFor 10 notShowing "$before" || fail "the strip did not fold"
    stripRows=1
}
rowY() { echo $((52 + 36 * ($1 + stripRows) + 18)); }
lineMenuItemY() { echo $((52 + 36 * ($1 + stripRows) + 18 + 36 * $2 + 18)); } # row, item
frequencyUp() { click 470 "$(rowY 2)"; }            # the right-most button
trackMenu() { clickOpening 200 "$(rowY 0)"; click 205 "$(lineMenuItemY 0 "$1")"; } # an item of the track's menu
# Browser lines are 72 high: the name's part, and the play square at the right end. The project
# browser's first line is "Другая папка...".
browserName() { click 240 $((52 + 72 * $1 + 36)); }
browserPlay() { click 460 $((52 + 72 * $1 + 36)); }

# A file's change time to the nanosecond: each save writes a new file over it.
stampOf() { stat -c %z "$1" 2>/dev/null || true; }
restamped() { [ "$(stampOf "$1")" != "$2" ]; }

# Where the window stands on the screen, and its client area, below the title strip.
# One line, ended, so that read takes it without failing at its end.
windowAt() { xdotool getwindowgeometry --shell "$wid" | sed -n 's/^[XY]=//p' | paste -s -d ' '; }
clientAt() {
    local x y
    read -r x y < <(windowAt)
    echo "$x $((y + 52))"
}
# The digest of the client area as the display shows it.
clientDigest() {
    local x y
    read -r x y < <(clientAt)
    "$grab" --digest "$x" "$y" 480 536
}
# The digest of a rectangle of the client area.
clientPartDigest() { # x y width height
    local x y
    read -r x y < <(clientAt)
    "$grab" --digest $((x + $1)) $((y + $2)) "$3" "$4"
}
# Whether the client area holds more than one colour.
drawn() {
    local x y
    read -r x y < <(clientAt)
    [ "$("$grab" --colours "$x" "$y" 480 536)" = many ]
}
# Whether the client area shows the picture of that digest, or not: a loaded machine may take a
# while to draw what a step changed, so the scripts wait for these rather than sleep.
showing() { [ "$(clientDigest)" = "$1" ]; }
notShowing() { [ "$(clientDigest)" != "$1" ]; }
# The client area's digest once two grabs 0.3 s apart agree.
steadyDigest() {
    local now before
    before=$(clientDigest)
    for ((n = 0; n < 50; ++n)); do
        sleep 0.3
        now=$(clientDigest)
        [ "$now" = "$before" ] && { echo "$now"; return 0; }
        before=$now
    done
    return 1
}
step=0
shot() { if [ -n "$shots" ]; then step=$((step + 1)); "$grab" "$shots/$step-$1.ppm"; fi; }

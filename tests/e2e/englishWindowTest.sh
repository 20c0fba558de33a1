#!/usr/bin/env bash
# The real window on an English desktop (LANG=en_US.UTF-8, whether or not that locale is made on
# the machine, with no LANGUAGE list before it) speaks English: the editor, the track menu and the
# analyser without a microphone show, pixel for pixel, the pictures the screenshot tool renders
# headless in English and not those in Russian; the box that refuses to delete the only track
# shows what it shows with --lang en, and not what it shows on a Russian desktop.
# usage: englishWindowTest.sh VELMO_EXECUTABLE SCREEN_GRAB   (run on an X display: see onVirtualDisplay.sh)
set -euo pipefail
velmo=$1
grab=$2
source "$(dirname "$0")/driving.sh"

# The picture below the title strip: the client area and the soft keys ("PLAY", "MENU").
belowTitle() {
    local x y
    read -r x y < <(clientAt)
    "$grab" --digest "$x" "$y" 480 588
}
# The headless picture of a view in a language, as belowTitle reads the real one.
reference() { # view language
    "$build/screenshot" "$work/reference-$1-$2.png" --lang "$2" --show "$1" --digest 0 52 480 588 \
        2>>"$work/stderr.txt"
}
# The real window shows the English picture of the view, and the Russian one differs from it.
showsEnglish() { # view
    local english russian
    english=$(reference "$1" en) || fail "the screenshot tool drew no $1 in English"
    russian=$(reference "$1" ru) || fail "the screenshot tool drew no $1 in Russian"
    [ "$english" != "$russian" ] || fail "the $1 looks the same in both languages"
    waitFor 10 belowTitleShows "$english" ||
        fail "the $1 in the real window is not the English one ($(belowTitle), English $english, Russian $russian)"
}
belowTitleShows() { [ "$(belowTitle)" = "$1" ]; }

openTrackMenu() { xdotool mousemove --window "$wid" 200 "$(rowY 0)"; clickOpening 200 "$(rowY 0)"; }
deleteTrack() { click 205 "$(lineMenuItemY 0 1)"; } # the track menu's second item
# The box's digest once it stands over the window.
boxDigest() {
    local before
    before=$(steadyDigest) || fail "the editor's picture did not settle"
    openTrackMenu
    deleteTrack
    waitFor 10 notShowing "$before" || fail "deleting the only track showed no box"
    steadyDigest || fail "the box's picture did not settle"
}
closeBox() {
    xdotool key --window "$wid" Return
    waitFor 10 belowTitleShows "$(reference editor "$1")" || fail "the box did not go with Return"
}
# The tools submenu by the stylus, its second item ("Spectrum analyser") by the keys, which find it
# whatever width the language gives the menus.
openAnalyser() {
    openMenu
    clickOpening 440 521
    xdotool key --window "$wid" Down sleep 0.2 key --window "$wid" Down sleep 0.2 key --window "$wid" Return
}

# The desktop's language alone: no list before it, no locale over it. With no sound system the
# analyser says why it hears nothing in words of the program's language and the audio library's,
# the same in the real window and in the headless one.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=en_US.UTF-8 SDL_AUDIODRIVER=nosuchdriver

start
showsEnglish editor
shot editor
openTrackMenu
showsEnglish trackMenu
shot trackMenu
deleteTrack
box=$(steadyDigest) || fail "the box's picture did not settle"
shot box
closeBox en
openAnalyser
# First a box says the microphone cannot be had; answered, the analyser says it in its plot.
waitFor 10 notShowing "$(reference editor en)" || fail "the analyser did not open"
steadyDigest >/dev/null || fail "the analyser's box did not settle"
shot microphoneBox
belowTitleShows "$(reference analyser en)" && fail "no box said that the microphone cannot be had"
xdotool key --window "$wid" Return
showsEnglish analyser
shot analyser
menuItem 285 # the analyser's "Exit", back to the editor
waitFor 10 belowTitleShows "$(reference editor en)" || fail "Exit did not leave the analyser"
quit
endsWell "Exit"

# The same box with the language chosen outright, and on a Russian desktop.
start --lang en
chosenBox=$(boxDigest)
[ "$chosenBox" = "$box" ] || fail "the box on an English desktop is not the one --lang en shows"
closeBox en
quit
endsWell "Exit with --lang en"
LANGUAGE=ru start
russianBox=$(boxDigest)
[ "$russianBox" != "$box" ] || fail "the box on a Russian desktop is the English one"
closeBox ru
quit
endsWell "Выход"
echo "English window: all steps passed"

#!/usr/bin/env bash
# The program as an install leaves it: `cmake --install` into a DESTDIR, the tree moved elsewhere
# whole, and the program run there with its build and source folders hidden (an empty folder
# mounted over each, in a mount namespace of the test's own), so that it can only find what the
# install put beside it.
#   files:   the desktop entry, the MIME package, the icons, the AppStream file and the manual page
#            pass their validators, and the manual page names every option the help does
#   program: velmo --version, --help and render give what the build's program gives, with the
#            noise taken from the install's data folder, and velmo runs the installed window
#            program; without those files it is seen to miss them
#   window:  (on an X display) the installed window opens its help page from the data folder and
#            writes no desktop entry, file type or icon for its user
# usage: installedTest.sh CMAKE BUILD_FOLDER SOURCE_FOLDER files|program|window
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd -P)
source=$(cd "$3" && pwd -P)
what=$4

work=$(mktemp -d)
started=
finish() {
    [ -z "$started" ] || kill -KILL "$started" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
case $work/ in
"$build"/* | "$source"/*) fail "the temporary folder $work lies in the build or source folder" ;;
esac

DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr >"$work/install.txt" 2>&1 ||
    { cat "$work/install.txt" >&2; fail "cmake --install into a DESTDIR failed"; }
usr=$work/stage/usr
for file in bin/velmo libexec/velmo/velmo-window share/velmo/noise.pcm share/velmo/help.htm \
    share/velmo/help-en.htm share/applications/velmo.desktop share/mime/packages/velmo.xml \
    share/man/man1/velmo.1.gz share/metainfo/io.github.velmo.velmo.metainfo.xml; do
    [ -f "$usr/$file" ] || fail "the install has no $file"
done
[ -x "$usr/bin/velmo" ] && [ -x "$usr/libexec/velmo/velmo-window" ] || fail "the programs are not executable"

# A user of the test's own, in folders of its own.
useHome() { # folder
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data SDL_AUDIODRIVER=dummy LANGUAGE=ru
    unset XDG_RUNTIME_DIR
    mkdir -p "$HOME"
}

# Runs a command with the build and source folders hidden. Root needs no user namespace (which a
# chroot, such as the fresh-machine tool's, refuses); anyone else maps themselves to root in one.
if [ "$(id -u)" -eq 0 ]; then
    namespace=(-m --propagation private)
else
    namespace=(-rm --propagation private)
fi
hidden() {
    unshare "${namespace[@]}" sh -c \
        'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
        hidden "$build" "$source" "$@"
}

files() {
    desktop-file-validate "$usr/share/applications/velmo.desktop" || fail "desktop-file-validate refused the entry"
    appstreamcli validate --no-net --pedantic --explain "$usr/share/metainfo/io.github.velmo.velmo.metainfo.xml" ||
        fail "appstreamcli refused the metainfo file"
    # With the desktop entry it launches, as a software centre reads the installed tree.
    appstreamcli validate-tree --no-net --pedantic --explain "$work/stage" || fail "appstreamcli refused the installed tree"
    # The screenshots are the README's pictures.
    local picture
    for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$usr/share/metainfo/io.github.velmo.velmo.metainfo.xml"); do
        [ -f "$source/docs/$picture" ] || fail "the screenshot $picture is no picture of docs/"
        grep -q "(docs/$picture)" "$source/README.md" || fail "the screenshot $picture is not shown in the README"
    done
    [ -n "${picture:-}" ] || fail "the metainfo file shows no screenshot"

    # The desktop reads the MIME package: *.vlm and the file's first bytes name the type.
    cp -r "$usr/share/mime" "$work/mime"
    update-mime-database "$work/mime" >"$work/mime.txt" 2>&1 ||
        { cat "$work/mime.txt" >&2; fail "update-mime-database refused the package"; }
    grep -q '^50:application/x-velmo-project:\*\.vlm$' "$work/mime/globs2" || fail "no glob for *.vlm"
    grep -aq 'VELMO sound project file format' "$work/mime/magic" || fail "no magic for the project files"
    # Each icon has the size its folder says; 48 x 48 is the one every theme must have.
    [ -f "$usr/share/icons/hicolor/48x48/apps/velmo.png" ] || fail "no 48x48 icon"
    local icon size
    for icon in "$usr"/share/icons/hicolor/*/apps/velmo.png; do
        size=${icon%/apps/velmo.png}
        size=${size##*/}
        [ "$size" = "${size%%x*}x${size%%x*}" ] || fail "the icon folder $size is no square size"
        size=${size%%x*}
        # The PNG header's width and height, big-endian.
        [ "$(od -An -t u1 -j 16 -N 8 "$icon" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')" = "$size $size" ] ||
            fail "the ${size}x${size} icon is not $size pixels square"
    done

    # The manual page renders without a complaint, in man's own sections.
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$usr/share/man/man1/velmo.1.gz" \
        >"$work/man.txt" 2>"$work/man.err" || fail "man could not show the page"
    [ ! -s "$work/man.err" ] || fail "man complained: $(cat "$work/man.err")"
    local section
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS RENDERING "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
        grep -q "^$section\$" "$work/man.txt" || fail "the manual page has no $section section"
    done
    # Every option the help names, and every variable of the language.
    "$build/velmo" --help >"$work/help.txt"
    local option
    for option in $(grep -o -- '\(^\| \|\[\)-[-a-z]*' "$work/help.txt" | tr -d ' [' | sort -u) LANGUAGE LC_ALL \
        LC_MESSAGES LANG SDL_AUDIODRIVER XDG_CONFIG_HOME XDG_DATA_HOME; do
        [ "$option" = - ] && continue
        grep -q -- "$option" "$work/man.txt" || fail "the manual page does not name $option"
    done
    local version
    version=$("$build/velmo" --version)
    grep -q "${version}" "$work/man.txt" || fail "the manual page is not of $version"
    echo "installed files: all checks passed"
}

# A project of one noise effect: the container (magic, version 1, one track of one effect), the
# track numbered 1, the noise source (type 4, enabled) from 0 ms, 300 ms long, at 50 percent.
noiseProject() { # file
    printf 'VELMO sound project file format\0\1\1\0\0\0\1\0\0\0\1\1\0\0\0\204\0\0\0\0\54\1\0\0\62\0\0\0' >"$1"
}

program() {
    noiseProject "$work/noise.vlm"
    useHome "$work/built"
    "$build/velmo" render "$work/noise.vlm" -o "$work/built.wav" >/dev/null 2>"$work/built.err" ||
        fail "the build's program could not render the noise"
    [ ! -s "$work/built.err" ] || fail "the build's program said: $(cat "$work/built.err")"
    "$build/velmo" --version >"$work/built-version.txt"
    "$build/velmo" --help >"$work/built-help.txt"
    local status=0
    "$build/velmo" --screen 1x1 2>"$work/built-window.err" || status=$?
    [ "$status" -eq 2 ] || fail "the build's window program took --screen 1x1 (status $status)"

    # Moved whole: nothing may point at where it was installed.
    mv "$work/stage" "$work/moved"
    usr=$work/moved/usr
    cat >"$work/fromInstall.sh" <<'EOF'
set -u
work=$1 usr=$2 build=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ ! -e "$build/velmo" ] || fail "the build folder can still be seen"
"$usr/bin/velmo" --version >"$work/version.txt" || fail "velmo --version failed"
cmp -s "$work/version.txt" "$work/built-version.txt" || fail "velmo --version says $(cat "$work/version.txt")"
"$usr/bin/velmo" --help >"$work/help.txt" || fail "velmo --help failed"
cmp -s "$work/help.txt" "$work/built-help.txt" || fail "velmo --help differs from the build's"
"$usr/bin/velmo" render "$work/noise.vlm" -o "$work/installed.wav" >"$work/render.txt" 2>"$work/render.err" ||
    fail "velmo render failed: $(cat "$work/render.err")"
[ ! -s "$work/render.err" ] || fail "velmo render said: $(cat "$work/render.err")"
[ "$(cat "$work/render.txt")" = "$work/installed.wav" ] || fail "velmo render printed $(cat "$work/render.txt")"
cmp -s "$work/installed.wav" "$work/built.wav" || fail "the installed program's noise is not the build's"
# velmo starts the window program, which refuses the screen as the build's does.
"$usr/bin/velmo" --screen 1x1 2>"$work/window.err"
status=$?
[ "$status" -eq 2 ] && cmp -s "$work/window.err" "$work/built-window.err" ||
    fail "velmo did not run the installed window program (status $status): $(cat "$work/window.err")"

# Without its files the program is seen to miss them: it looks nowhere else.
rm "$usr/share/velmo/noise.pcm"
"$usr/bin/velmo" render "$work/noise.vlm" -o "$work/missing.wav" >/dev/null 2>"$work/missing.err"
grep -q "noise.pcm" "$work/missing.err" || fail "without the installed noise the render found one elsewhere"
rm "$usr/libexec/velmo/velmo-window"
"$usr/bin/velmo" --screen 1x1 2>"$work/missing-window.err"
status=$?
[ "$status" -eq 1 ] && grep -q "$usr/bin/velmo-window" "$work/missing-window.err" ||
    fail "without the installed window program velmo found one elsewhere (status $status): $(cat "$work/missing-window.err")"
exit 0
EOF
    useHome "$work/installed"
    hidden bash "$work/fromInstall.sh" "$work" "$usr" "$build" || fail "the installed program failed (above)"
    [ ! -e "$XDG_DATA_HOME/applications/velmo.desktop" ] || fail "velmo render wrote a desktop entry"
    echo "installed program: all checks passed"
}

window() {
    windowId() { { xdotool search --onlyvisible --class velmo 2>/dev/null || true; } | head -n 1; }
    # The desktop's opener is one that writes down what it is asked to open.
    mkdir -p "$work/opener"
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened.txt"\n' "$work" >"$work/opener/xdg-open"
    chmod +x "$work/opener/xdg-open"
    mv "$work/stage" "$work/moved"
    usr=$work/moved/usr
    useHome "$work/installed"
    # The leak check's suppressions lie in the source folder, which the program will not see.
    if [[ ${LSAN_OPTIONS:-} == *"$source/"* ]]; then
        cp "$source/tests/lsan.supp" "$work/lsan.supp"
        export LSAN_OPTIONS=${LSAN_OPTIONS//"$source/tests/lsan.supp"/"$work/lsan.supp"}
    fi
    # Under the sanitizer the GL driver stays loaded to the leak check at exit, as in the e2e tests.
    local keepLoaded= asanRuntime glDriver
    asanRuntime=$({ ldd "$usr/libexec/velmo/velmo-window" 2>/dev/null || true; } | awk '/libasan/ { print $3; exit }')
    if [ -n "$asanRuntime" ]; then
        glDriver=$({ find /usr/lib /usr/lib64 -path '*/dri/swrast_dri.so' 2>/dev/null || true; } | head -n 1)
        keepLoaded="$asanRuntime${glDriver:+ $glDriver}"
    fi
    PATH=$work/opener:$PATH hidden env LD_PRELOAD="$keepLoaded" "$usr/bin/velmo" 2>"$work/window.err" &
    started=$!
    local i wid=
    for ((i = 0; i < 150 && ${#wid} == 0; ++i)); do
        kill -0 "$started" 2>/dev/null || fail "the window program ended: $(cat "$work/window.err")"
        wid=$(windowId)
        [ -n "$wid" ] || sleep 0.1
    done
    [ -n "$wid" ] || fail "the installed program showed no window"
    # F1 until the page is asked for: the first keys may come before the window takes them, and
    # SDL may replace the first window it maps, so the window is found anew each time.
    for ((i = 0; i < 100; ++i)); do
        [ ! -s "$work/opened.txt" ] || break
        wid=$(windowId)
        [ -z "$wid" ] || xdotool key --window "$wid" F1 2>/dev/null || true
        sleep 0.2
    done
    [ -s "$work/opened.txt" ] || fail "F1 opened no help page"
    [ "$(head -n 1 "$work/opened.txt")" = "$usr/share/velmo/help.htm" ] ||
        fail "F1 opened $(head -n 1 "$work/opened.txt"), not the installed help page"
    for ((i = 0; i < 100; ++i)); do
        kill -0 "$started" 2>/dev/null || break
        wid=$(windowId)
        [ -z "$wid" ] || xdotool key --window "$wid" ctrl+q 2>/dev/null || true
        sleep 0.2
    done
    local status=0
    wait "$started" || status=$?
    started=
    [ "$status" -eq 0 ] || fail "the window program ended with status $status: $(cat "$work/window.err")"
    local written
    written=$(cd "$XDG_DATA_HOME" && find . -path ./velmo -prune -o -type f -print)
    [ -z "$written" ] || fail "the installed program wrote desktop files for its user: $written"
    [ -d "$XDG_DATA_HOME/velmo/prj" ] || fail "the installed program made no project folder"
    echo "installed window: all checks passed"
}

if ! unshare "${namespace[@]}" true 2>/dev/null; then
    echo "installedTest: this system allows no mount namespace of the user's own; the build folder cannot be hidden" >&2
    exit 77
fi
"$what"

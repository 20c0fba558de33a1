#!/usr/bin/env bash
# The Debian package: cpack makes it from the build, lintian finds no error in it, its
# dependencies are the computed ones, and in a fresh Debian root (debootstrap's smallest system)
# apt-get installs it with what it needs, after which insideFreshRoot.sh opens a project with
# gio open on a virtual display. Needs root, debootstrap and the Debian mirror; without them the
# test is skipped (status 77) and says why.
# usage: packageTest.sh CPACK BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd -P)
source=$(cd "$3" && pwd -P)
suite=${VELMO_PACKAGE_SUITE:-bookworm}

work=$(mktemp -d)
root=$work/root
finish() {
    # The root's mounts live in the namespace of the steps that made them and go with it.
    rm -rf --one-file-system "$work"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "packageTest: skipped: $*" >&2
    exit 77
}

(cd "$build" && "$cpack" -G DEB -B "$work/package" >"$work/cpack.txt" 2>&1) ||
    { cat "$work/cpack.txt" >&2; fail "cpack could not make the package"; }
package=$(find "$work/package" -maxdepth 1 -name 'velmo_*.deb')
[ -n "$package" ] || fail "cpack made no velmo_*.deb"
version=$("$build/velmo" --version)
[ "$(dpkg-deb -f "$package" Version)" = "${version##* }" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libsdl2-2.0-0 libfreetype6 libfontconfig1 libpng16-16 fonts-dejavu-core; do
    [[ ", $depends," == *", $library"[\ ,]* ]] || fail "the package does not depend on $library: $depends"
done

# No error; the warnings and what is overridden, for the reader.
lintian --fail-on error --pedantic "$package" >"$work/lintian.txt" 2>&1 ||
    { cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
# (An overridden error counts as a failure of this listing.)
lintian --show-overrides --pedantic "$package" 2>&1 | grep -v '^running with root' || true

[ "$(id -u)" -eq 0 ] || skip "a fresh root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
if ! debootstrap --variant=minbase "$suite" "$root" >"$work/debootstrap.txt" 2>&1; then
    tail -n 20 "$work/debootstrap.txt" >&2
    skip "debootstrap could not make a $suite system (no mirror?)"
fi
cp "$package" "$root/tmp/velmo.deb"
cp "$source/tests/install/insideFreshRoot.sh" "$source/tests/e2e/onVirtualDisplay.sh" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# In a mount namespace of its own, so that the root's /proc and /dev go when the steps end; where
# none can be made (in a container), the mounts are taken down when the steps end.
namespace=(unshare -m --propagation private)
"${namespace[@]}" true 2>/dev/null || namespace=()
"${namespace[@]}" bash -c '
    set -e
    root=$1
    trap "umount -l \"$root/dev\" \"$root/proc\" 2>/dev/null || true" EXIT
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    inRoot() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"; }
    inRoot apt-get update -q >/dev/null
    inRoot apt-get install -y -q /tmp/velmo.deb xvfb xdotool libglib2.0-bin >"$2/install.txt" 2>&1 ||
        { tail -n 30 "$2/install.txt" >&2; echo "FAIL: apt-get could not install the package" >&2; exit 1; }
    inRoot bash /tmp/onVirtualDisplay.sh 800x800 bash /tmp/insideFreshRoot.sh
' packageRoot "$root" "$work" || fail "the package failed in a fresh root (above)"
echo "package: all checks passed"

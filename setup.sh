#!/usr/bin/env bash
# Installs the Debian packages Velmo needs to build, test and run that this machine lacks.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev
  fonts-wine fonts-dejavu-core fonts-dejavu-extra
  xvfb xdotool xauth libx11-dev
  xdg-utils desktop-file-utils shared-mime-info libglib2.0-bin
  gettext
  dpkg-dev lintian appstream man-db groff-base debootstrap
  clang libclang-rt-14-dev
  libsndfile1-dev sox libsox-fmt-all
  # The desktop's file dialog over D-Bus; the tests run a bus of their own.
  libdbus-1-dev dbus
  # xev: the window test counts the windows mapped on its display.
  x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quenvale need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins libgl-dev
  qcoro-qt6-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3
  libicu-dev libssl-dev
  libxlsxwriter-dev libzip-dev zlib1g-dev
  libpoppler-qt6-dev poppler-utils
  fonts-noto-core fonts-symbola fonts-urw-base35
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-reportlab
  xvfb xauth ccache strace
  qt6-pdf-dev qt6-svg-dev
  clang-16 libclang-rt-16-dev llvm-16
  desktop-file-utils appstream lintian librsvg2-bin man-db dpkg-dev fakeroot file
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds the Debian package from an existing build folder and checks that it installs, runs and
# removes like a desktop program, leaving the user's books alone. Needs root (apt-get).
# Usage: bash scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
id=org.quenvale.Quenvale
fail() { echo "check-package: $*" >&2; exit 1; }

cmake --build "$build" --target package
deb="$build/quenvale_1.0.0_amd64.deb"
[ -f "$deb" ] || fail "no $deb was written"

dpkg-deb --field "$deb" Package Version Section Maintainer Depends Recommends
dpkg-deb --field "$deb" Section | grep -qx misc || fail "Section is not misc"
dpkg-deb --field "$deb" Depends | grep -q fonts-noto-core || fail "Depends lacks fonts-noto-core"
dpkg-deb --field "$deb" Depends | grep -q fonts-symbola || fail "Depends lacks fonts-symbola"
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "Depends lacks the Qt libraries"
dpkg-deb --field "$deb" Recommends | grep -q xdg-utils || fail "Recommends lacks xdg-utils"
if dpkg-deb --contents "$deb" | grep -E '_test|bench|make_ledger|/include/'; then
  fail "the package carries tests, benchmarks or headers"
fi

# lintian refuses nothing we ship; warnings are listed for the record. The program is built with
# Debian's hardening flags, so no hardening tag may appear.
lintian_log=$(mktemp)
lintian --fail-on error --display-info "$deb" | tee "$lintian_log" || fail "lintian reports errors"
if grep -q hardening "$lintian_log"; then fail "lintian finds the program built without hardening"; fi
rm -f "$lintian_log"

apt-get install -y "./$deb"
[ "$(/usr/bin/quenvale --version)" = "Quenvale 1.0.0" ] || fail "--version does not say Quenvale 1.0.0"

# A home of its own, with books in it that removing the package must not touch.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
HOME=$home XDG_CONFIG_HOME=$home/.config /usr/bin/quenvale totals --sample | tee "$home/totals.txt"
grep -q '^Income: ' "$home/totals.txt" || fail "totals --sample printed no income"
HOME=$home XDG_CONFIG_HOME=$home/.config /usr/bin/quenvale totals --database "$home/Documents/quenvale.db" >/dev/null
[ -s "$home/Documents/quenvale.db" ] || fail "the installed program wrote no books"
sum_before=$(sha256sum "$home/Documents/quenvale.db")

installed=(
  /usr/share/applications/$id.desktop
  /usr/share/metainfo/$id.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/$id.svg
  /usr/share/icons/hicolor/48x48/apps/$id.png
  /usr/share/icons/hicolor/128x128/apps/$id.png
  /usr/share/icons/hicolor/256x256/apps/$id.png
  /usr/share/man/man1/quenvale.1.gz
  /usr/share/doc/quenvale/copyright
)
for f in "${installed[@]}"; do [ -f "$f" ] || fail "$f is not installed"; done
desktop-file-validate /usr/share/applications/$id.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml || fail "the metainfo is not valid"
file /usr/share/icons/hicolor/256x256/apps/$id.png | grep -q '256 x 256' || fail "the 256 px icon has another size"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l /usr/share/man/man1/quenvale.1.gz 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"

apt-get remove -y quenvale
for f in /usr/bin/quenvale "${installed[@]}"; do [ ! -e "$f" ] || fail "$f is still there after removal"; done
[ "$(sha256sum "$home/Documents/quenvale.db")" = "$sum_before" ] || fail "removing the package changed the books"
echo "check-package: the package installs, runs and removes cleanly"

#!/usr/bin/env bash
# The Debian package as a user meets it: lintian finds no error in it, then it is
# installed with dpkg -i, zem runs, its man page is found, and examples/game builds
# against the installed package and runs. The package is purged whatever happened, so
# nothing installed stays behind for later steps. Needs root (dpkg).
# Usage: check_deb_package.sh <package.deb>
set -euo pipefail
deb=$(realpath "$1")
repo="$(cd "$(dirname "$0")/.." && pwd)"

lintian --fail-on error "$deb"

work=$(mktemp -d)
finish() {
  dpkg --purge zem >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

dpkg -i "$deb"
zem --version
zemdump --version
man -w zem
man -w 5 zem-bfnt
cp -R "$repo/examples/game" "$work/game"
cmake -S "$work/game" -B "$work/build" -G Ninja >/dev/null
cmake --build "$work/build"
"$work/build/game"
echo "Debian package: installed, used and purged"

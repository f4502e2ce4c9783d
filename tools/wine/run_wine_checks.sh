#!/bin/sh
# Runs the Windows build under Wine and compares what it writes, byte for byte, with
# the conformance cases and with the Linux build of the same sources.
#
# Usage: run_wine_checks.sh WINDOWS_BUILD [LINUX_BUILD]
# WINDOWS_BUILD holds zem.exe, zemdump.exe and their wine/ starters ("make windows");
# LINUX_BUILD (default build) holds zem and zemdump. The conformance set is the
# repository's own (tests/conformance).
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
win="$(cd "$1" && pwd)"
linux="$(cd "${2:-$repo/build}" && pwd)"
conformance="$repo/tests/conformance"

export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$win/wine-prefix}"
# Wine turns the wide names the programs use into UTF-8 names on disk.
export LC_ALL=C.UTF-8
work="$(mktemp -d "${TMPDIR:-/tmp}/zem-wine.XXXXXX")"
failures=0

finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

pass() {
  printf 'ok: %s\n' "$*"
}

# The Wine prefix is made once; a persistent server keeps later starts well under a second.
start_wine() {
  started=$(date +%s)
  wineserver -p 2>/dev/null || true
  wineboot -i >/dev/null 2>&1 || true
  echo "Wine prefix $WINEPREFIX ready in $(( $(date +%s) - started )) s"
}

# Same files with the same bytes in two folders.
same_tree() {
  diff -r -q "$1" "$2" >/dev/null
}

# The number of temporary files under a folder; fails (printing nothing) when the
# folder cannot be searched. No pipe: sh has no pipefail, so a pipe would hide that.
temporary_files() {
  find "$1" -name '.*.tmp' >"$work/temporaries" && wc -l <"$work/temporaries"
}

# Runs zem with the arguments in a copy of the example assets (and an empty out/) with
# both builds and compares standard output and every file.
compare_example() {
  name=$1
  shift
  rm -rf "$work/linux" "$work/windows"
  cp -R "$repo/examples/assets" "$work/linux"
  mkdir "$work/linux/out"
  cp -R "$work/linux" "$work/windows"
  if (cd "$work/linux" && "$linux/zem" "$@" >"$work/linux.out") &&
    (cd "$work/windows" && "$win/wine/zem" "$@" >"$work/windows.out") &&
    cmp -s "$work/linux.out" "$work/windows.out" && same_tree "$work/linux" "$work/windows"; then
    pass "$name"
  else
    fail "$name: standard output or outputs differ from the Linux build"
  fi
}

# A settings file of its own (given as text, lines ending CR LF) run beside the example
# assets by both builds: the same exit status, standard output and files. A third
# argument, when given, is a command run in the assets folder first (to add files).
compare_settings() {
  name=$1
  rm -rf "$work/linux" "$work/windows"
  cp -R "$repo/examples/assets" "$work/linux"
  printf "$2" >"$work/linux/own.txt"
  if [ $# -ge 3 ]; then
    (cd "$work/linux" && eval "$3")
  fi
  cp -R "$work/linux" "$work/windows"
  linux_status=0
  windows_status=0
  (cd "$work/linux" && "$linux/zem" own.txt >"$work/linux.out") || linux_status=$?
  (cd "$work/windows" && "$win/wine/zem" own.txt >"$work/windows.out") || windows_status=$?
  if [ "$linux_status" -eq "$windows_status" ] && cmp -s "$work/linux.out" "$work/windows.out" &&
    same_tree "$work/linux" "$work/windows"; then
    pass "$name (exit status $windows_status)"
  else
    fail "$name: exit status $windows_status (Linux $linux_status), output or files differ"
  fi
}

check_conformance() {
  # The checker's status decides, not that of a command showing its last lines.
  status=0
  python3 "$conformance/check.py" "$win/wine/zem" -j 2 >"$work/conformance.log" 2>&1 || status=$?
  tail -n 20 "$work/conformance.log"
  if [ "$status" -eq 0 ]; then
    pass "conformance under Wine"
  else
    fail "conformance under Wine (exit status $status)"
  fi
}

check_examples() {
  for settings in sprites badges scenery; do
    compare_example "example $settings.txt" "$settings.txt"
  done
  compare_example "output folder and dependency file" --output-dir out --depfile 'out\sprites.d' sprites.txt
}

# PNG input through the Windows build's libspng: the example PNG sheets
# and the interlaced sky.png give the archive, symbol file and output of the Linux build;
# a PNG cut in its image data and one with a damaged image data chunk fail with the
# Linux build's lines.
check_png() {
  compare_example "example pngs.txt" pngs.txt
  compare_settings "interlaced true-color PNG (sky.png)" '*Halftone\r\n%%64,32\r\nsky.png\r\n'
  compare_settings "PNG cut in its image data" '%%32\r\ncut.png\r\n' 'head -c 200 hero.png >cut.png'
  compare_settings "PNG with a bad image data checksum" '%%32\r\nbad.png\r\n' \
    "cp hero.png bad.png && printf 'Z' | dd of=bad.png bs=1 seek=150 conv=notrunc 2>/dev/null"
}

# Aseprite input through the Windows build's zlib: the example sprite (its frames and
# tag constants) and a true-colour sprite in halftone mode give the archive, symbol file
# and output of the Linux build; a sprite cut short and one with a damaged cel fail with
# the Linux build's lines.
check_aseprite() {
  compare_example "example walker.txt" walker.txt
  compare_settings "Aseprite sprite in halftone mode" '*Halftone\r\n*[255,0,255]\r\n%%16,8\r\nwalker.aseprite\r\n'
  compare_settings "Aseprite sprite cut short" '%%16\r\ncut.aseprite\r\n' 'head -c 300 walker.aseprite >cut.aseprite'
  compare_settings "Aseprite sprite with a damaged cel" '%%16\r\nbad.ase\r\n' \
    "cp walker.aseprite bad.ase && printf 'ZZZZ' | dd of=bad.ase bs=1 seek=400 conv=notrunc 2>/dev/null"
}

# A zoomed image of about 5 MB (a block from VirtualAlloc) and one beyond the machine's
# memory (the budget from GlobalMemoryStatusEx refuses it before allocating).
check_memory() {
  compare_settings "large zoomed image" '%%256\r\n*Zoom 24\r\nhero.bmp\r\n'
  compare_settings "image beyond the memory budget" '*BPP 16\r\n*Zoom 58999\r\nhero.bmp*\r\n'
}

# The settings file named by an absolute Windows path (Wine's drive Z: is "/"), run from
# another folder: the outputs land next to the settings file, as on Linux.
check_absolute_path() {
  rm -rf "$work/linux" "$work/windows"
  cp -R "$repo/examples/assets" "$work/linux"
  cp -R "$repo/examples/assets" "$work/windows"
  drive_path="Z:$(printf '%s' "$work/windows/sprites.txt" | tr '/' '\\')"
  if (cd "$work/linux" && "$linux/zem" sprites.txt >/dev/null) &&
    (cd "$work" && "$win/wine/zem" "$drive_path" >/dev/null) && same_tree "$work/linux" "$work/windows"; then
    pass "absolute path $drive_path"
  else
    fail "absolute path $drive_path: outputs differ from the Linux build"
  fi
}

# A Shift-JIS image name whose second byte is "\" (0x95 0x5C): read as code page 932,
# it names the file the user typed, stored by Wine as UTF-8.
check_shift_jis_name() {
  rm -rf "$work/linux" "$work/windows"
  mkdir "$work/linux" "$work/windows"
  sjis_name="$(printf '\225\134.bmp')"
  cp "$repo/examples/assets/hero.bmp" "$work/linux/$sjis_name"
  cp "$repo/examples/assets/hero.bmp" "$work/windows/$(printf '\350\241\250.bmp')"
  printf '%%32+1\r\n%s\r\n' "$sjis_name" >"$work/linux/names.txt"
  cp "$work/linux/names.txt" "$work/windows/names.txt"
  if (cd "$work/linux" && "$linux/zem" names.txt >"$work/linux.out") &&
    (cd "$work/windows" && "$win/wine/zem" names.txt >"$work/windows.out") && cmp -s "$work/linux.out" "$work/windows.out" && cmp -s "$work/linux/names.ZEM" "$work/windows/names.ZEM" &&
    cmp -s "$work/linux/names.ZEH" "$work/windows/names.ZEH"; then
    pass "Shift-JIS image name"
  else
    fail "Shift-JIS image name: run differs from the Linux build"
  fi
}

# A folder for the safety cases: a settings file that converts hero.bmp, its outputs
# from an earlier run, a sub folder and an image missing.
safety_folder() {
  rm -rf "$1"
  mkdir -p "$1/sub"
  cp "$repo/examples/assets/hero.bmp" "$1/"
  printf '%%32+1\r\nhero.bmp\r\n' >"$1/s.txt"
  (cd "$1" && "$linux/zem" s.txt >/dev/null)
}

# Runs `zem ARGS` in a safety folder with both builds, after `prepare` (a shell command
# run in each folder): the same exit status, standard output and files afterwards, and
# no temporary file left behind.
compare_safety() {
  name=$1
  prepare=$2
  shift 2
  safety_folder "$work/linux"
  safety_folder "$work/windows"
  (cd "$work/linux" && eval "$prepare")
  (cd "$work/windows" && eval "$prepare")
  linux_status=0
  windows_status=0
  # zem's own form: the error file holds no host reason, which the hosts word apart.
  (cd "$work/linux" && ZEM_MESSAGES=sjis "$linux/zem" "$@" >"$work/linux.out") || linux_status=$?
  (cd "$work/windows" && ZEM_MESSAGES=sjis "$win/wine/zem" "$@" >"$work/windows.out") || windows_status=$?
  leftovers=$(temporary_files "$work/windows") || leftovers="unknown"
  if [ "$linux_status" -eq "$windows_status" ] && [ "$leftovers" = 0 ] &&
    cmp -s "$work/linux.out" "$work/windows.out" && same_tree "$work/linux" "$work/windows"; then
    pass "$name (exit status $windows_status)"
  else
    fail "$name: exit status $windows_status (Linux $linux_status), $leftovers temporary files, output or files differ"
  fi
}

# Windows alone: `zem ARGS` in a safety folder must be refused (exit status 1, the line
# naming both roles) and leave every file as it was.
expect_refusal() {
  name=$1
  shift
  safety_folder "$work/windows"
  cp -R "$work/windows" "$work/before"
  status=0
  # The refusal is on standard error in the English form, on standard output in sjis.
  (cd "$work/windows" && "$win/wine/zem" "$@" >"$work/windows.out" 2>&1) || status=$?
  if [ "$status" -eq 1 ] && grep -q "both the" "$work/windows.out" && same_tree "$work/before" "$work/windows"; then
    pass "$name refused"
  else
    fail "$name: exit status $status, $(tr -d '\r' <"$work/windows.out")"
  fi
  rm -rf "$work/before"
}

check_safety() {
  compare_safety "error file is the settings file" "" -o s.txt s.txt
  compare_safety "error file is the settings file by another path" "" -o 'sub\..\s.txt' s.txt
  compare_safety "error file is the archive" "" -o s.ZEM s.txt
  compare_safety "error file is the Pascal unit" "" -p -oZEM_s.pas s.txt
  compare_safety "settings file is the archive" "" s.ZEM
  compare_safety "image line naming the archive" "printf '%%8\r\ns.ZEM\r\n' >s.txt" -v0 s.txt
  compare_safety "completed run replaces the outputs" "printf '%%16\r\nhero.bmp\r\n' >s.txt" s.txt
  compare_safety "failed run leaves no temporary file" "printf '%%16\r\nhero.bmp\r\nmissing.bmp\r\n' >s.txt" \
    -oerr.txt s.txt
  expect_refusal "error file is the settings file in other letter case" -o S.TXT s.txt
  drive_path="Z:$(printf '%s' "$work/windows/s.txt" | tr '/' '\\')"
  expect_refusal "error file is the settings file by its absolute path" -o "$drive_path" s.txt
  check_interrupt
  check_zemdump_refusal
}

# Ctrl+C (Wine turns SIGINT into it) in the middle of a long run (60 images of 5 MB,
# seconds of work; the first temporary files appear at once): the console handler
# removes the temporary outputs; the previous outputs stay as they were.
check_interrupt() {
  safety_folder "$work/windows"
  {
    printf '*Zoom 24\r\n%%256\r\n'
    for _ in $(seq 60); do printf 'hero.bmp\r\n'; done
  } >"$work/windows/s.txt"
  cp -R "$work/windows" "$work/before"
  (cd "$work/windows" && exec "$win/wine/zem" -v0 s.txt >/dev/null) &
  pid=$!
  waited=0
  under_way=0
  while [ "$under_way" -lt 2 ] && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
    under_way=$(temporary_files "$work/windows") || under_way=0
  done
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  left=$(temporary_files "$work/windows") || left="unknown"
  if [ "$under_way" -ge 2 ] && [ "$left" = 0 ] && same_tree "$work/before" "$work/windows"; then
    pass "interrupted run removes its temporary files and keeps the previous outputs"
  else
    fail "interrupted run: $under_way temporary files under way; afterwards $(ls -A "$work/windows" | tr '\n' ' ')"
  fi
  rm -rf "$work/before"
}

# Waits (up to 30 s, polling) until the file $1 exists and differs from the file $2
# (or exists, when $2 is not there).
wait_for_new_file() {
  waited=0
  while [ "$waited" -lt 300 ]; do
    if [ -f "$1" ] && ! cmp -s "$1" "$2"; then
      return 0
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  return 1
}

# zem.exe --watch: the first run's archive is the Linux build's; after an image is
# replaced the next archive is the Linux build's of the new files; Ctrl+C (SIGINT)
# ends it with the last run's status and no temporary file.
check_watch() {
  mkdir -p "$work/watch" "$work/watch-linux"
  cp "$repo"/examples/assets/* "$work/watch/"
  cp "$repo"/examples/assets/* "$work/watch-linux/"
  (cd "$work/watch" && exec "$win/wine/zem" -v0 --watch sprites.txt >"$work/watch.out") &
  pid=$!
  first=no
  changed=no
  if wait_for_new_file "$work/watch/sprites.ZEM" "$work/none" &&
    (cd "$work/watch-linux" && "$linux/zem" -v0 sprites.txt >/dev/null) &&
    cmp -s "$work/watch/sprites.ZEM" "$work/watch-linux/sprites.ZEM"; then
    first=yes
    cp "$work/watch/sprites.ZEM" "$work/watch-first.ZEM"
    cp "$repo/examples/assets/items.bmp" "$work/watch/hero.bmp"
    cp "$repo/examples/assets/items.bmp" "$work/watch-linux/hero.bmp"
    if wait_for_new_file "$work/watch/sprites.ZEM" "$work/watch-first.ZEM" &&
      (cd "$work/watch-linux" && "$linux/zem" -v0 sprites.txt >/dev/null) &&
      cmp -s "$work/watch/sprites.ZEM" "$work/watch-linux/sprites.ZEM"; then
      changed=yes
    fi
  fi
  kill -INT "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  left=$(temporary_files "$work/watch") || left="unknown"
  if [ "$first" = yes ] && [ "$changed" = yes ] && [ "$status" = 0 ] && [ "$left" = 0 ]; then
    pass "zem.exe --watch runs, runs again after a change and ends on Ctrl+C"
  else
    fail "zem.exe --watch: first archive $first, new archive after a change $changed, status $status, $left temporary files"
  fi
}

# zemdump.exe refuses to draw over the archive it reads, also under another letter case.
check_zemdump_refusal() {
  safety_folder "$work/windows"
  cp "$work/windows/s.ZEM" "$work/archive-before"
  for output in s.ZEM S.zem; do
    status=0
    (cd "$work/windows" && "$win/wine/zemdump" --sheet "$output" s.ZEM 2>"$work/windows.err") || status=$?
    if [ "$status" -eq 2 ] && grep -q "is the archive itself" "$work/windows.err" &&
      cmp -s "$work/archive-before" "$work/windows/s.ZEM"; then
      pass "zemdump.exe --sheet $output s.ZEM refused"
    else
      fail "zemdump.exe --sheet $output s.ZEM: exit status $status, $(tr -d '\r' <"$work/windows.err")"
    fi
  done
}

# zemdump.exe: the same listing (its text mode ends lines with CR LF) and the same PNG
# files, byte for byte (both builds encode them with libspng). Every step is part of the check: none is piped, so a
# program that fails fails the check.
check_zemdump() {
  rm -rf "$work/dump"
  cp -R "$repo/examples/assets" "$work/dump"
  if (cd "$work/dump" &&
    "$linux/zem" sprites.txt >/dev/null &&
    "$linux/zemdump" --json sprites.ZEM >linux.json &&
    "$win/wine/zemdump" --json sprites.ZEM >windows-crlf.json &&
    tr -d '\r' <windows-crlf.json >windows.json &&
    "$linux/zemdump" --sheet linux-sheet.png sprites.ZEM &&
    "$win/wine/zemdump" --sheet windows-sheet.png sprites.ZEM &&
    "$linux/zemdump" --scale 3 --pattern 2 linux-one.png sprites.ZEM &&
    "$win/wine/zemdump" --scale 3 --pattern 2 windows-one.png sprites.ZEM &&
    cmp -s linux.json windows.json &&
    cmp -s linux-sheet.png windows-sheet.png &&
    cmp -s linux-one.png windows-one.png); then
    pass "zemdump.exe listing, sheet and pattern"
  else
    fail "zemdump.exe: a run failed, or the listing or PNG files differ from the Linux build"
  fi
}

# zemdump.exe --html: the page of the example with its constants, the same bytes as the
# Linux build's (the same pictures, the same PNG bytes in them, the same text); then the
# page with a symbol file of Shift-JIS names (a label, a half-width katakana image),
# which both builds show in the same UTF-8 characters.
check_zemdump_page() {
  rm -rf "$work/page"
  cp -R "$repo/examples/assets" "$work/page"
  printf '/* This file is generated by:\r\n */\r\n\r\n#ifndef ZEM_S_BASE\r\n# define ZEM_S_BASE 0\r\n#endif\r\n' \
    >"$work/page/kana.ZEH"
  printf '\r\n#define ZEM_\203\161\201\133 (ZEM_S_BASE+8)\r\n\r\n#define ZEM_\261 (ZEM_S_BASE+0)\r\n' \
    >>"$work/page/kana.ZEH"
  printf '#define ZEM_\261_WIDTH  32\r\n#define ZEM_\261_HEIGHT 32\r\n' >>"$work/page/kana.ZEH"
  printf 'ZEM_\343\203\222\343\203\274 <span' >"$work/page/kana-label.txt"
  if (cd "$work/page" &&
    "$linux/zem" -v0 sprites.txt &&
    "$linux/zemdump" --scale 2 --symbols sprites.ZEH --html linux.html sprites.ZEM &&
    "$win/wine/zemdump" --scale 2 --symbols sprites.ZEH --html windows.html sprites.ZEM &&
    cmp -s linux.html windows.html &&
    "$linux/zemdump" --symbols kana.ZEH --html linux-kana.html sprites.ZEM &&
    "$win/wine/zemdump" --symbols kana.ZEH --html windows-kana.html sprites.ZEM &&
    cmp -s linux-kana.html windows-kana.html &&
    grep -q -F -f kana-label.txt linux-kana.html); then
    pass "zemdump.exe --html"
  else
    fail "zemdump.exe --html: a run failed, or the page differs from the Linux build's"
  fi
}

for program in "$win/zem.exe" "$win/zemdump.exe" "$linux/zem" "$linux/zemdump"; do
  [ -x "$program" ] || { echo "missing $program (run make and make windows first)"; exit 1; }
done
began=$(date +%s)
start_wine
check_conformance
check_examples
check_png
check_aseprite
check_memory
check_absolute_path
check_shift_jis_name
check_zemdump
check_zemdump_page
check_safety
check_watch
echo "Wine checks: $failures failed, $(( $(date +%s) - began )) s"
[ "$failures" -eq 0 ]

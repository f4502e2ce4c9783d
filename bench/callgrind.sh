#!/usr/bin/env bash
# Instructions per image pixel of whole zem runs under valgrind's callgrind, which
# counts every instruction the program executes (the same count on every run, however
# busy the machine is). Prints the total and the per-pixel figure of each mode on the
# SIDE x SIDE inputs of compare.sh, and with VERBOSE=1 the functions that cost most.
# Needs valgrind (Debian: valgrind); says so and stops without it.
set -euo pipefail
cd "$(dirname "$0")/.."
SIDE="${SIDE:-4096}"
BUILD="${BUILD:-build-bench}"
MODES="${MODES:-halftone indexed8}"

command -v valgrind >/dev/null || { echo "bench/callgrind.sh needs valgrind (Debian: valgrind), which is not installed" >&2; exit 1; }

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target zem make_bench_inputs >/dev/null
ZEM="$(pwd)/$BUILD/zem"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$BUILD/bench/make_bench_inputs" "$work" "$SIDE"
printf '*Halftone\n%%32\nbig24.bmp*\n' > "$work/halftone.txt"
printf '*0\n%%32\nsheet8.bmp*\n' > "$work/indexed8.txt"
printf '*0\n%%32\nsheet1.bmp*\n' > "$work/indexed1.txt"
printf '*BPP 16\n%%32\nbig24.bmp*\n' > "$work/bpp16.txt"
printf '*BPP 32\n%%32\nbig24.bmp*\n' > "$work/bpp32.txt"
printf '*0\n%%%d\nsheet8.bmp*\n' "$SIDE" > "$work/wholecell.txt"

cd "$work"
pixels=$((SIDE * SIDE))
printf '%-12s %15s %12s\n' "run" "instructions" "per pixel"
for mode in $MODES; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$mode.out" "$ZEM" -v0 "$mode.txt" >/dev/null 2>"$work/$mode.log" ||
    { cat "$work/$mode.log" >&2; exit 1; }
  total="$(awk '/^summary:/ {print $2}' "$work/$mode.out")"
  printf '%-12s %15s %12s\n' "$mode" "$total" "$(awk -v t="$total" -v p="$pixels" 'BEGIN {printf "%.2f", t / p}')"
  if [ "${VERBOSE:-0}" = 1 ]; then
    callgrind_annotate --inclusive=no "$work/$mode.out" 2>/dev/null | sed -n '/^Ir/,$p' | head -14 |
      awk -v p="$pixels" 'NR > 2 && $1 ~ /[0-9]/ {n = $1; gsub(",", "", n); printf "    %6.2f  %s\n", n / p, $0}' || true
  fi
done

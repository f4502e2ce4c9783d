#!/usr/bin/env bash
# Times zem against `cp` of its input and against ImageMagick's ordered dither, on
# deterministic 4096 x 4096 inputs. Prints medians of RUNS whole-process runs with
# peak RSS from /usr/bin/time -v, and the ratios zem/cp and ImageMagick/zem.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${RUNS:-5}"
SIDE="${SIDE:-4096}"
BUILD="${BUILD:-build-bench}"

command -v /usr/bin/time >/dev/null || { apt-get update -qq && apt-get install -y -qq time; }
if ! command -v convert >/dev/null; then
  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick) >/dev/null 2>&1 || true
fi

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

# measure NAME COMMAND...: prints "median_seconds peak_rss_kib"
measure() {
  local times=() rss=0 i
  for ((i = 0; i < RUNS; i++)); do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {split($2, t, ":"); s = 0; for (k = 1; k <= length(t); k++) s = s * 60 + t[k]; print s}' "$work/time.txt")")
    local r
    r="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")"
    [ "$r" -gt "$rss" ] && rss="$r"
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v rss="$rss" '{a[NR] = $1} END {printf "%.3f %d\n", a[int((NR + 1) / 2)], rss}'
}

row() { printf '%-34s %9s %11s %s\n' "$@"; }
cd "$work"
row "run" "median s" "peak RSS" "ratio"
declare -A cp_time
for f in big24.bmp sheet8.bmp sheet1.bmp; do
  read -r t r < <(measure cp "$f" copy.bmp)
  cp_time[$f]="$t"
  row "cp $f" "$t" "${r} KiB" ""
done
zem_time_halftone=""
for run in halftone:big24.bmp indexed8:sheet8.bmp indexed1:sheet1.bmp bpp16:big24.bmp bpp32:big24.bmp; do
  name="${run%%:*}"
  input="${run#*:}"
  read -r t r < <(measure "$ZEM" -v0 "$name.txt")
  ratio="$(awk -v a="$t" -v b="${cp_time[$input]}" 'BEGIN {if (b > 0) printf "zem/cp %.2f", a / b}')"
  [ "$name" = halftone ] && zem_time_halftone="$t"
  row "zem $name ($input)" "$t" "${r} KiB" "$ratio"
done
if command -v convert >/dev/null; then
  read -r t r < <(measure convert big24.bmp -ordered-dither o8x8,6 null:)
  ratio="$(awk -v a="$t" -v b="$zem_time_halftone" 'BEGIN {if (b > 0) printf "ImageMagick/zem %.1f", a / b}')"
  row "convert -ordered-dither o8x8,6" "$t" "${r} KiB" "$ratio"
else
  echo "ImageMagick's convert is not available: its row is left out"
fi

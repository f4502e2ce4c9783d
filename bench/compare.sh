#!/usr/bin/env bash
# Needs bash 5 (EPOCHREALTIME).
# Times zem against `cp` of its input and against ImageMagick's ordered dither, on
# deterministic SIDE x SIDE inputs (4096 by default). Prints medians of RUNS
# whole-process runs with peak RSS from /usr/bin/time -v, the ratios zem/cp and
# ImageMagick/zem, and each zem run's peak RSS against its limit (the converted
# image plus 8 MiB). Installs GNU time and ImageMagick with apt-get when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${RUNS:-5}"
SIDE="${SIDE:-4096}"
BUILD="${BUILD:-build-bench}"

install_packages() {
  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@") >/dev/null 2>&1 || true
}

[ -x /usr/bin/time ] || install_packages time
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

# The first ImageMagick found: `magick` (version 7) or a `convert` that says it is
# ImageMagick (another program of that name may come first on the PATH).
find_imagemagick() {
  local candidate
  for candidate in magick /usr/bin/convert /usr/bin/convert-im6.q16 convert; do
    if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}
IM="$(find_imagemagick || true)"
if [ -z "$IM" ]; then
  install_packages imagemagick
  IM="$(find_imagemagick || true)"
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target zem make_bench_inputs decode_png >/dev/null
DECODE_PNG="$(pwd)/$BUILD/bench/decode_png"
ZEM="$(pwd)/$BUILD/zem"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$BUILD/bench/make_bench_inputs" "$work" "$SIDE"
printf '*Halftone\n%%32\nbig24.bmp*\n' > "$work/halftone.txt"
printf '*0\n%%32\nsheet8.bmp*\n' > "$work/indexed8.txt"
printf '*0\n%%32\nsheet1.bmp*\n' > "$work/indexed1.txt"
printf '*BPP 16\n%%32\nbig24.bmp*\n' > "$work/bpp16.txt"
printf '*BPP 32\n%%32\nbig24.bmp*\n' > "$work/bpp32.txt"
# The same runs on the PNG files of the same pictures.
for name in halftone indexed8 indexed1 bpp16 bpp32; do
  sed 's/\.bmp/.png/' "$work/$name.txt" > "$work/${name}_png.txt"
done

# measure COMMAND...: prints "median_seconds peak_rss_kib"; stops the script when the
# command fails, so that a failed run never shows up as a fast one.
measure() {
  local times=() rss=0 i r start end
  for ((i = 0; i < RUNS; i++)); do
    start="$EPOCHREALTIME"
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1; then
      echo "failed: $*" >&2
      cat "$work/out.txt" >&2
      exit 1
    fi
    end="$EPOCHREALTIME"
    # GNU time's own elapsed figure has 10 ms steps; the shell's clock has microseconds.
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}')")
    r="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")"
    [ "$r" -gt "$rss" ] && rss="$r"
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v rss="$rss" '{a[NR] = $1} END {printf "%.4f %d\n", a[int((NR + 1) / 2)], rss}'
}

row() { printf '%-34s %9s %11s  %-22s %s\n' "$@"; }
cd "$work"
echo "$RUNS runs each, ${SIDE}x${SIDE} pixels, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
row "run" "median s" "peak RSS" "ratio" "RSS limit (image + 8 MiB)"
declare -A cp_time zem_time
for f in big24.bmp sheet8.bmp sheet1.bmp; do
  read -r t r < <(measure cp "$f" copy.bmp)
  cp_time[$f]="$t"
  row "cp $f" "$t" "${r} KiB" "" ""
done
zem_time_halftone=""
# name:input:bytes per output pixel
for run in halftone:big24.bmp:1 indexed8:sheet8.bmp:1 indexed1:sheet1.bmp:1 bpp16:big24.bmp:2 bpp32:big24.bmp:4; do
  IFS=: read -r name input bytes <<<"$run"
  read -r t r < <(measure "$ZEM" -v0 "$name.txt")
  ratio="$(awk -v a="$t" -v b="${cp_time[$input]}" 'BEGIN {if (b > 0) printf "zem/cp %.2f", a / b}')"
  limit=$(( (SIDE * SIDE * bytes + 8 * 1024 * 1024) / 1024 ))
  verdict="$([ "$r" -le "$limit" ] && echo within || echo over) ${limit} KiB"
  [ "$name" = halftone ] && zem_time_halftone="$t"
  zem_time[$name]="$t"
  row "zem $name ($input)" "$t" "${r} KiB" "$ratio" "$verdict"
done
if [ -n "$IM" ]; then
  read -r t r < <(measure "$IM" big24.bmp -ordered-dither o8x8,6 null:)
  ratio="$(awk -v a="$t" -v b="$zem_time_halftone" 'BEGIN {if (b > 0) printf "ImageMagick/zem %.1f", a / b}')"
  row "$(basename "$IM") -ordered-dither o8x8,6" "$t" "${r} KiB" "$ratio" ""
else
  echo "ImageMagick is not available: its row is left out"
fi

# The PNG path: zem on the PNG of the same picture against zem on the BMP plus the
# decode of that PNG alone (libspng through the PNG decoder, bench/decode_png.cpp).
# The archives of both runs must be the same bytes.
echo
row "PNG run" "median s" "peak RSS" "PNG / (BMP + decode)" "decode alone"
for run in halftone:big24 indexed8:sheet8 indexed1:sheet1 bpp16:big24 bpp32:big24; do
  IFS=: read -r name input <<<"$run"
  "$ZEM" -v0 "$name.txt" >/dev/null && cp "$name.ZEM" "$name.bmp.ZEM"
  read -r t r < <(measure "$ZEM" -v0 "${name}_png.txt")
  cmp -s "$name.bmp.ZEM" "${name}_png.ZEM" || { echo "the PNG and BMP archives of $name differ" >&2; exit 1; }
  read -r d _ < <(measure "$DECODE_PNG" "$input.png")
  ratio="$(awk -v a="$t" -v b="${zem_time[$name]}" -v c="$d" 'BEGIN {printf "%.2f", a / (b + c)}')"
  row "zem $name ($input.png)" "$t" "${r} KiB" "$ratio" "$d"
done
if [ -n "$IM" ]; then
  read -r t r < <(measure "$IM" big24.png -ordered-dither o8x8,6 null:)
  read -r z _ < <(measure "$ZEM" -v0 halftone_png.txt)
  ratio="$(awk -v a="$t" -v b="$z" 'BEGIN {if (b > 0) printf "ImageMagick/zem %.1f", a / b}')"
  row "$(basename "$IM") big24.png -ordered-dither" "$t" "${r} KiB" "$ratio" ""
fi

#!/usr/bin/env bash
# Needs bash 5 (EPOCHREALTIME).
# Times zem against the floor of each run and against ImageMagick's ordered dither, on
# deterministic SIDE x SIDE inputs (4096 by default), and prints the ratios of the
# performance targets with a verdict each. The floor of a run is what no converter can
# avoid: `cp` of its input plus `cp` of a file the size of the archive it writes, both
# timed in the same session. Prints medians of RUNS whole-process runs with peak RSS
# from /usr/bin/time -v, and each zem run's peak RSS against its limit (the converted
# image plus 8 MiB), including a sheet cut as one cell with a key. With LARGE=1 (the
# default) a 2*SIDE halftone run checks that the time stays linear in the pixels.
# The Aseprite row: a 64-frame 256 x 256 RGBA sprite with four normal layers
# (bench/make_sprite.py) against the PNG of its frames stacked (bench/sprite_png), which
# must give the same archive; target: within 1.2 times the PNG run.
# Each run is also timed without its conversion (bench/io_floor: the input read into a
# fresh block of the image's size, every page of it touched once, an archive-sized
# output written and put in place as a run does), and
# the same ratios are printed for it: what no conversion, however fast, gets below.
# Needs GNU time (Debian: time) and says so and stops without it; ImageMagick (Debian:
# imagemagick) is optional: without it its rows are left out, with a line saying so.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
RUNS="${RUNS:-5}"
SIDE="${SIDE:-4096}"
BUILD="${BUILD:-build-bench}"
LARGE="${LARGE:-1}"

[ -x /usr/bin/time ] || { echo "bench/compare.sh needs GNU time (/usr/bin/time; Debian: time), which is not installed" >&2; exit 1; }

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

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target zem make_bench_inputs decode_png io_floor sprite_png >/dev/null
DECODE_PNG="$(pwd)/$BUILD/bench/decode_png"
ZEM="$(pwd)/$BUILD/zem"
MAKE_INPUTS="$(pwd)/$BUILD/bench/make_bench_inputs"
IO_FLOOR="$(pwd)/$BUILD/bench/io_floor"
SPRITE_PNG="$(pwd)/$BUILD/bench/sprite_png"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$MAKE_INPUTS" "$work" "$SIDE"
printf '*Halftone\n%%32\nbig24.bmp*\n' > "$work/halftone.txt"
printf '*0\n%%32\nsheet8.bmp*\n' > "$work/indexed8.txt"
printf '*0\n%%32\nsheet1.bmp*\n' > "$work/indexed1.txt"
printf '*BPP 16\n%%32\nbig24.bmp*\n' > "$work/bpp16.txt"
printf '*BPP 32\n%%32\nbig24.bmp*\n' > "$work/bpp32.txt"
printf '*0\n%%%d\nsheet8.bmp*\n' "$SIDE" > "$work/wholecell.txt"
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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
# verdict VALUE OP LIMIT: "met" or "NOT met" for VALUE <= LIMIT (le) or VALUE >= LIMIT (ge).
verdict() {
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {ok = (op == "le") ? v <= l : v >= l; print ok ? "met" : "NOT met"}'
}
row() { printf '%-26s %8s %8s %8s %9s %11s  %s\n' "$@"; }
target() { printf '%-52s %8s  %-9s %s\n' "$@"; }

cd "$work"
echo "$RUNS runs each, ${SIDE}x${SIDE} pixels, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A cp_time zem_time zem_rss floor_time noconv_time
for f in big24.bmp sheet8.bmp sheet1.bmp; do
  read -r t r < <(measure cp "$f" copy.bmp)
  cp_time[$f]="$t"
done
row "run" "zem s" "cp in s" "floor s" "no-conv s" "peak RSS" "RSS limit (image + 8 MiB)"
# name:input:bytes per output pixel
for run in halftone:big24.bmp:1 indexed8:sheet8.bmp:1 indexed1:sheet1.bmp:1 bpp16:big24.bmp:2 bpp32:big24.bmp:4 \
  wholecell:sheet8.bmp:1; do
  IFS=: read -r name input bytes <<<"$run"
  read -r t r < <(measure "$ZEM" -v0 "$name.txt")
  # The archive's own cp stands for "a file the size of the archive".
  cp "$name.ZEM" "archive-$name.bin"
  read -r a _ < <(measure cp "archive-$name.bin" archive-copy.bin)
  rm -f "archive-$name.bin" archive-copy.bin
  read -r n _ < <(measure "$IO_FLOOR" "$input" $((SIDE * SIDE * bytes)) "$(wc -c <"$name.ZEM")" "noconv-$name.bin")
  rm -f "noconv-$name.bin"
  noconv_time[$name]="$n"
  zem_time[$name]="$t"
  zem_rss[$name]="$r"
  floor_time[$name]="$(awk -v a="${cp_time[$input]}" -v b="$a" 'BEGIN {printf "%.4f", a + b}')"
  limit=$(((SIDE * SIDE * bytes + 8 * 1024 * 1024) / 1024))
  row "zem $name" "$t" "${cp_time[$input]}" "${floor_time[$name]}" "$n" "${r} KiB" \
    "$([ "$r" -le "$limit" ] && echo within || echo OVER) ${limit} KiB"
done
im_ratio=""
if [ -n "$IM" ]; then
  read -r t r < <(measure "$IM" big24.bmp -ordered-dither o8x8,6 null:)
  im_ratio="$(ratio "$t" "${zem_time[halftone]}")"
  row "$(basename "$IM") o8x8,6" "$t" "" "" "" "${r} KiB" ""
else
  echo "ImageMagick is not installed (Debian: imagemagick): its row is left out"
fi
large_ratio=""
if [ "$LARGE" = 1 ]; then
  mkdir large
  "$MAKE_INPUTS" large $((2 * SIDE))
  rm -f large/sheet8.bmp large/sheet1.bmp
  # Named from the working folder: an image path is tried as written first, and
  # big24.bmp there is the smaller picture.
  printf '*Halftone\n%%64\nlarge/big24.bmp*\n' > large_halftone.txt
  read -r t r < <(measure "$ZEM" -v0 large_halftone.txt)
  large_ratio="$(ratio "$t" "${zem_time[halftone]}")"
  row "zem halftone $((2 * SIDE))^2 %64" "$t" "" "" "" "${r} KiB" ""
  rm -rf large
fi

# time_targets TIMES LABEL: the time targets of the runs whose times are in the
# associative array named TIMES, each line labelled "<run> LABEL / ...".
time_targets() {
  local -n times="$1"
  local name input v
  for name in halftone indexed8; do
    input="$([ "$name" = halftone ] && echo big24.bmp || echo sheet8.bmp)"
    v="$(ratio "${times[$name]}" "${cp_time[$input]}")"
    target "$name$2 / cp(input)" "$v" "$(verdict "$v" le 1.2)" "<= 1.2"
    v="$(ratio "${times[$name]}" "${floor_time[$name]}")"
    target "$name$2 / floor" "$v" "$(verdict "$v" le 0.8)" "<= 0.8"
  done
  for name in indexed1 bpp16 bpp32; do
    v="$(ratio "${times[$name]}" "${floor_time[$name]}")"
    target "$name$2 / floor" "$v" "$(verdict "$v" le 1.0)" "<= 1.0"
  done
}

echo
target "target" "ratio" "verdict" "(bound)"
time_targets zem_time ": zem"
if [ -n "$im_ratio" ]; then
  target "ImageMagick ordered dither / zem halftone" "$im_ratio" "$(verdict "$im_ratio" ge 20)" ">= 20"
fi
if [ -n "$large_ratio" ]; then
  target "$((2 * SIDE))^2 halftone / ${SIDE}^2 halftone" "$large_ratio" "$(verdict "$large_ratio" le 4.4)" "<= 4.4"
fi
echo
echo "The same ratios for the run without its conversion (io_floor), against the same bounds:"
time_targets noconv_time " without conversion"
echo
for run in halftone:1 indexed8:1 indexed1:1 bpp16:2 bpp32:4 wholecell:1; do
  IFS=: read -r name bytes <<<"$run"
  over="$(awk -v r="${zem_rss[$name]}" -v img=$((SIDE * SIDE * bytes)) 'BEGIN {printf "%.1f", (r * 1024 - img) / 1048576}')"
  target "$name: peak RSS - image (MiB)" "$over" "$(verdict "$over" le 8)" "<= 8"
done

pngrow() { printf '%-34s %9s %11s  %-22s %s\n' "$@"; }
# The PNG path: zem on the PNG of the same picture against zem on the BMP plus the
# decode of that PNG alone (libspng through the PNG decoder, bench/decode_png.cpp).
# The archives of both runs must be the same bytes.
echo
pngrow "PNG run" "median s" "peak RSS" "PNG / (BMP + decode)" "decode alone"
for run in halftone:big24 indexed8:sheet8 indexed1:sheet1 bpp16:big24 bpp32:big24; do
  IFS=: read -r name input <<<"$run"
  "$ZEM" -v0 "$name.txt" >/dev/null && cp "$name.ZEM" "$name.bmp.ZEM"
  read -r t r < <(measure "$ZEM" -v0 "${name}_png.txt")
  cmp -s "$name.bmp.ZEM" "${name}_png.ZEM" || { echo "the PNG and BMP archives of $name differ" >&2; exit 1; }
  read -r d _ < <(measure "$DECODE_PNG" "$input.png")
  ratio="$(awk -v a="$t" -v b="${zem_time[$name]}" -v c="$d" 'BEGIN {printf "%.2f", a / (b + c)}')"
  pngrow "zem $name ($input.png)" "$t" "${r} KiB" "$ratio" "$d"
done
if [ -n "$IM" ]; then
  read -r t r < <(measure "$IM" big24.png -ordered-dither o8x8,6 null:)
  read -r z _ < <(measure "$ZEM" -v0 halftone_png.txt)
  ratio="$(awk -v a="$t" -v b="$z" 'BEGIN {if (b > 0) printf "ImageMagick/zem %.1f", a / b}')"
  pngrow "$(basename "$IM") big24.png -ordered-dither" "$t" "${r} KiB" "$ratio" ""
fi

# The Aseprite path: the sprite against its PNG twin, the same archive.
echo
python3 "$ROOT/bench/make_sprite.py" sprite.aseprite 256 64
"$SPRITE_PNG" sprite.aseprite sprite.png
printf '*BPP 32\n*[255,0,255]\n%%256\nsprite.aseprite*\n' > sprite_ase.txt
sed 's/\.aseprite/.png/' sprite_ase.txt > sprite_png.txt
read -r a ar < <(measure "$ZEM" -v0 sprite_ase.txt)
read -r p pr < <(measure "$ZEM" -v0 sprite_png.txt)
cmp -s sprite_ase.ZEM sprite_png.ZEM || { echo "the Aseprite and PNG archives of the sprite differ" >&2; exit 1; }
pngrow "sprite run (64 x 256^2, 4 layers)" "median s" "peak RSS" "" ""
pngrow "zem sprite.aseprite ($(wc -c <sprite.aseprite) B)" "$a" "${ar} KiB" "" ""
pngrow "zem sprite.png ($(wc -c <sprite.png) B)" "$p" "${pr} KiB" "" ""
v="$(ratio "$a" "$p")"
target "Aseprite sprite / its PNG twin" "$v" "$(verdict "$v" le 1.2)" "<= 1.2"

#!/usr/bin/env bash
# examples/game built the way a user builds it: zem installed into a temporary prefix,
# the game configured and built against it with Ninja and with Make (and against this
# build folder), run, then built again after touching one image and after touching
# nothing; after changing an image's pixels only the conversion runs (the header keeps
# its bytes and its time), after changing a name the game is compiled again; the
# options of zem_add_archive reach zem. Usage:
# game_consumer_test.sh <zem build folder> <examples/game folder>
set -euo pipefail
build=$1
game_source=$2

for tool in ninja make pkg-config cc; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a command quietly; shows its output when it fails.
quiet() {
  if ! "$@" >"$work/last.log" 2>&1; then
    cat "$work/last.log" >&2
    fail "$*"
  fi
}

expected_run='sprites.ZEM: 26 patterns, ZEM_SPRITES_TOTAL 26
hero: pattern 0, 32 x 32
items: pattern 8, 16 x 16
art ok'
check_game() {
  local out
  out=$("$@") || fail "$* exited with $?"
  [ "$out" = "$expected_run" ] || fail "$* printed: $out"
}

# The build works in a copy, so touching an image leaves the repository alone, and the
# copy shows that a build writes nothing into the source tree.
cp -R "$game_source" "$work/game"
source_listing=$(cd "$work/game" && find . | sort)
touch_image() {
  touch "$work/game/art/items.bmp"
}
# Other pixels, the same size and colors: two pixels of the items' top row (the file's
# last byte, two 4-bit indexes) made color 1 or back to 0.
flip_pixels() {
  local file="$work/game/art/items.bmp" last
  last=$(od -An -tx1 -j $(($(stat -c %s "$file") - 1)) "$file" | tr -d ' ')
  if [ "$last" = "00" ]; then printf '\021'; else printf '\000'; fi |
    dd of="$file" bs=1 seek=$(($(stat -c %s "$file") - 1)) conv=notrunc status=none
}
# A new name: a label at the end of the settings file (each call another one).
labels=0
add_label() {
  labels=$((labels + 1))
  printf ':SPARE%d\n' "$labels" >>"$work/game/art/sprites.txt"
}

prefix="$work/prefix"
quiet cmake --install "$build" --prefix "$prefix"
for file in lib/cmake/zem/zemConfig.cmake lib/cmake/zem/zemConfigVersion.cmake lib/pkgconfig/zemloader.pc \
            bin/zem lib/libzemloader.a lib/libzemloader.so lib/libzemloader.so.1 include/zem_loader.h; do
  [ -e "$prefix/$file" ] || fail "the install has no $file"
done

# --- Ninja, against the installed package
ninja_dir="$work/with-ninja"
quiet cmake -S "$work/game" -B "$ninja_dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quiet ninja -C "$ninja_dir"
grep -q -- "$prefix/bin/zem" "$ninja_dir/build.ninja" || fail "the build does not run the installed zem"
check_game "$ninja_dir/game"

nothing_to_do() {
  local plan
  plan=$(ninja -C "$1" -n -d explain 2>&1)
  if grep -q '^ninja explain:' <<<"$plan" || ! grep -q 'no work to do' <<<"$plan"; then
    fail "a build with nothing touched would do: $plan"
  fi
}
nothing_to_do "$ninja_dir"

touch_image
plan=$(ninja -C "$ninja_dir" -n -d explain 2>&1)
grep -q 'Converting art/sprites.txt with zem' <<<"$plan" || fail "touching an image does not convert again: $plan"
# The only step dirty by an input of its own is the conversion, through the touched
# image; the compile and the link follow only from the files it makes.
own_reason="output art/sprites\.(ZEM|ZEH) older than most recent input $work/game/art/items\.bmp "
grep -q -E "$own_reason" <<<"$plan" || fail "the conversion is not dirty through the image: $plan"
other=$(grep '^ninja explain:' <<<"$plan" | grep -v -E "$own_reason| is dirty\$" || true)
[ -z "$other" ] || fail "other steps are dirty of their own: $other"
grep -q -i 're-running cmake\|cmake --regenerate' <<<"$plan" && fail "touching an image reconfigures: $plan"
archive_before=$(stat -c %Y.%y "$ninja_dir/art/sprites.ZEM")
quiet ninja -C "$ninja_dir"
[ "$(stat -c %Y.%y "$ninja_dir/art/sprites.ZEM")" != "$archive_before" ] || fail "the archive was not made again"
check_game "$ninja_dir/game"
nothing_to_do "$ninja_dir"

# The steps a ninja run did, by their descriptions.
ninja_steps() {
  local log
  log=$(ninja -C "$1" 2>&1) || fail "ninja -C $1 failed: $log"
  grep -E 'Converting|Building|Linking' <<<"$log" || true
}
flip_pixels
steps=$(ninja_steps "$ninja_dir")
grep -q 'Converting' <<<"$steps" || fail "ninja does not convert changed pixels: $steps"
grep -q 'Building' <<<"$steps" && fail "ninja compiles the game again for changed pixels: $steps"
check_game "$ninja_dir/game"
nothing_to_do "$ninja_dir"
add_label
steps=$(ninja_steps "$ninja_dir")
grep -q 'Building C object .*game\.c' <<<"$steps" || fail "ninja does not compile the game for a changed header: $steps"
check_game "$ninja_dir/game"
nothing_to_do "$ninja_dir"

# --- Make, against the installed package
make_dir="$work/with-make"
quiet cmake -S "$work/game" -B "$make_dir" -G "Unix Makefiles" -DCMAKE_PREFIX_PATH="$prefix"
quiet make -C "$make_dir"
check_game "$make_dir/game"
# The steps a make run did; a make that fails fails the test (called as an
# assignment, so that set -e sees its status).
steps_run() {
  local log
  log=$(make -C "$1" 2>&1) || fail "make -C $1 failed: $log"
  grep -E 'Converting|Building|Linking' <<<"$log" || true
}
steps=$(steps_run "$make_dir")
[ -z "$steps" ] || fail "make with nothing touched builds again: $steps"
touch_image
steps=$(steps_run "$make_dir")
[ -n "$steps" ] || fail "make does not convert again after touching an image"
steps=$(steps_run "$make_dir")
[ -z "$steps" ] || fail "make builds again after the touched image was converted: $steps"
check_game "$make_dir/game"
flip_pixels
steps=$(steps_run "$make_dir")
grep -q 'Converting' <<<"$steps" || fail "make does not convert changed pixels: $steps"
grep -q 'Building' <<<"$steps" && fail "make compiles the game again for changed pixels: $steps"
steps=$(steps_run "$make_dir")
[ -z "$steps" ] || fail "make builds again after the changed pixels were converted: $steps"
add_label
steps=$(steps_run "$make_dir")
grep -q 'Building C object .*game\.c' <<<"$steps" || fail "make does not compile the game for a changed header: $steps"
steps=$(steps_run "$make_dir")
[ -z "$steps" ] || fail "make builds again after the changed header: $steps"
check_game "$make_dir/game"

# --- pkg-config, for other build systems: the loader with the header the build made
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs zemloader) || fail "pkg-config zemloader"
quiet cc -o "$work/game-pc" "$work/game/game.c" -I"$ninja_dir/art" $flags
# -lzemloader is the shared library, which this prefix holds outside the loader's search.
LD_LIBRARY_PATH="$prefix/lib" check_game "$work/game-pc" "$ninja_dir/art/sprites.ZEM"
[ "$(readelf -d "$work/game-pc" | grep -c 'NEEDED.*libzemloader\.so\.1')" = 1 ] || fail "the game does not need libzemloader.so.1"

# --- the build folder itself as the package (zem_DIR=<build>)
tree_dir="$work/with-build-tree"
quiet cmake -S "$work/game" -B "$tree_dir" -G Ninja -Dzem_DIR="$build"
quiet ninja -C "$tree_dir"
check_game "$tree_dir/game"

# --- PASCAL: a Pascal unit instead of the header, the default output folder
mkdir "$work/pascal"
cat >"$work/pascal/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(pascal_art LANGUAGES NONE)
find_package(zem CONFIG REQUIRED)
zem_add_archive(art SETTINGS "$work/game/art/sprites.txt" PASCAL)
file(GENERATE OUTPUT paths.txt CONTENT "\$<TARGET_PROPERTY:art,ZEM_ARCHIVE> \$<TARGET_PROPERTY:art,ZEM_SYMBOL_FILE>")
CMAKE
quiet cmake -S "$work/pascal" -B "$work/pascal-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quiet ninja -C "$work/pascal-build"
[ "$(cat "$work/pascal-build/paths.txt")" = "$work/pascal-build/sprites.ZEM $work/pascal-build/ZEM_sprites.pas" ] ||
  fail "target properties: $(cat "$work/pascal-build/paths.txt")"
[ -s "$work/pascal-build/ZEM_sprites.pas" ] && [ -s "$work/pascal-build/sprites.ZEM" ] || fail "no Pascal unit or archive"

# --- the options: OPTIONS as they are, -W --strict for WARNINGS_AS_ERRORS, MESSAGES
options="$work/options"
mkdir -p "$options/art"
cp "$game_source/art/hero.bmp" "$options/art/"
printf 'hero.bmp\n' >"$options/art/loud.txt"
printf '*Asign 16 [1,2,3] X\nhero.bmp\n' >"$options/art/doubtful.txt"
printf 'broken.bmp\n' >"$options/art/english.txt"
printf 'no picture' >"$options/art/broken.bmp"
cat >"$options/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(options_art LANGUAGES NONE)
find_package(zem CONFIG REQUIRED)
zem_add_archive(loud SETTINGS art/loud.txt OPTIONS -v1)
zem_add_archive(doubtful SETTINGS art/doubtful.txt WARNINGS_AS_ERRORS)
zem_add_archive(lenient SETTINGS art/doubtful.txt OUTPUT_DIRECTORY lenient)
zem_add_archive(english SETTINGS art/english.txt MESSAGES en)
CMAKE
quiet cmake -S "$options" -B "$options/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
# The log of building one target, and whether it succeeded.
build_log() {
  ninja -C "$options/build" "$1" 2>&1 && echo "built: yes" || echo "built: no"
}
log=$(build_log loud_convert)
grep -q 'built: yes' <<<"$log" && grep -q 'ZEM_HERO #0' <<<"$log" || fail "OPTIONS -v1 did not reach zem: $log"
log=$(build_log lenient_convert)
grep -q 'built: yes' <<<"$log" || fail "a doubtful line fails without WARNINGS_AS_ERRORS: $log"
log=$(build_log doubtful_convert)
grep -q 'built: no' <<<"$log" && grep -q 'doubtful.txt:1: warning: ' <<<"$log" ||
  fail "WARNINGS_AS_ERRORS does not fail on a doubtful line: $log"
[ ! -e "$options/build/doubtful.ZEM" ] || fail "a strict run that failed left an archive"
# ZEM_MESSAGES=sjis of the test environment loses to the option.
log=$(ZEM_MESSAGES=sjis build_log english_convert)
grep -q 'built: no' <<<"$log" && grep -q "english.txt:1: error: broken.bmp: 'broken.bmp' is not a BMP, PNG, Aseprite or BFNT+ file" <<<"$log" ||
  fail "MESSAGES en did not reach zem: $log"
mkdir "$options/bad"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(bad LANGUAGES NONE)\nfind_package(zem CONFIG REQUIRED)\nzem_add_archive(x SETTINGS s.txt MESSAGES klingon)\n' \
  >"$options/bad/CMakeLists.txt"
log=$(cmake -S "$options/bad" -B "$options/bad/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" 2>&1) &&
  fail "MESSAGES klingon configures: $log"
grep -q 'MESSAGES takes sjis, utf8 or en' <<<"$log" || fail "MESSAGES klingon: $log"

[ "$(cd "$work/game" && find . | sort)" = "$source_listing" ] || fail "a build wrote into the source tree"
echo "game consumer: all checks passed"

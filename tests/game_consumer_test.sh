#!/usr/bin/env bash
# examples/game built the way a user builds it: zem installed into a temporary prefix,
# the game configured and built against it with Ninja and with Make (and against this
# build folder), run, then built again after touching one image and after touching
# nothing. Usage: game_consumer_test.sh <zem build folder> <examples/game folder>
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

[ "$(cd "$work/game" && find . | sort)" = "$source_listing" ] || fail "a build wrote into the source tree"
echo "game consumer: all checks passed"

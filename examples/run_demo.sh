#!/bin/sh
# Converts the example settings file into examples/out/ and says where the outputs are.
set -e
zem="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/out"
rm -rf "$out"
mkdir -p "$out"
cp -R "$here/assets/." "$out/"
cd "$out"
"$zem" sprites.txt
echo
echo "archive:     $out/sprites.ZEM"
echo "symbol file: $out/sprites.ZEH"
echo "--- sprites.ZEH ---"
tr -d '\r' < sprites.ZEH | (iconv -f CP932 -t UTF-8 2>/dev/null || cat)
zemdump="$(dirname "$zem")/zemdump"
if [ -x "$zemdump" ]; then
  echo "--- zemdump sprites.ZEM ---"
  "$zemdump" sprites.ZEM || true
fi

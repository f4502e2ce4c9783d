#!/bin/sh
# Converts the example settings files into examples/out/ and says where the outputs are.
set -e
zem="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
zemdump="$(dirname "$zem")/zemdump"
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/out"
rm -rf "$out"
mkdir -p "$out"
cp -R "$here/assets/." "$out/"
cd "$out"

# A symbol file for this terminal. The file is read without a pipe, so one that cannot
# be read stops the demo (sh has no pipefail); text iconv cannot convert is shown as is.
show() {
  text=$(tr -d '\r' <"$1") || return 1
  converted=$(printf '%s\n' "$text" | iconv -f CP932 -t UTF-8 2>/dev/null) || converted=$text
  printf '%s\n' "$converted"
}

# zem's messages in the form this terminal's locale asks for (English unless it is
# Japanese); the symbol files stay Shift-JIS.
for settings in sprites scenery badges pngs walker; do
  echo "== zem $settings.txt"
  "$zem" "$settings.txt"
  echo
done
echo "--- sprites.ZEH ---"
show sprites.ZEH
if [ -x "$zemdump" ]; then
  echo "--- zemdump sprites.ZEM ---"
  "$zemdump" sprites.ZEM
  for settings in sprites scenery badges pngs walker; do
    "$zemdump" --scale 2 --sheet "$settings.png" "$settings.ZEM"
    "$zemdump" --scale 2 --symbols "$settings.ZEH" --html "$settings.html" "$settings.ZEM"
  done
fi
echo
echo "Outputs in $out:"
for settings in sprites scenery badges pngs walker; do
  echo "  archive $out/$settings.ZEM, symbol file $out/$settings.ZEH"
  if [ -f "$settings.png" ]; then
    echo "  contact sheet $out/$settings.png"
  fi
  if [ -f "$settings.html" ]; then
    echo "  page $out/$settings.html (open it in a browser)"
  fi
done

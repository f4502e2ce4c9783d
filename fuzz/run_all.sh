#!/bin/sh
# Runs every fuzz harness in BIN_DIR for SECONDS each, starting from the committed
# seed corpus; new corpus entries go to a scratch folder, never into the repository.
set -e
bin_dir="$1"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
status=0
ran=0
for harness in "$bin_dir"/*_fuzz; do
  [ -x "$harness" ] || continue
  ran=$((ran + 1))
  name="$(basename "$harness")"
  work="$(mktemp -d)"
  [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  if ! "$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
      -artifact_prefix="$work/" "$work" 2>"$work.log"; then
    echo "!! $name found a problem; see $work.log and $work/"
    tail -n 40 "$work.log"
    status=1
  else
    # Only shows how far it got: the harness's own status above decides.
    sed -n -E '/^(#[0-9]+.*DONE|Done)/h; ${x;/./p;}' "$work.log"
    rm -rf "$work" "$work.log"
  fi
done
# No harness built is no fuzzing: that fails too.
if [ "$ran" -eq 0 ]; then
  echo "!! no fuzz harness in $bin_dir"
  exit 1
fi
exit $status

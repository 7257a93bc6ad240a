#!/usr/bin/env bash
# Times vumo-fliexport converting the 2000-frame delta benchmark file to GIF, beside playfile
# decoding the same file as fast as the library goes, the two in turn so that both meet the same
# load; prints each one's median wall time over the runs and the ratio of the medians.
#
#   bench/export_gif.sh [BUILD_DIR] [RUNS]      (default build/default, 11 runs)
set -euo pipefail
build=${1:-build/default} runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_lc_file" "$work/lc.fli" 2000
export_gif() { "$build/tools/vumo-fliexport" "$work/lc.fli" -o "$work/lc.gif" >/dev/null; }
decode() { "$build/bench/playfile" "$work/lc.fli" >/dev/null; }

milliseconds() {  # COMMAND: its wall time
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

export_gif && decode  # warm-up: the file and the programs in the page cache
for _ in $(seq "$runs"); do
  milliseconds export_gif >>"$work/export"
  milliseconds decode >>"$work/decode"
done
exported=$(median <"$work/export") decoded=$(median <"$work/decode")
echo "GIF export: median $exported ms over $runs runs ($(stat -c %s "$work/lc.gif") bytes)"
echo "whole-file decode (playfile): median $decoded ms"
awk -v a="$exported" -v b="$decoded" 'BEGIN { printf "ratio export / decode: %.2f\n", a / b }'

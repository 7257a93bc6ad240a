#!/usr/bin/env bash
# Times GIF and WebP export of the 2000-frame delta benchmark file by this build's vumo-fliexport
# beside another one (an earlier build, say), the two in turn so that both meet the same load;
# prints each one's median wall time over the runs and the ratio of the medians.
#
#   bench/export_speed.sh REFERENCE_FLIEXPORT [BUILD_DIR] [RUNS]   (default build/default, 7 runs)
set -euo pipefail
reference=$(realpath "$1") build=${2:-build/default} runs=${3:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_lc_file" "$work/lc.fli" 2000
milliseconds() {  # COMMAND: its wall time in microseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

for format in gif webp; do
  ours=(milliseconds "$build/tools/vumo-fliexport" "$work/lc.fli" -o "$work/ours.$format")
  theirs=(milliseconds "$reference" "$work/lc.fli" -o "$work/reference.$format")
  "${ours[@]}" >/dev/null && "${theirs[@]}" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    "${ours[@]}" >>"$work/ours-$format"
    "${theirs[@]}" >>"$work/reference-$format"
  done
  a=$(median <"$work/ours-$format") b=$(median <"$work/reference-$format")
  echo "$format: this build median $a ms ($(stat -c %s "$work/ours.$format") bytes)," \
       "reference median $b ms ($(stat -c %s "$work/reference.$format") bytes)," \
       "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }') times as fast"
done

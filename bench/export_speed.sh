#!/usr/bin/env bash
# Times GIF and WebP export of the 2000-frame delta benchmark file (make_lc_file) and of the
# 2000-frame sprites file (make_sprite_file sprites) by this build's vumo-fliexport beside
# another one (an earlier build, say), the two in turn so that both meet the same load; prints
# each one's median wall time and median CPU time (user and system, all threads) over the runs,
# and the ratios of the medians, this build's over the reference's.
#
#   bench/export_speed.sh REFERENCE_FLIEXPORT [BUILD_DIR] [RUNS]   (default build/default, 7 runs)
set -euo pipefail
reference=$(realpath "$1") build=${2:-build/default} runs=${3:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_lc_file" "$work/lc.fli" 2000
"$build/bench/make_sprite_file" "$work/sprites.fli" sprites 2000
timed() {  # FILE COMMAND...: appends the command's wall and CPU seconds to FILE
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S' -a -o "$out" "$@" >/dev/null
}
median() {  # COLUMN: of the lines on input, wall (1) or CPU (2: user + system), in ms
  awk -v c="$1" '{ print (c == 1) ? $1 : $2 + $3 }' | sort -n |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m * 1000 }'
}

for file in lc sprites; do
  for format in gif webp; do
    ours=(timed "$work/ours-$file-$format" "$build/tools/vumo-fliexport" "$work/$file.fli" -o "$work/ours.$format")
    theirs=(timed "$work/reference-$file-$format" "$reference" "$work/$file.fli" -o "$work/reference.$format")
    "${ours[@]}" && "${theirs[@]}" && : >"$work/ours-$file-$format" && : >"$work/reference-$file-$format"  # warm-up
    for _ in $(seq "$runs"); do
      "${ours[@]}"
      "${theirs[@]}"
    done
    for column in 1 2; do
      a=$(median $column <"$work/ours-$file-$format") b=$(median $column <"$work/reference-$file-$format")
      what=$([ $column = 1 ] && echo wall || echo CPU)
      echo "$file $format $what: this build median $a ms ($(stat -c %s "$work/ours.$format") bytes)," \
           "reference $b ms ($(stat -c %s "$work/reference.$format") bytes)," \
           "ratio $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
    done
  done
done

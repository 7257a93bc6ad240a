#!/usr/bin/env bash
# The peak resident memory of vumo-fliexport converting the 2000-frame sprites file
# (make_sprite_file sprites) to GIF and to WebP, read from /usr/bin/time -v: at the default jobs
# and threads, and with -j 1 on one core (taskset -c CPU), where its frames have one thread;
# the median of the runs of each and their ratio. Then a batch of COPIES copies of the file
# converted at once, at the default and on four cores (taskset -c 0-3), where the default
# follows the cores: its peak and its wall time beside -j 4 on the same cores.
#
#   bench/export_memory.sh [BUILD_DIR] [RUNS] [COPIES]    (default build/default, 5 runs, 64 copies)
set -euo pipefail
build=${1:-build/default} runs=${2:-5} copies=${3:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_sprite_file" "$work/sprites.fli" sprites 2000
mkdir "$work/in" "$work/out"
for i in $(seq -w 1 "$copies"); do cp "$work/sprites.fli" "$work/in/sprites-$i.fli"; done
one_core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')

measured() {  # FILE COMMAND...: appends the peak in kB and the wall seconds to FILE
  local out=$1
  shift
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null
  echo "$(awk '/Maximum resident/ { print $NF }' "$work/time")" \
       "$(awk '/Elapsed/ { n = split($NF, t, ":"); print t[n - 1] * 60 + t[n] }' "$work/time")" >>"$out"
}
median() {  # COLUMN
  awk -v c="$1" '{ print $c }' | sort -n |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

for format in gif webp; do
  for _ in $(seq "$runs"); do
    measured "$work/default-$format" "$build/tools/vumo-fliexport" "$work/sprites.fli" -o "$work/out.$format"
    measured "$work/one-$format" taskset -c "$one_core" "$build/tools/vumo-fliexport" -j 1 "$work/sprites.fli" \
      -o "$work/out.$format"
  done
  a=$(median 1 <"$work/default-$format") b=$(median 1 <"$work/one-$format")
  echo "sprites $format: default peak $(mb "$a") MB, -j 1 on one core $(mb "$b") MB," \
       "ratio $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }') (target 1.5)"
done

inputs=("$work"/in/*.fli)
for _ in $(seq "$runs"); do
  measured "$work/batch-all" "$build/tools/vumo-fliexport" "${inputs[@]}" -o "$work/out/"
  measured "$work/batch-4" taskset -c 0-3 "$build/tools/vumo-fliexport" "${inputs[@]}" -o "$work/out/"
  measured "$work/batch-j4" taskset -c 0-3 "$build/tools/vumo-fliexport" -j 4 "${inputs[@]}" -o "$work/out/"
done
for run in all 4 j4; do
  what=$(case $run in all) echo "default, every core";; 4) echo "default, taskset -c 0-3";; j4) echo "-j 4, taskset -c 0-3";; esac)
  echo "$copies files, $what: peak $(mb "$(median 1 <"$work/batch-$run")") MB, wall $(median 2 <"$work/batch-$run") s"
done

#!/usr/bin/env bash
# Times vumo-fliexport converting 64 copies of the 2000-frame delta benchmark file to GIF in one
# command, with -j 1 and with its default (one job for each core), the two in turn so that both
# meet the same load; prints each one's median wall time over the runs and the speed-up, the
# ratio of the medians. Since a file's frames are encoded on several threads of their own, -j 1 is
# not one core; so a third run, -j 1 pinned to one core (taskset), gives the speed-up of the whole
# machine over one core.
#
#   bench/export_jobs.sh [BUILD_DIR] [RUNS] [COPIES]     (default build/default, 5 runs, 64 copies)
set -euo pipefail
build=${1:-build/default} runs=${2:-5} copies=${3:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/in" "$work/out"
"$build/bench/make_lc_file" "$work/lc.fli" 2000
for i in $(seq -w 1 "$copies"); do cp "$work/lc.fli" "$work/in/lc-$i.fli"; done
pin=()  # taskset -c CPU: the conversion on that one core
convert() { "${pin[@]}" "$build/tools/vumo-fliexport" "$work"/in/*.fli -o "$work/out/" "$@" >/dev/null; }

milliseconds() {  # COMMAND: its wall time
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

convert -j 1 && convert  # warm-up: the files and the program in the page cache
for _ in $(seq "$runs"); do
  pin=(taskset -c 0)
  milliseconds convert -j 1 >>"$work/core"
  pin=()
  milliseconds convert -j 1 >>"$work/one"
  milliseconds convert >>"$work/all"
done
core=$(median <"$work/core") one=$(median <"$work/one") all=$(median <"$work/all")
echo "$copies files, -j 1 on one core: median $core ms over $runs runs"
echo "$copies files, -j 1: median $one ms"
echo "$copies files, default -j ($(nproc) cores): median $all ms"
awk -v a="$one" -v b="$all" 'BEGIN { printf "speed-up, -j 1 / default: %.2f\n", a / b }'
awk -v a="$core" -v b="$all" 'BEGIN { printf "speed-up, -j 1 on one core / default: %.2f\n", a / b }'

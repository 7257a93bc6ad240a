#!/usr/bin/env bash
# The size of vumo-fliexport's GIF beside what `gifsicle -O3` makes of that same GIF, file by file,
# for the whole-file benchmark files and the writer's fixtures. gifsicle starts from our file and
# from that file unoptimised into whole frames (gifsicle -U), and the smaller of the two counts;
# it is decoded back and compared with ours, frame by frame and delay by delay.
#
# With REFERENCE_FLIEXPORT (an earlier build, say), the size of its GIF is shown too.
#
#   bench/gif_sizes.sh [BUILD_DIR] [REFERENCE_FLIEXPORT]      (default build/default)
set -euo pipefail
build=$(realpath "${1:-build/default}")
reference=${2:-}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_lc_file" "$work/lc-2000.fli" 2000
"$build/bench/make_lc_file" "$work/lc-200.fli" 200
"$build/bench/make_still_file" "$work/still-100.fli" 100 5
"$build/tests/make_fixture" "$work/fixture-40.fli" "$work/fixture.rgb" 40 2
cp "$here/../samples/demo.fli" "$work/demo.fli"

printf '%-16s %12s %12s %14s %8s  %s\n' file reference ours "gifsicle -O3" ratio frames
for fli in "$work"/*.fli; do
  name=$(basename "$fli" .fli)
  "$build/tools/vumo-fliexport" "$fli" -o "$work/$name.gif" >/dev/null
  gifsicle -O3 "$work/$name.gif" -o "$work/$name-O3.gif" 2>/dev/null
  gifsicle -U "$work/$name.gif" | gifsicle -O3 -o "$work/$name-UO3.gif" 2>/dev/null
  if [ "$(stat -c %s "$work/$name-UO3.gif")" -lt "$(stat -c %s "$work/$name-O3.gif")" ]; then
    mv "$work/$name-UO3.gif" "$work/$name-O3.gif"
  fi
  same=same
  /usr/bin/python3 "$here/gif_frames_equal.py" "$work/$name.gif" "$work/$name-O3.gif" || same=DIFFERENT
  ours=$(stat -c %s "$work/$name.gif") theirs=$(stat -c %s "$work/$name-O3.gif") before=-
  if [ -n "$reference" ]; then
    "$reference" "$fli" -o "$work/$name-reference.gif" >/dev/null
    before=$(stat -c %s "$work/$name-reference.gif")
  fi
  printf '%-16s %12s %12d %14d %8.3f  %s\n' "$name" "$before" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)" "$same"
done

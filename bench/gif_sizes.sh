#!/usr/bin/env bash
# The size of vumo-fliexport's GIF beside what `gifsicle -O3` makes of that same GIF, file by file,
# for the suite: the whole-file benchmark files, the writer's fixtures and the sprite animations
# of bench/make_sprite_file (its kinds and their parameters are written at its top). gifsicle
# starts from our file and from that file unoptimised into whole frames (gifsicle -U), and the
# smaller of the two counts; it is decoded back and compared with ours, frame by frame and delay
# by delay. At the end, the largest ratio of the sprite files and of the others.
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

source "$here/export_suite.sh"
export_suite "$build" "$work"

printf '%-16s %12s %12s %14s %8s  %s\n' file reference ours "gifsicle -O3" ratio frames
largest_sprite=0 largest_other=0
for fli in "$work"/*.fli "$work"/*.flc; do
  name=$(basename "${fli%.*}")
  "$build/tools/vumo-fliexport" "$fli" -o "$work/$name.gif" >/dev/null
  gifsicle -O3 "$work/$name.gif" -o "$work/$name-O3.gif" 2>/dev/null
  gifsicle -U "$work/$name.gif" 2>/dev/null | gifsicle -O3 -o "$work/$name-UO3.gif" 2>/dev/null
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
  ratio=$(echo "$ours / $theirs" | bc -l)
  printf '%-16s %12s %12d %14d %8.3f  %s\n' "$name" "$before" "$ours" "$theirs" "$ratio" "$same"
  if [[ " $SPRITE_FILES " == *" $name "* ]]; then
    largest_sprite=$(echo "if ($ratio > $largest_sprite) $ratio else $largest_sprite" | bc -l)
  else
    largest_other=$(echo "if ($ratio > $largest_other) $ratio else $largest_other" | bc -l)
  fi
done
printf 'largest ratio: sprite files %.3f (target 1.00), the others %.3f (target 1.01)\n' \
  "$largest_sprite" "$largest_other"

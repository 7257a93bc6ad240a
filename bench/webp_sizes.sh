#!/usr/bin/env bash
# The size of vumo-fliexport's WebP beside `img2webp -lossless` (Debian's webp package) of the
# same pictures, vumo-fliexport's PNG frames, on the suite (bench/export_suite.sh). Every frame is
# given 100 ms (a frame's size does not depend on its duration); img2webp, like us, shows a
# frame that repeats the one before as one.
#
#   bench/webp_sizes.sh [BUILD_DIR]      (default build/default)
set -euo pipefail
build=$(realpath "${1:-build/default}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$here/export_suite.sh"
export_suite "$build" "$work"

printf '%-16s %12s %14s %8s\n' file ours "img2webp" ratio
largest=0
for fli in "$work"/*.fli "$work"/*.flc; do
  name=$(basename "${fli%.*}")
  "$build/tools/vumo-fliexport" "$fli" -o "$work/$name.webp" >/dev/null
  mkdir "$work/$name"
  "$build/tools/vumo-fliexport" "$fli" -o "$work/$name/frame-%05d.png" >/dev/null
  img2webp -loop 0 -lossless -d 100 "$work/$name"/frame-*.png -o "$work/$name-img2webp.webp" >/dev/null 2>&1
  ours=$(stat -c %s "$work/$name.webp") theirs=$(stat -c %s "$work/$name-img2webp.webp")
  ratio=$(echo "$ours / $theirs" | bc -l)
  printf '%-16s %12d %14d %8.3f\n' "$name" "$ours" "$theirs" "$ratio"
  largest=$(echo "if ($ratio > $largest) $ratio else $largest" | bc -l)
done
printf 'largest ratio %.3f (target 1.0)\n' "$largest"

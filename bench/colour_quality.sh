#!/usr/bin/env bash
# Colour quality of vumo-fliwrite on true-colour frames, beside Debian's pngquant and ImageMagick
# in the same run, and its writing speed on them beside its speed on indexed PNGs.
#
#   bench/colour_quality.sh [BUILD_DIR] [FRAMES] [RUNS]   (default build/default, 8 frames, 5 runs)
#
# For a photo-like and a pixel-art sequence of 320 x 200 frames (the tests' makers), it prints
# the PSNR against the source (dB, over r, g and b) of:
#   - each frame of `--colours per-frame`, beside `pngquant --nofs 256` of that frame;
#   - all frames of `--colours global` appended into one picture, beside ImageMagick's
#     `-colors 256 +dither` of the frames appended into one picture;
# then frames a second written from true-colour PNGs (reduced per frame) and from indexed PNGs of
# the same pictures, as medians over RUNS, and their ratio. FLC files keep 8-bit colours, so the
# files are FLC (--flc): the figures are the reduction's, not FLI's 6-bit rounding.
# Needs pngquant and imagemagick (Debian's packages).
set -euo pipefail
build=${1:-build/default} count=${2:-8} runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
magick=/usr/bin/convert-im6.q16
command -v pngquant >/dev/null || { echo "colour_quality: needs pngquant (apt-get install pngquant)" >&2; exit 1; }
[ -x "$magick" ] || { echo "colour_quality: needs ImageMagick ($magick)" >&2; exit 1; }
psnr() { "$build/bench/psnr" "$1" "$2" | cut -d' ' -f1; }

for kind in photo pixel-art; do
  dir=$work/$kind
  mkdir -p "$dir/src" "$dir/pf" "$dir/gl" "$dir/pq"
  "$build/bench/truecolour_frames" "$kind" "$count" "$dir/src"
  for mode in per-frame global; do
    out=$dir/${mode:0:2}
    [ "$mode" = global ] && out=$dir/gl || out=$dir/pf
    "$build/tools/vumo-fliwrite" --flc --colours "$mode" -o "$dir/$mode.flc" "$dir"/src/frame-*.png
    "$build/tools/vumo-fliexport" "$dir/$mode.flc" -o "$out/frame-%04d.png" >/dev/null
  done
  echo "$kind: frame, --colours per-frame, pngquant --nofs, difference (dB)"
  worst=99
  for src in "$dir"/src/frame-*.png; do
    name=$(basename "$src")
    pngquant --nofs --force --output "$dir/pq/$name" 256 "$src"
    ours=$(psnr "$src" "$dir/pf/$name") theirs=$(psnr "$src" "$dir/pq/$name")
    difference=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%+.2f", a - b }')
    worst=$(awk -v w="$worst" -v d="$difference" 'BEGIN { print (d < w) ? d : w }')
    printf '  %s  %s  %s  %s\n' "${name%.png}" "$ours" "$theirs" "$difference"
  done
  echo "  least difference: $worst dB (target: at least -0.3)"
  "$magick" "$dir"/src/frame-*.png -append "$dir/all.png"
  "$magick" "$dir"/gl/frame-*.png -append "$dir/gl-all.png"
  "$magick" "$dir/all.png" +dither -colors 256 "$dir/im-all.png"
  printf '  all frames appended: --colours global %s, ImageMagick -colors 256 +dither %s (target: at least ImageMagick)\n' \
    "$(psnr "$dir/all.png" "$dir/gl-all.png")" "$(psnr "$dir/all.png" "$dir/im-all.png")"
done

# Writing speed: 60 frames, from true colour and from indexed PNGs of the same pictures.
mkdir -p "$work/speed/true" "$work/speed/indexed"
"$build/bench/truecolour_frames" photo 60 "$work/speed/true"
"$build/bench/truecolour_frames" indexed 60 "$work/speed/indexed"
microseconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for _ in $(seq "$runs"); do
  microseconds "$build/tools/vumo-fliwrite" -o "$work/t.flc" --flc "$work"/speed/true/frame-*.png >>"$work/true-times"
  microseconds "$build/tools/vumo-fliwrite" -o "$work/i.flc" --flc "$work"/speed/indexed/frame-*.png >>"$work/indexed-times"
done
t=$(median <"$work/true-times") i=$(median <"$work/indexed-times")
awk -v t="$t" -v i="$i" -v runs="$runs" 'BEGIN {
  printf "writing 60 frames of 320 x 200, medians of %d runs: true colour %.0f frames/s, indexed %.0f frames/s, ratio %.3f\n",
    runs, 60e6 / t, 60e6 / i, i / t }'

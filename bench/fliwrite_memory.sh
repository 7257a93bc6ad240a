#!/usr/bin/env bash
# Peak memory (maximum resident set size, from /usr/bin/time -v) of vumo-fliwrite writing FLI
# files of 1,000 and 30,000 frames from indexed PNG pictures, and FLC files of 640 x 480 of the
# same counts; with a second vumo-fliwrite (a build of an older commit, say), the same from it in
# the same run. Prints each peak, the file written, and the ratio of the 30,000-frame peak to the
# 1,000-frame one: flat memory is a ratio near 1.
#
#   bench/fliwrite_memory.sh [BUILD_DIR] [OTHER_FLIWRITE]      (default build/default)
#
# The frames are 8 pictures of a square moving over a pattern, named again and again in turn, so
# every frame is a real delta of the one before; the files read are the same 8 whatever the count.
set -euo pipefail
build=${1:-build/default} other=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
tool=$(cd "$build" && pwd)/tools/vumo-fliwrite
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'EOF'
import sys
from PIL import Image
work = sys.argv[1]
palette = [v for i in range(256) for v in ((i * 7) & 255, (i * 13) & 255, (i * 29) & 255)]
for name, (w, h) in (("fli", (320, 200)), ("flc", (640, 480))):
    for n in range(8):
        image = Image.new("P", (w, h))
        image.putpalette(palette)
        pixels = [(x * 3 + y * 5) & 255 for y in range(h) for x in range(w)]
        for y in range(h // 4, h // 4 + 40):
            for x in range(n * w // 10, n * w // 10 + 40):
                pixels[y * w + x] = 255 - n
        image.putdata(pixels)
        image.save(f"{work}/{name}{n}.png")
EOF

peak_kb() {  # TOOL KIND FRAMES [FIRST]: the peak resident set of one run, in kB
  local tool=$1 kind=$2 frames=$3 first=${4:-} args=()
  for ((i = 0; i < frames; ++i)); do args+=("$kind$((i % 8)).png"); done
  if [[ -n $first ]]; then args[0]=$first; fi
  (cd "$work" && /usr/bin/time -v "$tool" -o "out.$kind" "${args[@]}" 2>"time.txt" >/dev/null) || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}

report() {  # LABEL TOOL
  local label=$1 tool=$2
  for kind in fli flc; do
    if [[ $kind == flc ]] && ! "$tool" --help | grep -q -- --flc; then continue; fi
    local small large size names
    small=$(peak_kb "$tool" "$kind" 1000)
    large=$(peak_kb "$tool" "$kind" 30000)
    size=$(stat -c %s "$work/out.$kind")
    names=$(peak_kb "$tool" "$kind" 30000 missing.png)
    printf '%s, %s: 1,000 frames %d kB, 30,000 frames %d kB (file %d bytes), ratio %.2f; 30,000 names alone %d kB\n' \
      "$label" "$kind" "$small" "$large" "$size" "$(awk -v a="$large" -v b="$small" 'BEGIN { print a / b }')" "$names"
  done
}

report "this build" "$tool"
if [[ -n $other ]]; then report "other" "$other"; fi

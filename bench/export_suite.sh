# The converter's suite of files, sourced by gif_sizes.sh and webp_sizes.sh:
#   export_suite BUILD_DIR DIR      writes them into DIR, FLI as NAME.fli and FLC as NAME.flc
# The whole-file benchmark files (make_lc_file at 2000 and 200 frames, make_still_file), the
# window tests' fixture (make_fixture, 40 frames, a palette of its own in every frame), the
# demo, and make_sprite_file's kinds (their parameters are written at its top).
# SPRITE_FILES names the sprite animations among them.
SPRITE_FILES="box sprites sprites-flc"
export_suite() {
  local build=$1 dir=$2 here
  here=$(dirname "${BASH_SOURCE[0]}")
  "$build/bench/make_lc_file" "$dir/lc-2000.fli" 2000
  "$build/bench/make_lc_file" "$dir/lc-200.fli" 200
  "$build/bench/make_still_file" "$dir/still-100.fli" 100 5
  "$build/tests/make_fixture" "$dir/fixture-40.fli" "$dir/fixture.rgb" 40 2
  cp "$here/../samples/demo.fli" "$dir/demo.fli"
  for kind in box sprites cycle alternate; do
    "$build/bench/make_sprite_file" "$dir/$kind.fli" "$kind"
  done
  "$build/bench/make_sprite_file" "$dir/sprites-flc.flc" sprites-flc
}

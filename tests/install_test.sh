#!/usr/bin/env bash
# Installs a build into a fresh prefix, as a packager would, and uses what it put there as a
# developer and a user would: the example built with find_package(vumo) and with pkg-config,
# every installed header compiled on its own, and a file made by the installed vumo-fliwrite
# decoded by the example into the pictures it was made from.
#
#   install_test.sh BUILD_DIR SOURCE_DIR CXX CXX_FLAGS
set -euo pipefail
build=$1 source=$2 cxx=$3 flags=${4:-}
read -r -a flag_words <<<"$flags"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/vumo bin/vumo-fliwrite share/man/man1/vumo.1 share/man/man1/vumo-fliwrite.1 \
            share/vumo/demo.fli include/vumo/fli/openfli.h include/vumo/machine/headlesspc.h; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
libdir=$(dirname "$(find "$prefix" -name libvumo_fli.a)")
[ -f "$libdir/pkgconfig/vumo.pc" ] || fail "vumo.pc is not beside the libraries"
[ -f "$libdir/cmake/vumo/vumoConfig.cmake" ] || fail "the CMake package is not beside the libraries"

# Each header brings what it needs.
for header in $(cd "$prefix/include/vumo" && find . -name '*.h' | sed 's|^\./||'); do
  echo "#include \"$header\"" | "$cxx" -std=c++20 "${flag_words[@]}" -fsyntax-only -x c++ \
    -I"$prefix/include/vumo" - || fail "$header does not compile on its own"
done

# The example, through the CMake package.
cmake -S "$source/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/examples" >/dev/null

# The same example, through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
read -r -a pc_words <<<"$(pkg-config --cflags --libs vumo)"
"$cxx" -std=c++20 "${flag_words[@]}" -o "$work/decode_frames_pc" "$source/examples/decode_frames.cpp" "${pc_words[@]}"

# Two raw frames, one colour each, in a palette where colour 1 is (63, 0, 32) and colour 2 is
# (0, 21, 63): on the 8-bit scale (255, 0, 130) and (0, 85, 255).
head -c 64000 /dev/zero | tr '\0' '\001' >"$work/one.raw"
head -c 64000 /dev/zero | tr '\0' '\002' >"$work/two.raw"
{ printf '\000\000\000\077\000\040\000\025\077'; head -c 759 /dev/zero; } >"$work/palette"
"$prefix/bin/vumo-fliwrite" -o "$work/two.fli" --raw -p "$work/palette" "$work/one.raw" "$work/two.raw"

expect_picture() {  # FILE R G B: a 320 x 200 PPM of that one colour
  head -c 15 "$1" | cmp -s - <(printf 'P6\n320 200\n255\n') || fail "$1 has no PPM header for 320 x 200"
  [ "$(wc -c <"$1")" -eq $((15 + 3 * 64000)) ] || fail "$1 is not 320 x 200 RGB"
  [ "$(tail -c +16 "$1" | od -An -v -tu1 -w3 | sort -u | tr -s ' ')" = " $2 $3 $4" ] || fail "$1 is not all ($2, $3, $4)"
}
for program in "$work/examples/decode_frames" "$work/decode_frames_pc"; do
  rm -rf "$work/frames" && mkdir "$work/frames"
  "$program" "$work/two.fli" "$work/frames"
  [ "$(ls "$work/frames")" = "$(printf 'frame-0001.ppm\nframe-0002.ppm')" ] || fail "$program wrote $(ls "$work/frames")"
  expect_picture "$work/frames/frame-0001.ppm" 255 0 130
  expect_picture "$work/frames/frame-0002.ppm" 0 85 255
done

# The installed demo decodes whole.
rm -rf "$work/frames" && mkdir "$work/frames"
"$work/examples/decode_frames" "$prefix/share/vumo/demo.fli" "$work/frames"
echo "install_test: installed, built the example against it both ways, decoded $(ls "$work/frames" | wc -l) demo frames"

#!/usr/bin/env bash
# Installs a build into a fresh prefix, as a packager would, and uses what it put there as a
# developer and a user would: the examples built with find_package(vumo) and with pkg-config,
# every installed header compiled on its own, and a file made by the installed vumo-fliwrite
# decoded by the examples into the pictures it was made from. Then the same with the Debian
# package that cpack makes, unpacked into a scratch root; and that package as lintian (Debian's
# own checker) judges it: no error, no warning but those the package waives, with the reason, in
# its lintian overrides.
#
#   install_test.sh [--list | --case NAME] BUILD_DIR SOURCE_DIR CXX CXX_FLAGS
#
# Runs every case, or the one named; --list prints their names, one a line.
set -euo pipefail
cases=(headers installed packaged lintian python_paths)
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${cases[@]}"
  exit 0
fi
chosen=("${cases[@]}")
if [ "${1:-}" = --case ]; then
  [[ " ${cases[*]} " == *" ${2:-} "* ]] || { echo "no case '${2:-}'; the cases are: ${cases[*]}" >&2; exit 2; }
  chosen=("$2")
  shift 2
fi
build=$1 source=$2 cxx=$3 flags=${4:-}
read -r -a flag_words <<<"$flags"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install_test: $*" >&2; exit 1; }

installed_files=(bin/vumo bin/vumo-fliwrite bin/vumo-fliexport bin/vumo-fliinfo share/man/man1/vumo.1.gz
                 share/man/man1/vumo-fliwrite.1.gz share/man/man1/vumo-fliexport.1.gz share/man/man1/vumo-fliinfo.1.gz
                 share/vumo/demo.fli include/vumo/animation/animation.h include/vumo/fli/openfli.h
                 include/vumo/machine/headlesspc.h share/doc/vumo/copyright share/doc/vumo/changelog.gz
                 bin/vumo-view share/man/man1/vumo-view.1.gz)

# Every case starts from the build installed into a prefix of its own.
install_into_prefix() {
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for file in "${installed_files[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
  done
  libdir=$(dirname "$(find "$prefix" -name libvumo_fli.a)")
  [ -f "$libdir/pkgconfig/vumo.pc" ] || fail "vumo.pc is not beside the libraries"
  [ -f "$libdir/cmake/vumo/vumoConfig.cmake" ] || fail "the CMake package is not beside the libraries"
  # The project's own warning flags are not the user's business.
  ! grep -q -i 'warnings' "$libdir/cmake/vumo/vumoTargets.cmake" || fail "the CMake package exports the warnings target"
}

# Each header brings what it needs.
case_headers() {
  for header in $(cd "$prefix/include/vumo" && find . -name '*.h' | sed 's|^\./||'); do
    echo "#include \"$header\"" | "$cxx" -std=c++20 "${flag_words[@]}" -fsyntax-only -x c++ \
      -I"$prefix/include/vumo" - || fail "$header does not compile on its own"
  done
}

# The examples, through the CMake package.
build_examples() {  # PREFIX BUILD_DIR
  cmake -S "$source/examples" -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$1" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$2" >/dev/null
}

# Two raw frames, one colour each, in a palette where colour 1 is (63, 0, 32) and colour 2 is
# (0, 21, 63): on the 8-bit scale (255, 0, 130) and (0, 85, 255).
make_two_frames() {
  head -c 64000 /dev/zero | tr '\0' '\001' >"$work/one.raw"
  head -c 64000 /dev/zero | tr '\0' '\002' >"$work/two.raw"
  { printf '\000\000\000\077\000\040\000\025\077'; head -c 759 /dev/zero; } >"$work/palette"
  "$prefix/bin/vumo-fliwrite" -o "$work/two.fli" --raw -p "$work/palette" "$work/one.raw" "$work/two.raw"
}

expect_picture() {  # FILE R G B: a 320 x 200 PPM of that one colour
  head -c 15 "$1" | cmp -s - <(printf 'P6\n320 200\n255\n') || fail "$1 has no PPM header for 320 x 200"
  [ "$(wc -c <"$1")" -eq $((15 + 3 * 64000)) ] || fail "$1 is not 320 x 200 RGB"
  [ "$(tail -c +16 "$1" | od -An -v -tu1 -w3 | sort -u | tr -s ' ')" = " $2 $3 $4" ] || fail "$1 is not all ($2, $3, $4)"
}
expect_two_frames() {  # PROGRAM...: each decodes two.fli into the two pictures it was made from
  for program in "$@"; do
    rm -rf "$work/frames" && mkdir "$work/frames"
    "$program" "$work/two.fli" "$work/frames" >/dev/null
    [ "$(ls "$work/frames")" = "$(printf 'frame-0001.ppm\nframe-0002.ppm')" ] || fail "$program wrote $(ls "$work/frames")"
    expect_picture "$work/frames/frame-0001.ppm" 255 0 130
    expect_picture "$work/frames/frame-0002.ppm" 0 85 255
  done
}

# The Python package, where the build made one, imports from where it was installed and reads
# two.fli as the examples do.
expect_python_reads() {  # PACKAGES_FOLDER
  [ -d "$build/python/vumo" ] || return 0
  local packages=$1
  [ -f "$packages/vumo/__init__.py" ] && [ -f "$packages/vumo/pillow.py" ] || fail "the Python package is not in $packages"
  # A sanitizer build's module needs its runtimes loaded first, as the Python tests do.
  local preload=()
  if [[ $flags == *-fsanitize=*address* ]]; then
    preload=(env "LD_PRELOAD=$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
             ASAN_OPTIONS=detect_leaks=0)
  fi
  PYTHONPATH=$packages "${preload[@]}" /usr/bin/python3 - "$work/two.fli" "$packages" <<'PY' || fail "the installed Python package cannot read two.fli"
import sys, vumo
assert vumo.__file__.startswith(sys.argv[2]), vumo.__file__
with vumo.open(sys.argv[1]) as animation:
    frames = list(animation)
assert [f.pixels.tobytes() for f in frames] == [bytes([1]) * 64000, bytes([2]) * 64000]
assert frames[0].palette[3:6] == bytes([255, 0, 130]) and frames[1].palette[6:9] == bytes([0, 85, 255])
PY
}

python_version() { /usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])'; }

# cmake --install with the prefixes a user and a packager give puts the Python package, its module
# stripped, into a folder that Debian's /usr/bin/python3 searches, and it imports from there in a
# fresh interpreter.
case_python_paths() {
  [ -d "$build/python/vumo" ] || { echo "install_test: no Python package in this build"; return 0; }
  local installed folder
  make_two_frames
  for installed in /usr/local /usr; do
    rm -rf "$work/destdir"
    DESTDIR=$work/destdir cmake --install "$build" --prefix "$installed" >/dev/null
    folder=$(dirname "$(cd "$work/destdir" && find . -name __init__.py -path '*/vumo/*' | sed 's|^\.||')")
    folder=$(dirname "$folder")
    /usr/bin/python3 -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$folder" ||
      fail "with --prefix $installed the package went to $folder, which /usr/bin/python3 does not search"
    readelf -S "$work/destdir$folder"/vumo/_vumo*.so | grep -q '\.debug_info' && fail "the installed module is not stripped"
    expect_python_reads "$work/destdir$folder"
  done
  echo "install_test: the Python package lands where /usr/bin/python3 looks, for /usr/local and /usr"
}

# The examples built with the CMake package and with pkg-config decode a file that the installed
# vumo-fliwrite made; the installed demo decodes whole, and the installed vumo-fliexport converts it.
case_installed() {
  build_examples "$prefix" "$work/examples"
  local pc_words example
  read -r -a pc_words <<<"$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vumo)"
  for example in decode_frames animation_frames; do
    "$cxx" -std=c++20 "${flag_words[@]}" -o "$work/${example}_pc" "$source/examples/$example.cpp" "${pc_words[@]}"
  done
  make_two_frames
  expect_two_frames "$work/examples/decode_frames" "$work/decode_frames_pc" \
                    "$work/examples/animation_frames" "$work/animation_frames_pc"
  expect_python_reads "$prefix/lib/python$(python_version)/dist-packages"
  rm -rf "$work/frames" && mkdir "$work/frames"
  "$work/examples/decode_frames" "$prefix/share/vumo/demo.fli" "$work/frames"
  demo_frames=$(ls "$work/frames" | wc -l)
  "$prefix/bin/vumo-fliexport" "$prefix/share/vumo/demo.fli" -o "$work/demo.gif" >/dev/null
  [ -s "$work/demo.gif" ] || fail "the installed vumo-fliexport wrote no GIF"
  echo "install_test: built the examples against the install; decoded $demo_frames demo frames"
}

# The Debian package: everything above in one .deb that asks for the shared libraries the
# programs use, unpacked into a scratch root as dpkg would lay it out, and used from there.
case_packaged() {
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
  local deb depends library file
  deb=$(find "$work/package" -maxdepth 1 -name 'vumo_*.deb')
  [ -n "$deb" ] || fail "cpack made no Debian package"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libgif7 libwebp7 libwebpmux3 libpng16-16 libsdl2-2.0-0 zlib1g; do
    [[ $depends == *"$library "* ]] || fail "the package does not ask for $library: $depends"
  done
  root=$work/root
  dpkg -x "$deb" "$root"
  for file in "${installed_files[@]}" share/doc/vumo/changelog.Debian.gz share/lintian/overrides/vumo; do
    [ -f "$root/usr/$file" ] || fail "the package holds no usr/$file"
  done
  make_two_frames
  build_examples "$root/usr" "$work/examples-deb"
  expect_two_frames "$work/examples-deb/decode_frames" "$work/examples-deb/animation_frames"
  expect_python_reads "$root/usr/lib/python3/dist-packages"
  "$prefix/bin/vumo-fliexport" "$prefix/share/vumo/demo.fli" -o "$work/demo.gif" >/dev/null
  "$root/usr/bin/vumo-fliexport" "$root/usr/share/vumo/demo.fli" -o "$work/demo-deb.gif" >/dev/null
  cmp -s "$work/demo.gif" "$work/demo-deb.gif" || fail "the packaged vumo-fliexport converts the demo differently"
  echo "install_test: packaged, and built the examples against the unpacked package"
}

# lintian on the package: errors (E:) and warnings (W:) fail, each named; the informational tags
# (I:) are left to the packager.
case_lintian() {
  command -v lintian >/dev/null || fail "lintian is missing (Debian's package lintian: scripts/install-deps test)"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
  local deb report
  deb=$(find "$work/package" -maxdepth 1 -name 'vumo_*.deb')
  [ -n "$deb" ] || fail "cpack made no Debian package"
  # The package says what it is: the MIT licence, the version of the build.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vumo/copyright | grep -qx 'License: MIT' ||
    fail "the package's copyright names no MIT licence"
  report=$(lintian --fail-on none "$deb" 2>&1)
  if grep -E '^[EW]: ' <<<"$report"; then
    fail "lintian finds fault with $(basename "$deb")"
  fi
  echo "install_test: lintian accepts $(basename "$deb")"
}

install_into_prefix
for name in "${chosen[@]}"; do
  "case_$name"
done

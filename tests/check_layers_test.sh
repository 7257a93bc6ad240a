#!/usr/bin/env bash
# scripts/check-layers on a small tree of its own: a table of two layers and a folder of none,
# where every kind of fault it must name stands once beside includes it must let pass.
#
#   tests/check_layers_test.sh SOURCE_DIR
set -euo pipefail
check=$1/scripts/check-layers
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/low" "$tree/high/sub" "$tree/stray"
cat >"$tree/docs/architecture.md" <<'TABLE'
# Architecture
## Layers
| folder | role | may use |
|---|---|---|
| `high/sub/` | a layer of its own inside high/ | `low/`, the C++ library |
| `high/` | the upper layer | `low/` |
| `low/` | the lower layer | the C++ library only |
## Memory
| `stray/` | not a row of the table of layers | every folder |
TABLE
printf '#include "low/base.h"\n#include "base.h"\n' >"$tree/low/base.h"              # its own layer
printf '#include "low/base.h"\n  #  include "sub/deep.h"\n#include <vector>\n#include "SDL.h"\n' \
  >"$tree/high/top.cpp"                                                                # down; up into high/sub/
printf '#include "low/base.h"\n#include "high/top.h"\n' >"$tree/high/sub/deep.h"      # down; sideways up
printf '// a header\n' >"$tree/high/top.h"
printf '\n\n#include "high/top.h"\n' >"$tree/low/up.cpp"                              # up, line 3
printf '#include "top.h"\n' >"$tree/low/bare.cpp"                                     # the low/top.h beside it
printf '// its own\n' >"$tree/low/top.h"
printf '#include "deep.h"\n' >"$tree/low/ambiguous.cpp"
printf '// another deep.h\n' >"$tree/stray/deep.h"
printf '#include "low/base.h"\n' >"$tree/stray/thing.cpp"                             # no row

set +e
out=$("$check" "$tree" 2>/dev/null)
status=$?
set -e
expected='high/sub/deep.h:2: #include "high/top.h" reaches high/ (high/top.h), which high/sub/ may not use
high/top.cpp:2: #include "sub/deep.h" reaches high/sub/ (high/sub/deep.h), which high/ may not use
low/ambiguous.cpp:1: #include "deep.h" could be any of high/sub/deep.h, stray/deep.h; include it by its path
low/up.cpp:3: #include "high/top.h" reaches high/ (high/top.h), which low/ may not use
stray/deep.h:1: its folder has no row in the table of layers in docs/architecture.md
stray/thing.cpp:1: its folder has no row in the table of layers in docs/architecture.md'
if [ "$status" -ne 1 ] || [ "$out" != "$expected" ]; then
  echo "status $status (1 expected); what it said:" >&2
  diff <(echo "$expected") <(echo "$out") >&2 || true
  exit 1
fi
# The tree without its faults passes.
rm -r "$tree/stray" "$tree/low/up.cpp" "$tree/low/ambiguous.cpp"
printf '#include "low/base.h"\n' >"$tree/high/top.cpp"
printf '#include "low/base.h"\n' >"$tree/high/sub/deep.h"
"$check" "$tree"

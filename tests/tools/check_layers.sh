#!/usr/bin/env bash
# The layer check on small made-up trees: a clean one passes, and each kind
# of offence fails with a line naming the file, the line and the layer.
#   check_layers.sh SCRIPT
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A tree of three layers: base, mid (links base), top (links mid and base).
make_tree() {
  rm -rf "$scratch/t"
  mkdir -p "$scratch/t/src/base" "$scratch/t/src/mid" "$scratch/t/src/top"
  echo 'add_library(vx_base STATIC b.cpp)' >"$scratch/t/src/base/CMakeLists.txt"
  echo 'vx_layer(mid vx_base)' >"$scratch/t/src/mid/CMakeLists.txt"
  echo 'vx_layer(top vx_mid vx_base)' >"$scratch/t/src/top/CMakeLists.txt"
  printf '#include "b.h"\n' >"$scratch/t/src/base/b.cpp"
  : >"$scratch/t/src/base/b.h"
  printf '#include <vector>\n#include "base/b.h"\n' >"$scratch/t/src/mid/m.h"
  printf '#include "mid/m.h"\n#include "base/b.h"\n#include "top/t.h"\n' >"$scratch/t/src/top/t.cpp"
  : >"$scratch/t/src/top/t.h"
}

failures=0
expect() {  # NAME STATUS PATTERN: run the check on the tree as changed
  local name=$1 status=$2 pattern=$3 out rc=0
  out=$(bash "$script" "$scratch/t" 2>&1) || rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAILED $name: status $rc, output:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}

make_tree
expect clean 0 "layers ok: 3 layers"

make_tree
printf '#include "b.h"\n#include "top/t.h"\n' >"$scratch/t/src/base/b.cpp"
expect include_upwards 1 "src/base/b.cpp:2: includes layer top, which layer base does not declare"

make_tree
echo 'vx_layer(top vx_mid)' >"$scratch/t/src/top/CMakeLists.txt"
expect undeclared_layer 1 "src/top/t.cpp:2: includes layer base, which layer top does not declare"

make_tree
printf '#include "m.h"\n#include "nowhere.h"\n' >"$scratch/t/src/top/t.h"
expect local_file_missing 1 'src/top/t.h:1: includes "m.h", not a file of layer top'

make_tree
printf '#include "zzz/z.h"\n' >>"$scratch/t/src/mid/m.h"
expect no_such_layer 1 'src/mid/m.h:3: includes "zzz/z.h" of zzz, which is no layer'

make_tree
printf '#include "mid/m.h"\n' >"$scratch/t/src/top/t.cpp"
expect declared_unused 1 "declares vx_base, but no file of layer top includes it"

make_tree
echo 'vx_layer(mid vx_base vx_top)' >"$scratch/t/src/mid/CMakeLists.txt"
printf '#include "top/t.h"\n' >>"$scratch/t/src/mid/m.h"
expect cycle 1 "form a cycle"

make_tree
printf 'void f() { opt_id = 0.5; }\n' >"$scratch/t/src/top/t.cpp"
printf '#include "mid/m.h"\n#include "base/b.h"\n' >>"$scratch/t/src/top/t.cpp"
expect engine_sets_option 1 "src/top/t.cpp:1: sets an option"

make_tree
printf 'unsigned g() { return opt_maxaccepts; }\n' >>"$scratch/t/src/mid/m.h"
expect engine_reads_option 1 "src/mid/m.h:3: reads an option"

make_tree
mkdir -p "$scratch/t/src/cmd"
echo 'vx_layer(cmd vx_top)' >"$scratch/t/src/cmd/CMakeLists.txt"
printf '#include "top/t.h"\nvoid Merge() { g_Argv = Shorter(g_Argv); }\n' >"$scratch/t/src/cmd/c.cpp"
expect command_rewrites_argv 1 "src/cmd/c.cpp:2: changes the argument list"

make_tree
mkdir -p "$scratch/t/src/cmd"
echo 'vx_layer(cmd vx_top)' >"$scratch/t/src/cmd/CMakeLists.txt"
printf '#include "top/t.h"\nvoid Cmd() { opt_id = 0.5; }\n' >"$scratch/t/src/cmd/c.cpp"
expect command_sets_option 0 "layers ok: 4 layers"

[ "$failures" -eq 0 ] || exit 1
echo "layer check: every case as expected"

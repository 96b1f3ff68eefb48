#!/usr/bin/env bash
# "cmake --install" puts the program, its manual page, its bash completion,
# the license and the changelog under the prefix; the manual page renders
# without warnings and names every option of the option table; "cpack -G DEB"
# packs the same files.
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }

cmake --install "$build" --prefix "$work/p" >"$work/install.out"
p=$work/p
[ -x "$p/bin/vexlin" ] || fail "no bin/vexlin"
"$p/bin/vexlin" --version | grep -q '^vexlin v' || fail "installed program does not run"
man=$p/share/man/man1/vexlin.1
[ -f "$man" ] || { echo "no share/man/man1/vexlin.1"; exit 1; }

MANWIDTH=80 man --warnings -l "$man" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed"
[ -s "$work/man.err" ] && fail "man -l warnings: $(head -5 "$work/man.err")"
grep -q '^NAME' "$work/man.txt" || fail "rendered page has no NAME section"
# Every option of the table is documented (as --name or --[no]name).
for o in $(grep -oE '^(FLAG|ONOFF|UNS|STR|FLT)\([A-Za-z0-9_]+' "$src/src/frame/myopts.h" | sed 's/.*(//'); do
  grep -qE -- "--(\[no\])?$o\b" "$work/man.txt" || fail "option --$o is missing from doc/vexlin.1"
done

for f in LICENSE CHANGELOG.md; do
  cmp -s "$src/$f" "$p/share/doc/vexlin/$f" || fail "share/doc/vexlin/$f is not the source's $f"
done

completion=$p/share/bash-completion/completions/vexlin
[ -f "$completion" ] || fail "no bash completion"
got=$(bash -c 'source "$1"; COMP_WORDS=(vexlin --clu); COMP_CWORD=1; _vexlin; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$got" = "--clusters --clusters_header" ] || fail "completing --clu gave '$got'"
got=$(bash -c 'source "$1"; COMP_WORDS=(vexlin --linkage b); COMP_CWORD=2; _vexlin; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$got" = "biased" ] || fail "completing --linkage b gave '$got'"

# The Debian package holds the same files.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" 2>&1) ||
  { fail "cpack failed: $(tail -5 "$work/cpack.out")"; exit $status; }
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack wrote no .deb"; exit $status; }
if command -v dpkg-deb >/dev/null; then
  dpkg-deb -c "$deb" >"$work/deb.txt"
  for f in ./usr/bin/vexlin ./usr/share/man/man1/vexlin.1 ./usr/share/bash-completion/completions/vexlin \
           ./usr/share/doc/vexlin/LICENSE ./usr/share/doc/vexlin/CHANGELOG.md; do
    grep -q " $f\$" "$work/deb.txt" || fail "package lacks $f"
  done
fi
exit $status

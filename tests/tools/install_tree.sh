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

# One version everywhere, from the project line of the build: the program,
# the manual page's title line and (below) the package.
version=$(sed -n 's/^project(vexlin VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project line of CMakeLists.txt"
got=$("$p/bin/vexlin" --version)
[ "$got" = "vexlin v$version" ] || fail "--version gave '$got', not 'vexlin v$version'"
head -1 "$man" | grep -qF "\"vexlin $version\"" || fail "manual page title line: $(head -1 "$man")"

# The page is rendered by man (man-db) and the package read by dpkg-deb
# where they are installed; without them the rest is checked and the test
# ends as skipped, naming them.
missing=()
if command -v man >/dev/null; then
  MANWIDTH=80 man --warnings -l "$man" >"$work/man.txt" 2>"$work/man.err" || fail "man -l failed"
  [ -s "$work/man.err" ] && fail "man -l warnings: $(head -5 "$work/man.err")"
  grep -q '^NAME' "$work/man.txt" || fail "rendered page has no NAME section"
  # Every option of the table is documented (as --name or --[no]name).
  for o in $(grep -oE '^(FLAG|ONOFF|UNS|STR|FLT)\([A-Za-z0-9_]+' "$src/src/frame/myopts.h" | sed 's/.*(//'); do
    grep -qE -- "--(\[no\])?$o\b" "$work/man.txt" || fail "option --$o is missing from doc/vexlin.1"
  done
else
  missing+=("man (apt-get install man-db)")
fi

for f in LICENSE CHANGELOG.md; do
  cmp -s "$src/$f" "$p/share/doc/vexlin/$f" || fail "share/doc/vexlin/$f is not the source's $f"
done

completion=$p/share/bash-completion/completions/vexlin
[ -f "$completion" ] || fail "no bash completion"
got=$(bash -c 'source "$1"; COMP_WORDS=(vexlin --clu); COMP_CWORD=1; _vexlin; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$got" = "--clusters --clusters_header" ] || fail "completing --clu gave '$got'"
got=$(bash -c 'source "$1"; COMP_WORDS=(vexlin --linkage b); COMP_CWORD=2; _vexlin; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$got" = "biased" ] || fail "completing --linkage b gave '$got'"
# "--" offers exactly the options that --help names and the option table
# holds ("--[no]rev" as --rev and --norev), so hidden ones (--test, --trace)
# never appear.
bash -c 'source "$1"; COMP_WORDS=(vexlin --); COMP_CWORD=1; _vexlin; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" |
  sort >"$work/offered.txt"
grep -oE '^(FLAG|ONOFF|UNS|STR|FLT)\([A-Za-z0-9_]+' "$src/src/frame/myopts.h" |
  sed -E 's/^ONOFF\((.*)/\1\nno\1/; s/^[A-Z]+\(//' | sed 's/^/--/' | sort -u >"$work/table.txt"
"$p/bin/vexlin" --help | grep -oE -- '--(\[no\])?[A-Za-z0-9_]+' | sed -E 's/^--\[no\](.*)/--\1\n--no\1/' |
  sort -u | comm -12 - "$work/table.txt" >"$work/documented.txt"
[ -s "$work/documented.txt" ] || fail "no documented option found in --help"
if ! cmp -s "$work/offered.txt" "$work/documented.txt"; then
  fail "completion offers other options than --help documents (< offered, > documented):
$(diff "$work/offered.txt" "$work/documented.txt" | grep '^[<>]' | head -20)"
fi

# The Debian package holds the same files.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" 2>&1) ||
  { fail "cpack failed: $(tail -5 "$work/cpack.out")"; exit $status; }
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { fail "cpack wrote no .deb"; exit $status; }
if command -v dpkg-deb >/dev/null; then
  dpkg-deb -c "$deb" >"$work/deb.txt"
  got=$(dpkg-deb -f "$deb" Version)
  [ "$got" = "$version" ] || fail "package version $got, not $version"
  for f in ./usr/bin/vexlin ./usr/share/man/man1/vexlin.1 ./usr/share/bash-completion/completions/vexlin \
           ./usr/share/doc/vexlin/LICENSE ./usr/share/doc/vexlin/CHANGELOG.md; do
    grep -q " $f\$" "$work/deb.txt" || fail "package lacks $f"
  done
else
  missing+=("dpkg-deb (apt-get install dpkg)")
fi
if [ $status = 0 ] && [ ${#missing[@]} -gt 0 ]; then
  echo "skipped in part: not installed: ${missing[*]}"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
exit $status

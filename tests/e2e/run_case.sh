#!/usr/bin/env bash
# Runs one end-to-end case against the real executable and compares exit
# status, standard output, standard error and every expected output file
# byte for byte.
#
# A case folder holds:
#   cmd             the arguments, one shell line; "vexlin" stands for the program
#   in/             input files, copied into a fresh working folder first
#   expect/rc       the exit status (default 0)
#   expect/stdout   standard output (default: empty)
#   expect/stderr   standard error (default: empty)
#   expect/files/   every file the run must leave, compared byte for byte
#   absent          names of files the run must not leave, one per line
#   expect/contains/  per output file, lines that must each appear as a whole
#                   line of it (for files with varying parts, such as logs)
# Lines of standard error and of files named *.log are masked before the Private temporary folders "vexlin-XXXXXX" are masked too.
# comparison: the progress prefix becomes "TT MMMMM ", dates become DATE and
# elapsed times and memory figures become *.
set -u
exe=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$case_dir/in" ] && cp -r "$case_dir/in/." "$work/"

mask() {
  sed -E \
    -e 's/(^|\r)[0-9]{2}:[0-9]{2}(:[0-9]{2})? .{5} /\1TT MMMMM /g' \
    -e 's/(^|\r)[0-9]{2}:[0-9]{2}(:[0-9]{2})? /\1TT /g' \
    -e 's/[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/DATE/g' \
    -e 's/^(Elapsed time:?) .*/\1 */' \
    -e 's/^(Max memory) .*/\1 */' \
    -e 's/vexlin-[A-Za-z0-9]{6}/vexlin-XXXXXX/g'
}

# The program runs as "vexlin" from the PATH, so messages that show the
# command line show that name.
mkdir "$work/.bin" && ln -s "$(realpath "$exe")" "$work/.bin/vexlin"
cmd=$(cat "$case_dir/cmd")
(cd "$work" && PATH="$work/.bin:$PATH" eval "$cmd" >"$work/.stdout" 2>"$work/.stderr")
rc=$?

fail=0
want_rc=0
[ -f "$case_dir/expect/rc" ] && want_rc=$(cat "$case_dir/expect/rc")
if [ "$rc" != "$want_rc" ]; then
  echo "exit status $rc, expected $want_rc"; fail=1
fi

compare() { # label actual expected
  if ! cmp -s "$2" "$3"; then
    echo "--- $1 differs (expected, actual):"; diff "$3" "$2" | head -40; fail=1
  fi
}
empty=$work/.empty; : >"$empty"
want=$case_dir/expect/stdout; [ -f "$want" ] || want=$empty
compare stdout "$work/.stdout" "$want"
mask <"$work/.stderr" >"$work/.stderr.masked"
want=$case_dir/expect/stderr; [ -f "$want" ] || want=$empty
compare stderr "$work/.stderr.masked" "$want"

if [ -d "$case_dir/expect/files" ]; then
  for f in "$case_dir"/expect/files/*; do
    name=$(basename "$f")
    if [ ! -f "$work/$name" ]; then echo "missing output file $name"; fail=1; continue; fi
    if [[ $name == *.log ]]; then
      mask <"$work/$name" >"$work/.$name.masked"; compare "$name" "$work/.$name.masked" "$f"
    else
      compare "$name" "$work/$name" "$f"
    fi
  done
fi
if [ -d "$case_dir/expect/contains" ]; then
  for f in "$case_dir"/expect/contains/*; do
    name=$(basename "$f")
    if [ ! -f "$work/$name" ]; then echo "missing output file $name"; fail=1; continue; fi
    mask <"$work/$name" >"$work/.$name.masked"
    while IFS= read -r line; do
      grep -qxF -- "$line" "$work/.$name.masked" || { echo "$name lacks the line: $line"; fail=1; }
    done <"$f"
  done
fi
if [ -f "$case_dir/absent" ]; then
  while read -r name; do
    [ -n "$name" ] && [ -e "$work/$name" ] && { echo "file $name should not exist"; fail=1; }
  done <"$case_dir/absent"
fi
exit $fail

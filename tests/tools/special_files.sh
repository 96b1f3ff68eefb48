#!/usr/bin/env bash
# Devices as inputs and outputs.
#   - /dev/zero, and a regular file of zero bytes, are refused by every reader
#     at their first bytes, naming the file (no reader hangs or fills memory);
#   - run as root, where nothing else would stop it, no file is made in
#     /dev: a new output or log name there and --tmpdir /dev are refused, and
#     /dev/stdin (a file opened for reading) is refused and stays the link it
#     was.
# Exit 77 (skipped) without /dev/zero; the root rows are skipped otherwise.
set -u
exe=$(realpath "$1")
# The address sanitizer reserves terabytes of address space at start-up, so
# a build with it runs without the memory ceiling.
vlimit=400000
if ldd "$exe" 2>/dev/null | grep -q libasan; then vlimit=unlimited; fi
[ -c /dev/zero ] || { echo "skipped: /dev/zero is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '>a\nACGTACGTACGTACGTACGT\n' >s.fa
head -c 3000000 /dev/zero >zeros.fa
cp zeros.fa zeros.vx
cp zeros.fa zeros.clstr
"$exe" --quiet --input s.fa --vx good.vx || exit 1
fail=0

# Runs one row: the arguments (word-split), the message the refusal must
# hold. A reader that hangs is stopped after 60 s, one that fills memory at
# 400 MB; both fail the row.
row() {
  local want=$1
  shift
  local out rc
  out=$( (ulimit -v $vlimit; timeout 60 "$exe" --quiet "$@") 2>&1 >/dev/null)
  rc=$?
  if [ $rc -ne 1 ] || ! grep -q -- "$want" <<<"$out"; then
    echo "FAIL: vexlin $*: exit status $rc, expected 1 and \"$want\"; got: $(tail -n 4 <<<"$out")"
    fail=1
  fi
}

for z in /dev/zero zeros.fa; do
  fasta="File '$z' is not FASTA or FASTQ (expected '>' or '@' at its start"
  row "$fasta" --sort $z --output o.fa
  row "$fasta" --mergesort $z --output o.fa
  row "$fasta" --input $z --vx o.vx
  row "$fasta" --input $z --sortinput --vx o.vx
  row "$fasta" --input s.fa --lib $z --vx o.vx
  row "$fasta" --guide $z --output o.nwk
  row "$fasta" --staralign $z --output o.fa
  row "$fasta" --tandor $z --report r.txt
  row "$fasta" --vx2fasta good.vx --input $z --output o.fa
done
# Standard input is read as any input.
row "File '-' is not FASTA or FASTQ" --sort - --output o.fa </dev/zero
# The record files are read whole and must be regular files; a regular file
# of zeros is refused at its first byte.
device="Cannot read /dev/zero: it is a pipe, a device or other stream"
row "$device" --vx2clstr /dev/zero --output o.clstr
row "$device" --sortvx /dev/zero --output o.vx
row "$device" --clstr2vx /dev/zero --output o.vx
row "$device" --vx2fasta /dev/zero --input s.fa --output o.fa
row "File 'zeros.vx' is not a .vx file" --vx2clstr zeros.vx --output o.clstr
row "File 'zeros.vx' is not a .vx file" --sortvx zeros.vx --output o.vx
row "Invalid .clstr file, didn't start with >Cluster. ('zeros.clstr' starts with" --clstr2vx zeros.clstr --output o.vx
for f in o.fa o.vx o.nwk o.clstr r.txt; do
  [ -e $f ] && { echo "FAIL: a refused run left $f"; fail=1; }
done

if [ "$(id -u)" = 0 ]; then
  new=/dev/vexlin-test-$$
  row "no file is ever made in /dev" --sort s.fa --output $new
  row "no file is ever made in /dev" --sort s.fa --output o.fa --log $new
  row "no file is ever made in /dev" --mergesort s.fa --output o.fa --tmpdir /dev
  compgen -G "/dev/vexlin-??????" >/dev/null && { echo "FAIL: a private folder was made in /dev"; fail=1; }
  if compgen -G "$new*" >/dev/null; then
    echo "FAIL: files were made in /dev: $(echo $new*)"
    rm -f "$new"*
    fail=1
  fi
  before=$(readlink /dev/stdin)
  row "descriptor 0 is open for reading only" --sort s.fa --output /dev/stdin <good.vx
  [ -L /dev/stdin ] && [ "$(readlink /dev/stdin)" = "$before" ] ||
    { echo "FAIL: /dev/stdin was replaced"; fail=1; }
else
  echo "skipped: the rows for /dev as an output folder need root"
fi

[ $fail -eq 0 ] && echo "all rows passed"
exit $fail

#!/usr/bin/env bash
# The one-command workflow (raw FASTA sorted inside the clustering run, which
# writes the representatives and the member table) gives the same files as
# the long way round: sort, cluster to a record file, then pick the seeds and
# the hit pairs out of the records and the seeds' records out of the sorted
# FASTA.
set -euo pipefail
exe=$(realpath "$1")
raw=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The long way.
"$exe" -q --sort "$raw" --output sorted.fa
"$exe" -q --input sorted.fa --id 0.9 --vx records.vx
awk -F'\t' '$1 == "S" { print $9 "\t" $9 } $1 == "H" { print $10 "\t" $9 }' records.vx >long.tsv
awk -F'\t' '$1 == "S" { print $9 }' records.vx >seeds.txt
awk 'NR == FNR { seed[">" $0] = 1; next }
     /^>/ { keep = ($0 in seed) } keep' seeds.txt sorted.fa >long_reps.fa

# The short way.
"$exe" -q --input "$raw" --sortinput --id 0.9 --reps reps.fa --clusters table.tsv

status=0
cmp reps.fa long_reps.fa || { echo "representatives differ"; status=1; }
cmp table.tsv long.tsv || { echo "member tables differ"; status=1; }
[ "$(wc -l <table.tsv)" -eq "$(grep -c '^>' "$raw")" ] || { echo "not one line per sequence"; status=1; }
[ -s reps.fa ] || { echo "no representatives"; status=1; }
exit $status

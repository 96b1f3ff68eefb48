#!/usr/bin/env bash
# The listing written by --clstr is read by the helper scripts of the cd-hit
# package: clstr2txt.pl, clstr_sort_by.pl, make_multi_seq.pl, plot_len1.pl.
# Skipped (exit 77) where the package is missing, except under CI, which
# installs it.
set -euo pipefail
exe=$(realpath "$1")
raw=$(realpath "$2")
scripts=/usr/lib/cd-hit
if [ ! -f "$scripts/clstr2txt.pl" ]; then
  echo "cd-hit package not installed (apt-get install cd-hit)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$exe" -q --sort "$raw" --output sorted.fa
"$exe" -q --input sorted.fa --id 0.9 --clstr listing.clstr --clusters table.tsv
status=0
fail() { echo "$*"; status=1; }

# clstr2txt.pl: one row per member, every row parsed, the clusters are ours.
perl "$scripts/clstr2txt.pl" listing.clstr >txt.tsv 2>txt.err
[ -s txt.err ] && fail "clstr2txt.pl complained: $(head -3 txt.err)"
[ "$(($(wc -l <txt.tsv) - 1))" -eq "$(wc -l <table.tsv)" ] || fail "clstr2txt.pl rows differ from the members"
# Representative and member from the script's rows (rep flag in column 5).
awk -F'\t' 'NR > 1 { if ($5 == 1) rep[$2] = $1; row[NR] = $2 "\t" $1 }
            END { for (i in row) { split(row[i], f, "\t"); print rep[f[1]] "\t" f[2] } }' txt.tsv |
  sort >from_listing.tsv
sort table.tsv >from_table.tsv
cmp -s from_listing.tsv from_table.tsv || fail "clstr2txt.pl clusters differ from --clusters"
awk -F'\t' 'NR > 1 && $5 == 0 && $6 !~ /^[0-9]+\.[0-9][0-9]%$/ { bad = 1 } END { exit bad }' txt.tsv ||
  fail "clstr2txt.pl identities are not percentages with two decimals"

# clstr_sort_by.pl: the same lines, clusters reordered by size.
perl "$scripts/clstr_sort_by.pl" no <listing.clstr >by_size.clstr
cmp -s <(grep -v '^>' listing.clstr | cut -f2- | sort) <(grep -v '^>' by_size.clstr | cut -f2- | sort) ||
  fail "clstr_sort_by.pl lost or changed member lines"

# make_multi_seq.pl: one FASTA per cluster of two or more, holding its members.
perl "$scripts/make_multi_seq.pl" sorted.fa listing.clstr multi 2
want=$(awk -F'\t' '{ n[$1]++ } END { for (r in n) if (n[r] >= 2) c++; print c + 0 }' table.tsv)
[ "$(ls multi | wc -l)" -eq "$want" ] || fail "make_multi_seq.pl wrote $(ls multi | wc -l) files, expected $want"
want=$(awk -F'\t' '{ n[$1]++ } END { for (r in n) if (n[r] >= 2) s += n[r]; print s + 0 }' table.tsv)
[ "$(cat multi/* | grep -c '^>')" -eq "$want" ] || fail "make_multi_seq.pl did not find every member's record"

# plot_len1.pl: sequences and clusters by cluster size and representative
# length; its totals are the members and the clusters.
perl "$scripts/plot_len1.pl" listing.clstr 1,2-4,5-999999 1-100000 >plot.txt
[ "$(awk '/^Total/ { print $2 "/" $3 }' plot.txt)" = "$(wc -l <table.tsv)/$(grep -c '^>' listing.clstr)" ] ||
  fail "plot_len1.pl totals wrong: $(cat plot.txt)"
exit $status

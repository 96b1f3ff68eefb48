#!/usr/bin/env bash
# The worked example of doc/amplicons.md, from the gzip FASTQ reads of three
# samples to the count table: runs the commands of the document's first
# "```sh" block exactly as written (in a scratch folder, "vexlin" on the PATH
# standing for the program under test, "examples" for the repository's), then
# checks the table against the other outputs of the run.
#
# Usage: amplicon_example.sh VEXLIN REPO_ROOT
set -u
exe=$(realpath "$1")
root=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin && ln -s "$exe" bin/vexlin
ln -s "$root/examples" examples

fail() { echo "FAIL: $*"; exit 1; }

awk '/^```sh$/ { on = 1; next } on && /^```$/ { exit } on' "$root/doc/amplicons.md" >commands.sh
n=$(grep -c . commands.sh)
[ "$n" -ge 3 ] && [ "$n" -le 5 ] || fail "the example has $n commands, not 3 to 5"
PATH="$work/bin:$PATH" bash -e commands.sh 2>stderr || { cat stderr; fail "a command failed"; }

# The header: the three samples in byte order.
[ "$(head -1 counts.tsv)" = "$(printf 'representative\tS1\tS2\tS3')" ] ||
  fail "header: $(head -1 counts.tsv)"
# One line per clean representative, in their order, none flagged a chimera.
diff <(tail -n +2 counts.tsv | cut -f1) <(grep '^>' otus_clean.fa | cut -c2-) >/dev/null ||
  fail "table rows are not the representatives in library order"
[ "$(grep -c '^>' otus_clean.fa)" -ge 5 ] || fail "fewer than 5 representatives left"
awk '$1 == "Y" { print $10 }' chimeras.txt >chimeras.list
[ -s chimeras.list ] || fail "no chimera flagged"
if cut -f1 counts.tsv | grep -qxF -f chimeras.list; then fail "a flagged chimera has a row"; fi

# Each sample holds 500 reads: at most 500 counted, most of them matched
# (the reads of a template wrongly flagged a chimera are not); the table's
# sum is what the summary calls matched.
python3 - <<'EOF' || exit 1
import json, sys
rows = [l.rstrip("\n").split("\t") for l in open("counts.tsv")][1:]
cols = [sum(int(r[k]) for r in rows) for k in (1, 2, 3)]
summary = json.load(open("counts.json"))["table"]
biom = json.load(open("counts.biom"))
errors = []
if not all(300 <= c <= 500 for c in cols):
    errors.append("sample totals %s not within 300..500" % cols)
if summary["counted"] != 1500:
    errors.append("counted %d, not 1500" % summary["counted"])
if summary["matched"] != sum(cols) or summary["unmatched"] != 1500 - sum(cols):
    errors.append("summary %s disagrees with the table's sum %d" % (summary, sum(cols)))
if biom["shape"] != [len(rows), 3] or sum(v for _, _, v in biom["data"]) != sum(cols):
    errors.append("BIOM table disagrees with the TSV table")
if [r["id"] for r in biom["rows"]] != [r[0] for r in rows]:
    errors.append("BIOM rows differ from the TSV rows")
for e in errors:
    print("FAIL: " + e)
sys.exit(1 if errors else 0)
EOF
echo "ok: $(($(wc -l <counts.tsv) - 1)) representatives, samples $(head -1 counts.tsv | cut -f2- | tr '\t' ' ')"

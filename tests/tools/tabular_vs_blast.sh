#!/usr/bin/env bash
# The first ten columns of --tabular (labels, identity, length, mismatches,
# gap opens, query and target coordinates) equal those of BLAST's tabular
# output (blastn, blastp -outfmt 6) on pairs that both programs align alike:
# a query inside its target, spaced mismatches, an inner gap in either
# sequence, a minus-strand query (--rev), and proteins with substitutions
# and a gap. Bit score and e-value differ by design (other scoring) and are
# not compared. Skipped (exit 77) where BLAST+ is not installed.
#
# Usage: tabular_vs_blast.sh VEXLIN
set -u
exe=$(realpath "$1")
if ! command -v blastn >/dev/null || ! command -v blastp >/dev/null; then
  echo "blastn/blastp not installed (apt-get install ncbi-blast+): comparison skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# One folder per pair: q.fa, t.fa and the kind (nuc, rev or prot).
python3 - <<'PY' || exit 1
import os, random
rng = random.Random(29)
COMP = {'A': 'T', 'C': 'G', 'G': 'C', 'T': 'A'}
def revcomp(s): return ''.join(COMP[c] for c in reversed(s))
def rand(n, alpha): return ''.join(rng.choice(alpha) for _ in range(n))
def substitute(s, every, alpha, first=25):
    # One substitution every `every` letters, none near either end.
    s = list(s)
    for i in range(first, len(s) - first, every):
        s[i] = rng.choice([c for c in alpha if c != s[i]])
    return ''.join(s)
def pair(name, kind, q, t):
    os.mkdir(name)
    with open(name + '/q.fa', 'w') as f: f.write('>q_%s some words\n%s\n' % (name, q))
    with open(name + '/t.fa', 'w') as f: f.write('>t_%s\n%s\n' % (name, t))
    with open(name + '/kind', 'w') as f: f.write(kind + '\n')
N = 'ACGT'
t = rand(600, N); pair('inside', 'nuc', t[100:500], t)
t = rand(500, N); pair('mismatches', 'nuc', substitute(t[40:460], 30, N), t)
t = rand(500, N); q = t[50:450]; pair('query_gap', 'nuc', q[:200] + q[203:], t)
t = rand(500, N); q = t[50:450]; pair('target_gap', 'nuc', q[:150] + rand(2, N) + q[150:], t)
t = rand(500, N); pair('minus', 'rev', revcomp(substitute(t[60:440], 45, N)), t)
A = 'ACDEFGHIKLMNPQRSTVWY'
t = rand(400, A); pair('protein', 'prot', substitute(t[30:370], 20, A), t)
t = rand(400, A); q = t[30:370]; pair('protein_gap', 'prot', q[:170] + q[172:], t)
PY

fail=0
for d in */; do
  d=${d%/}
  kind=$(cat "$d/kind")
  case $kind in
  nuc) blast=(blastn -dust no) opts=() ;;
  rev) blast=(blastn -dust no -strand minus) opts=(--rev) ;;
  prot) blast=(blastp -comp_based_stats 0 -seg no) opts=(--amino) ;;
  esac
  # BLAST's best line (its first) against vexlin's hit.
  if ! "${blast[@]}" -query "$d/q.fa" -subject "$d/t.fa" -outfmt 6 -max_hsps 1 >"$d/blast.tsv" 2>"$d/blast.err"; then
    echo "FAIL $d: BLAST failed"; sed 's/^/  /' "$d/blast.err" | head -5; fail=1; continue
  fi
  if ! "$exe" -q --input "$d/q.fa" --lib "$d/t.fa" --libonly --id 0.5 "${opts[@]}" \
    --tabular "$d/vexlin.tsv" 2>"$d/vexlin.err"; then
    echo "FAIL $d: vexlin failed"; sed 's/^/  /' "$d/vexlin.err" | head -5; fail=1; continue
  fi
  want=$(head -1 "$d/blast.tsv" | cut -f1-10)
  got=$(cut -f1-10 "$d/vexlin.tsv")
  if [ -z "$want" ] || [ "$want" != "$got" ]; then
    echo "FAIL $d: first ten columns differ"
    echo "  blast:  $want"
    echo "  vexlin: $got"
    fail=1
  else
    echo "ok   $d: $got"
  fi
done
[ $fail = 0 ] && echo "the first ten columns equal BLAST's on every pair"
exit $fail

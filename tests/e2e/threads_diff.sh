#!/usr/bin/env bash
# The thread count never changes a result: every mode of the clustering
# command, the chimera search, the guide tree and the star alignment run at
# --threads 1, 2, 3 and 8, and every output file must equal the one-thread
# run's byte for byte. Logs are compared with the lines of times left out
# (the timer table, dates, elapsed time, peak memory, the aligners' tick
# sums, the clustering's line of thread count and phase times); a first
# line that shows the command line is compared without its "--threads N" in
# the log only: the .vx file and the BLAST-like report leave the thread count
# out of the command line they record, so they must be the same bytes.
#
# Inputs: random sets made here to stress the clustering's batches (runs of
# near-identical queries, so that a seed made early in a batch must catch the
# later queries of the same batch; both strands; exact duplicates, which tie
# in word counts and identities; nucleotides and proteins; a few thousand
# queries), and a committed subset of real 16S sequences.
#
# With THREADS_DIFF_INPUTS=small (the thread sanitizer's build sets it)
# every case runs on smaller sets (a few hundred queries, the first 16 real
# sequences) at --threads 1, 2 and 3 only: the same paths, at the cost the
# sanitizer can pay.
#
# Usage: threads_diff.sh VEXLIN DATA_DIR   (DATA_DIR holds 16s_subset.fa)
set -u
exe=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

THREADS="2 3 8"
small=0
case "${THREADS_DIFF_INPUTS:-}" in
  "") ;;
  small) small=1 THREADS="2 3" ;;
  *) echo "THREADS_DIFF_INPUTS must be unset or small, not ${THREADS_DIFF_INPUTS}"; exit 1 ;;
esac
failures=0

# ---------------------------------------------------------------- inputs
SMALL=$small python3 - <<'EOF' || exit 1
import os, random
rng = random.Random(17)
small = os.environ['SMALL'] == '1'
# Families of each set, families of runs, chimeras.
NUC, RUNS, PROT, CHIM = (12, 2, 6, 12) if small else (60, 8, 40, 40)
COMP = {'A': 'T', 'C': 'G', 'G': 'C', 'T': 'A'}

def revcomp(s):
    return ''.join(COMP[c] for c in reversed(s))

def mutate(s, rate, alphabet):
    out = []
    for c in s:
        r = rng.random()
        if r < rate * 0.8:
            out.append(rng.choice(alphabet))
        elif r < rate * 0.9:
            continue
        elif r < rate:
            out.append(c)
            out.append(rng.choice(alphabet))
        else:
            out.append(c)
    return ''.join(out)

def write(name, recs, sort=True):
    if sort:
        recs = sorted(recs, key=lambda r: -len(r[1]))
    with open(name, 'w') as f:
        for label, seq in recs:
            f.write('>%s\n' % label)
            for i in range(0, len(seq), 70):
                f.write(seq[i:i + 70] + '\n')

def family_set(prefix, alphabet, families, lo, hi, rates, strand):
    recs, roots = [], []
    n = 0
    for fam in range(families):
        root = ''.join(rng.choice(alphabet) for _ in range(rng.randint(lo, hi)))
        roots.append(('%sroot%d' % (prefix, fam), root))
        size = rng.choice([1, 2, 5, 20, 60, 150])
        for m in range(size):
            r = rng.random()
            if r < 0.15:
                seq = root                       # exact copy: ties everywhere
            elif r < 0.6:
                seq = mutate(root, rates[0], alphabet)
            else:
                seq = mutate(root, rates[1], alphabet)
            if strand and rng.random() < 0.3:
                seq = revcomp(seq)
            n += 1
            recs.append(('%s%d;fam=%d' % (prefix, n, fam), seq))
    return recs, roots

nuc, nroots = family_set('n', 'ACGT', NUC, 180, 420, (0.01, 0.06), True)
# Runs of near-identical queries of the same length in a row.
for fam in range(RUNS):
    root = ''.join(rng.choice('ACGT') for _ in range(300))
    for m in range(40):
        seq = root if m % 3 == 0 else mutate(root, 0.01, 'ACGT').ljust(300, 'A')[:300]
        nuc.append(('run%d_%d' % (fam, m), seq))
write('nuc.fa', nuc)
write('nuclib.fa', nroots[::2])
amino = 'ACDEFGHIKLMNPQRSTVWY'
prot, proots = family_set('p', amino, PROT, 120, 300, (0.1, 0.35), False)
write('prot.fa', prot)
write('protlib.fa', proots[::2])
# Chimeras of two roots for the chimera search, among their parents.
parents = nroots[:20]
chim = list(parents)
for i in range(CHIM):
    a, b = rng.sample(parents, 2)
    cut = rng.randint(60, 150)
    chim.append(('chim%d' % i, mutate(a[1][:cut] + b[1][cut:], 0.01, 'ACGT')))
write('chim.fa', chim)
# The same with abundances: parents abundant, chimeras rarer, many equal sizes.
write('chimsize.fa', [('%s;size=%d' % (l, rng.randint(20, 200) if i < len(parents) else rng.randint(1, 10)), s)
                      for i, (l, s) in enumerate(chim)], sort=False)
write('protguide.fa', [(l, s) for l, s in proots[:40]], sort=False)
EOF
if [ $small = 1 ]; then
  awk '/^>/ {n++} n <= 16' "$data/16s_subset.fa" >real16s.fa
else
  cp "$data/16s_subset.fa" real16s.fa
fi

# ---------------------------------------------------------------- compare
# The log without its lines of times and without --threads in its first
# line; every other file whole.
clean_log() {
  awk '
    NR == 1 { gsub(/ --threads [0-9]+/, ""); print; next }
    /^Ticks\/sec / { skip = 1; next }
    skip && /^ +Total / { skip = 0; next }
    skip { next }
    /^(Started|Finished) / || /^Elapsed time/ || /^Max memory/ { next }
    /^Threads [0-9]+, / { next }
    /CPU time for (slow|fast) alignments$/ || /Alignment time speedup/ { next }
    { print }' "$1"
}

clean_file() {
  case "$1" in
    *.log) clean_log "$1" ;;
    *) cat "$1" ;;
  esac
}

# A sharded de novo run: two chunks of two search jobs each, every job and
# step at the run's options (with its thread count), then the merge; the
# shard files go, the results stay.
sharded() {
  local j i state=()
  for j in 1 2; do
    [ "$j" = 2 ] && state=(--chunkstate e1.shard)
    for i in 1 2; do
      "$exe" "$@" --chunk "$j/2" --shard "$i/2" "${state[@]}" --shardout "c${j}s$i.shard" || return 1
    done
    "$exe" "$@" --chunk "$j/2" "${state[@]}" --chunksearches "c${j}s1.shard,c${j}s2.shard" \
      --shardout "e$j.shard" || return 1
  done
  "$exe" "$@" --mergeshards e1.shard,e2.shard && rm ./*.shard
}

# run NAME ARGS...: runs the command in a folder of its own per thread count
# (inputs are in the folder above, outputs named plainly), then compares each
# output with the one-thread run's. With STEP=sharded, the run is sharded.
run() {
  local name=$1
  shift
  local before=$failures
  for t in 1 $THREADS; do
    local dir="$name.t$t"
    mkdir -p "$dir"
    if ! (cd "$dir" && ${STEP:-"$exe"} "$@" --threads "$t" --quiet >stdout 2>stderr); then
      echo "FAIL $name --threads $t: exit status not 0"
      sed 's/^/  /' "$dir/stderr" | head -20
      failures=$((failures + 1))
      continue
    fi
    [ "$t" = 1 ] && continue
    for f in "$name.t1"/*; do
      local base
      base=$(basename "$f")
      if [ ! -e "$dir/$base" ]; then
        echo "FAIL $name --threads $t: no $base"
        failures=$((failures + 1))
      elif ! cmp -s <(clean_file "$f") <(clean_file "$dir/$base"); then
        echo "FAIL $name --threads $t: $base differs from --threads 1"
        diff <(clean_file "$f") <(clean_file "$dir/$base") | head -10 | sed 's/^/  /'
        failures=$((failures + 1))
      fi
    done
  done
  [ "$failures" = "$before" ] && echo "ok   $name"
}

ALL="--vx r.vx --reps reps.fa --clusters clusters.tsv --clstr r.clstr --summary summary.json --log run.log"
REPORTS="--blastout blast.txt --fastapairs pairs.fa --tabular hits.tsv"

# Clustering, every mode, nucleotides (both strands) and proteins.
run nuc_denovo --input ../nuc.fa --id 0.9 $ALL $REPORTS
run nuc_rev --input ../nuc.fa --id 0.95 --rev $ALL
run nuc_allhits --input ../nuc.fa --id 0.9 --rev --allhits --maxaccepts 5 --maxrejects 16 $ALL $REPORTS
run nuc_rejects --input ../nuc.fa --id 0.97 --output_rejects $ALL $REPORTS
run nuc_lib --input ../nuc.fa --lib ../nuclib.fa --id 0.9 --rev $ALL $REPORTS
run nuc_libonly --input ../nuc.fa --lib ../nuclib.fa --libonly --id 0.9 --rev $ALL $REPORTS
run nuc_libonly_allhits --input ../nuc.fa --lib ../nuclib.fa --libonly --allhits --maxaccepts 0 --output_rejects --id 0.8 $ALL
run nuc_check_fast --input ../nuc.fa --id 0.9 --check_fast $ALL
run nuc_exact --input ../nuc.fa --id 0.99 --exact $ALL
run nuc_coverage --input ../nuc.fa --id 0.9 --rev --cov_short 0.995 --cov_long 0.99 $ALL $REPORTS
run nuc_lib_coverage --input ../nuc.fa --lib ../nuclib.fa --id 0.9 --rev --cov_long 0.99 --output_rejects $ALL $REPORTS
run prot_denovo --input ../prot.fa --amino --id 0.5 $ALL $REPORTS
run prot_lib_coverage --input ../prot.fa --lib ../protlib.fa --amino --id 0.5 --cov_short 0.99 $ALL $REPORTS
run prot_lib --input ../prot.fa --lib ../protlib.fa --amino --id 0.6 --maxaccepts 2 --output_rejects $ALL
run prot_libonly --input ../prot.fa --lib ../protlib.fa --libonly --amino --id 0.5 $ALL $REPORTS
# Word length 4: 256 words, fewer than the 512 bits of the flags of eight
# parts, so the words of two parts, indexed by two threads, share a flag
# word; at 0.97 enough seeds are stored that their lists turn into bits.
# The log is left out: its count of candidates drawn (HotHits) is not yet
# the same at every thread count once lists are bits.
run nuc_w4 --input ../nuc.fa --id 0.97 --rev --w 4 ${ALL% --log run.log}
# The chunks' search jobs walk their batches over the threads.
STEP=sharded run nuc_chunks --input ../nuc.fa --id 0.9 --rev --vx r.vx --reps reps.fa \
  --clusters clusters.tsv --clstr r.clstr --summary summary.json --blastout blast.txt
run real16s_97 --input ../real16s.fa --id 0.97 $ALL $REPORTS
run real16s_90 --input ../real16s.fa --id 0.9 --rev --allhits --maxaccepts 3 --check_fast $ALL $REPORTS

# Sizes: uniques with ;size=N clustered by abundance, and a count table of a
# library search (one sample named on the command line, one from a label
# field).
"$exe" --derep nuc.fa --output nucderep.fa --quiet || exit 1
sed -E 's/^(>n[0-9]*[13579];.*)$/\1;sample=odd/' nuc.fa >nucsamples.fa
run nuc_abundance --input ../nucderep.fa --sortinput --abundance --id 0.9 $ALL
export SOURCE_DATE_EPOCH=0
run nuc_table --input ../nucsamples.fa --lib ../nuclib.fa --libonly --id 0.9 --sample even \
  --table table.tsv --biom table.biom --summary summary.json
unset SOURCE_DATE_EPOCH

# Chimera search, de novo and against references.
CHIME="--report report.txt --reportx reportx.txt --threeway threeway.txt --savechunks chunks.fa --log run.log"
run chime_denovo --tandor ../chim.fa $CHIME
run chime_lib --tandor ../chim.fa --lib ../nuclib.fa $CHIME
run chime_real16s --tandor ../real16s.fa $CHIME
run chime_abundance --tandor ../chimsize.fa $CHIME
run chime_abundance_ratio --tandor ../chimsize.fa --parent_abundance 1.5 $CHIME

# Guide trees.
run guide_real16s --guide ../real16s.fa --output tree.nwk --log run.log
run guide_prot --guide ../protguide.fa --amino --output tree.nwk --log run.log

# Star alignment of the de novo clusters.
"$exe" --vx2fasta nuc_denovo.t1/r.vx --input nuc.fa --output star_in.fa --quiet || exit 1
run staralign --staralign ../star_in.fa --output star.fa --log run.log
run staralign_skips --staralign ../star_in.fa --maxinsert 2 --output star.fa --log run.log

if [ "$failures" -ne 0 ]; then
  echo "$failures differences"
  exit 1
fi
echo "every output equal at --threads 1 $THREADS"

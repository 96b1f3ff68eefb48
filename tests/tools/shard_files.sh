#!/usr/bin/env bash
# The steps of a sharded run by hand (no workflow manager), and what they do
# with shard files that are not whole.
#   shard_files.sh EXE FASTA PATCHER lengths   de novo chunks (their word
#       index listed by every job, or handed from chunk to chunk) and library
#       slices with --minlen and --maxlen at record lengths of the input,
#       and chunks clustered beside a library: every result file is that of
#       one process
#   shard_files.sh EXE FASTA PATCHER damage    one flipped bit in each kind of
#       shard file, a damaged number under a matching checksum, another
#       layout, a word index of another chunk, and a shard file named as an
#       output: each step exits 1 with the file's name in its message, and
#       the results of before stay
# PATCHER is shardpatch.py (run by python3).
set -euo pipefail
exe=$(realpath "$1")
raw=$(realpath "$2")
patcher=$(realpath "$3")
mode=$4
if [ "$mode" = damage ] && ! command -v python3 >/dev/null; then
  echo "python3 not installed: the damaged shard files cannot be made"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail=0

# Length-sorted 16S (115 records); the first 40 are the library of the
# search, the other 75 its queries.
"$exe" -q --sort "$raw" --output all.fa
awk '/^>/{n++} n<=40' all.fa >lib.fa
awk '/^>/{n++} n>40' all.fa >q.fa
# Lengths of records of the input, near both ends: records of exactly
# these lengths are searched, their neighbours outside are not.
lengths=$(awk '/^>/{if(l)print l; l=0; next}{l+=length($0)}END{print l}' all.fa)
maxlen=$(sed -n 10p <<<"$lengths")
minlen=$(tail -n 10 <<<"$lengths" | head -1)
# The same among the queries of the library search.
qmaxlen=$(sed -n 50p <<<"$lengths")
qminlen=$(sed -n 100p <<<"$lengths")

denovo=(--input ../all.fa --id 0.97 --rev --minlen "$minlen" --maxlen "$maxlen" --vx run.vx
  --blastout hits.txt --reps reps.fa --clstr run.clstr --summary summary.json)
libonly=(--input ../q.fa --lib ../lib.fa --libonly --id 0.9 --minlen "$qminlen" --maxlen "$qmaxlen"
  --vx run.vx --blastout hits.txt --clusters clusters.tsv --output_rejects --maxaccepts 2)

# Chunk j of 3 in folder sh: two search slices, then the in-order step.
# With handoff set, the step of chunk j < 3 writes the word index xj.index
# of the seeds so far, and the jobs of chunk j+1 load it.
handoff=""
chunk() { # j, run options...
  local j=$1 state="" in="" out=""
  shift
  for k in $(seq 1 $((j - 1))); do state="$state${state:+,}e$k.shard"; done
  if [ -n "$handoff" ]; then
    [ "$j" -gt 1 ] && in=x$((j - 1)).index
    [ "$j" -lt 3 ] && out=x$j.index
  fi
  for i in 1 2; do
    "$exe" -q "$@" --chunk "$j/3" --shard "$i/2" ${state:+--chunkstate "$state"} \
      ${in:+--chunkindex "$in"} --shardout "c${j}s$i.shard" || return 1
  done
  "$exe" -q "$@" --chunk "$j/3" ${state:+--chunkstate "$state"} \
    --chunksearches "c${j}s1.shard,c${j}s2.shard" ${out:+${in:+--chunkindex "$in"}} \
    ${out:+--chunkindexout "$out"} --shardout "e$j.shard"
}

# ---- Length limits: the same bytes as one process ----
if [ "$mode" = lengths ]; then
  same() { # name: compares one/* with sh/*
    local n=0
    for f in one/*; do
      n=$((n + 1))
      cmp "$f" "sh/$(basename "$f")" || {
        echo "FAIL $1: $(basename "$f") differs"
        fail=1
      }
    done
    [ "$n" -ge 3 ] || {
      echo "FAIL $1: only $n result files"
      fail=1
    }
  }
  # Clustering with a library (new clusters beside the library's): the
  # library's seeds are in the index handed on.
  withlib=(--input ../q.fa --lib ../lib.fa --id 0.9 --rev --vx run.vx --blastout hits.txt
    --reps reps.fa)
  for run in withlib "" handoff; do
    handoff=""
    opts=("${denovo[@]}")
    name="de novo chunks"
    case $run in
    withlib) handoff=1 opts=("${withlib[@]}") name="chunks beside a library" ;;
    handoff) handoff=1 ;;
    esac
    name="$name${handoff:+, index handed on}"
    rm -rf one sh && mkdir one sh
    (cd one && "$exe" -q "${opts[@]}")
    if (cd sh && chunk 1 "${opts[@]}" && chunk 2 "${opts[@]}" && chunk 3 "${opts[@]}" &&
      "$exe" -q "${opts[@]}" --mergeshards e1.shard,e2.shard,e3.shard && rm ./*.shard); then
      same "$name"
    else
      echo "FAIL $name: a step failed"
      fail=1
    fi
    if [ -n "$handoff" ] && [ "$(ls sh/x*.index 2>/dev/null | wc -l)" != 2 ]; then
      echo "FAIL $name: the steps of chunks 1 and 2 wrote no index"
      fail=1
    fi
    rm -f sh/x*.index
  done
  handoff=""
  # The limits held queries back, and queries of exactly those lengths
  # were clustered.
  for L in "$minlen" "$maxlen"; do
    awk -F'\t' -v L="$L" '($1 == "S" || $1 == "H") && $3 == L {f = 1} END {exit !f}' one/run.vx || {
      echo "FAIL de novo chunks: no query of length $L clustered"
      fail=1
    }
  done
  [ "$(grep -c '^S' one/run.vx)" -lt "$(grep -c '^>' all.fa)" ] && grep -q '^H' one/run.vx || {
    echo "FAIL de novo chunks: the run found no hit or filtered nothing"
    fail=1
  }
  rm -rf one sh
  mkdir one sh
  (cd one && "$exe" -q "${libonly[@]}")
  if (cd sh && for i in 1 2 3; do
    "$exe" -q "${libonly[@]}" --shard "$i/3" --shardout "s$i.shard" || exit 1
  done && "$exe" -q "${libonly[@]}" --mergeshards s1.shard,s2.shard,s3.shard && rm ./*.shard); then
    same "library slices"
  else
    echo "FAIL library slices: a step failed"
    fail=1
  fi
  [ $fail = 0 ] && echo "length limits: the shards give the bytes of one process"
  exit $fail
fi

# ---- Damage ----
# Shard files of each kind: library slices; chunk searches and outcomes.
mkdir sh
cd sh
for i in 1 2 3; do "$exe" -q "${libonly[@]}" --shard "$i/3" --shardout "s$i.shard"; done
handoff=1
for j in 1 2; do chunk "$j" "${denovo[@]}"; done
handoff=""
cd ..

# Runs a step in a fresh copy of sh whose result files hold "before"; it
# must exit 1 with Message on standard error and leave every file as it was.
refused() { # name | file to damage | damage | message | step options...
  local name=$1 file=$2 damage=$3 msg=$4
  shift 4
  rm -rf t && cp -r sh t
  (
    cd t
    for f in run.vx hits.txt clusters.tsv e3.shard; do echo before >"$f"; done
    eval "$damage" || exit 9
    cp -r . ../t.before
    set +e
    "$exe" -q "$@" >stdout 2>stderr
    echo $? >rc
  ) || {
    echo "FAIL $name: could not damage $file"
    fail=1
    rm -rf t.before
    return
  }
  local rc
  rc=$(cat t/rc)
  if [ "$rc" != 1 ]; then
    echo "FAIL $name: exit status $rc, not 1"
    fail=1
  elif ! grep -qF -- "$msg" t/stderr; then
    echo "FAIL $name: message not found: $msg"
    sed 's/^/  /' t/stderr
    fail=1
  elif ! diff -r -q -x stdout -x stderr -x rc t.before t >/dev/null; then
    echo "FAIL $name: files changed or left:"
    diff -r -q -x stdout -x stderr -x rc t.before t | sed 's/^/  /'
    fail=1
  fi
  rm -rf t.before
}
flip() { # file, byte offset from the start (negative: from the end)
  python3 -c 'import sys; p, at = sys.argv[1], int(sys.argv[2])
d = bytearray(open(p, "rb").read()); d[at] ^= 0x10; open(p, "wb").write(d)' "$1" "$2"
}
patch() { python3 "$patcher" "$@"; }

merge=("${libonly[@]}" --mergeshards s1.shard,s2.shard,s3.shard)
step2=("${denovo[@]}" --chunk 2/3 --chunkstate e1.shard --chunksearches c2s1.shard,c2s2.shard
  --shardout e2.shard)
step3=("${denovo[@]}" --chunk 3/3 --chunkstate e1.shard,e2.shard
  --chunksearches c2s1.shard --shardout e3.shard)
search3=("${denovo[@]}" --chunk 3/3 --shard 1/2 --chunkstate e1.shard,e2.shard --shardout e3.shard)
search2x=("${denovo[@]}" --chunk 2/3 --shard 1/2 --chunkstate e1.shard --chunkindex x1.index
  --shardout new.shard)
search2x2=("${denovo[@]}" --chunk 2/3 --shard 1/2 --chunkstate e1.shard --chunkindex x2.index
  --shardout new.shard)
search2e=("${denovo[@]}" --chunk 2/3 --shard 1/2 --chunkstate e1.shard --chunkindex e1.shard
  --shardout new.shard)
search1x=("${denovo[@]}" --chunk 1/3 --shard 1/2 --chunkindex x1.index --shardout new.shard)
step2x_over=("${denovo[@]}" --chunk 2/3 --chunkstate e1.shard --chunksearches c2s1.shard,c2s2.shard
  --chunkindex x1.index --chunkindexout x1.index --shardout new.shard)
sum="damaged: its checksum does not match its contents"

# name | file | damage | message | the step (an array's name)
cases=(
  "bit in a library slice|s2.shard|flip s2.shard 300|s2.shard: $sum|merge"
  "bit in a slice's header|s1.shard|flip s1.shard 20|s1.shard: $sum|merge"
  "bit in a slice's count|s3.shard|flip s3.shard -14|s3.shard: $sum|merge"
  "bit in a slice's checksum|s3.shard|flip s3.shard -10|s3.shard: $sum|merge"
  "bit in a chunk outcome|e1.shard|flip e1.shard 400|e1.shard: $sum|step2"
  "bit in an outcome read by a search|e2.shard|flip e2.shard 500|e2.shard: $sum|search3"
  "bit in chunk searches|c2s2.shard|flip c2s2.shard 700|c2s2.shard: $sum|step2"
  "other layout|s2.shard|patch s2.shard layout 2|s2.shard has layout 2; this vexlin reads layout 4|merge"
  "word number|c2s2.shard|patch c2s2.shard word 4000000000|c2s2.shard: damaged (word)|step2"
  "entries searched|c2s1.shard|patch c2s1.shard entries 7|c2s1.shard searched 7 seeds|step2"
  "candidate count|c2s1.shard|patch c2s1.shard candidates 99999|c2s1.shard: damaged (candidate count)|step2"
  "visited count|c2s2.shard|patch c2s2.shard count 99999|c2s2.shard: damaged (candidate)|step2"
  "visited candidate|c2s2.shard|patch c2s2.shard visited 99999|c2s2.shard: damaged (candidate)|step2"
  "aligned entry|c2s2.shard|patch c2s2.shard aln 99999|c2s2.shard: damaged (alignment)|step2"
  "path letter|c2s2.shard|patch c2s2.shard path 88|c2s2.shard: damaged (a path holds letters|step2"
  "hit seed|s1.shard|patch s1.shard hit-seed 99999|s1.shard: names a seed that does not exist|merge"
  "hit strand|s1.shard|patch s1.shard hit-strand 120|s1.shard: damaged (strand)|merge"
  "hit identity|s1.shard|patch s1.shard hit-identity 7.5|s1.shard: damaged (identity)|merge"
  "hit path|s1.shard|patch s1.shard hit-path 68|s1.shard: damaged (a path does not span|merge"
  "outcome flag|e1.shard|patch e1.shard found 5|e1.shard: damaged (a flag is neither 0 nor 1)|step2"
  "state seed|e1.shard|patch e1.shard hit-seed 99999|e1.shard: names a seed that does not exist|step2"
  "shard out over the chunk state|e1.shard|true|--chunkstate e2.shard and --shardout e2.shard are the same file|step3_over"
  "shard out over a search file|c2s1.shard|true|--chunksearches c2s1.shard and --shardout c2s1.shard are the same file|step2_over"
  "log over a merged shard|s2.shard|true|--mergeshards s2.shard and --log s2.shard are the same file|merge_log"
  "bit in a word index|x1.index|flip x1.index 3000|x1.index: $sum|search2x"
  "word index of another chunk|x2.index|true|x2.index is the index through chunk 2/3|search2x2"
  "outcomes as a word index|e1.shard|true|e1.shard holds search outcomes|search2e"
  "word index before chunk 1|x1.index|true|--chunk 1/3 has no seeds before it|search1x"
  "word index entries|x1.index|patch x1.index index-entries 5|x1.index indexes 5 store entries|search2x"
  "word index list size|x1.index|patch x1.index list-size 4000000000|x1.index: damaged (list size)|search2x"
  "word index list place|x1.index|patch x1.index list-tail 4000000000|x1.index: damaged (list of word|search2x"
  "word index out over its input|x1.index|true|--chunkindex x1.index and --chunkindexout x1.index are the same file|step2x_over"
)
step3_over=("${denovo[@]}" --chunk 3/3 --chunkstate e1.shard,e2.shard --chunksearches c2s1.shard
  --shardout e2.shard)
step2_over=("${denovo[@]}" --chunk 2/3 --chunkstate e1.shard --chunksearches c2s1.shard,c2s2.shard
  --shardout c2s1.shard)
merge_log=("${merge[@]}" --log s2.shard)
for c in "${cases[@]}"; do
  IFS='|' read -r name file damage msg step <<<"$c"
  declare -n args=$step
  refused "$name" "$file" "$damage" "$msg" "${args[@]}"
  unset -n args
done
[ $fail = 0 ] && echo "every damaged shard file and shard file named as output was refused"
exit $fail

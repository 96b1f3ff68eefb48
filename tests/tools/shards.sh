#!/usr/bin/env bash
# Sharded runs give the bytes of one process, and the merge refuses shards
# that do not make up the run.
#   shards.sh EXE SNAKEFILE FASTA workflow   library search and de novo
#       clustering (also with coverage thresholds) through the workflow
#       (3 shards, 3 chunks), every result file compared with one process,
#       also after a change of options; the shipped config on the bundled
#       example with the build's program; the config's refusals before any
#       job; skipped (exit 77) only where
#       snakemake is not installed (CI installs it)
#   shards.sh EXE SNAKEFILE FASTA refusals   the merge's and the options'
#       refusals, each with its message, exit status 1 and no result file
set -euo pipefail
exe=$(realpath "$1")
snakefile=$(realpath "$2")
raw=$(realpath "$3")
mode=$4
if [ "$mode" = workflow ] && ! command -v snakemake >/dev/null; then
  echo "snakemake not installed (apt-get install snakemake): workflow runs skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Length-sorted 16S; the first 40 are the library of the search, the other
# 75 its queries.
"$exe" -q --sort "$raw" --output all.fa
awk '/^>/{n++} n<=40' all.fa >lib.fa
awk '/^>/{n++} n>40' all.fa >q.fa
fail=0

# The workflow in NAME/wf, then one process in NAME/one with the command
# line the merged record file names (both write res/...: the result files
# name themselves in their headers).
compare_run() { # name, config lines... (again with the same name: a rerun)
  local name=$1
  shift
  rm -rf "$name/one"
  mkdir -p "$name/one/res" "$name/wf"
  printf '%s\n' "vexlin: $exe" "outdir: res" "shards: 3" "chunks: 3" "$@" >"$name/wf/config.yaml"
  if ! (cd "$name/wf" && snakemake -s "$snakefile" --configfile config.yaml --cores 2 -q \
    >../snakemake.out 2>&1); then
    echo "FAIL $name: the workflow failed"
    tail -20 "$name/snakemake.out"
    fail=1
    return
  fi
  local cmd
  cmd=$(head -1 "$name/wf/res/run.vx" | sed 's/^# //')
  case "$cmd" in
  "$exe "*--input*) ;;
  *)
    echo "FAIL $name: header line: $cmd"
    fail=1
    return
    ;;
  esac
  case "$cmd" in
  *--shard* | *--chunk* | *--mergeshards*)
    echo "FAIL $name: the header names the shard options: $cmd"
    fail=1
    ;;
  esac
  (cd "$name/one" && eval "$cmd" 2>/dev/null) || {
    echo "FAIL $name: one process failed"
    fail=1
    return
  }
  local n=0
  for f in "$name"/one/res/*; do
    n=$((n + 1))
    cmp "$f" "$name/wf/res/$(basename "$f")" || {
      echo "FAIL $name: $(basename "$f") differs"
      fail=1
    }
  done
  for f in "$name"/wf/res/*; do
    [ -d "$f" ] || [ -e "$name/one/res/$(basename "$f")" ] || {
      echo "FAIL $name: the workflow wrote $(basename "$f"), one process did not"
      fail=1
    }
  done
  [ "$n" -ge 5 ] || {
    echo "FAIL $name: only $n result files"
    fail=1
  }
  grep -q '^H' "$name/one/res/run.vx" || {
    echo "FAIL $name: no hit in the results"
    fail=1
  }
}

if [ "$mode" = workflow ]; then
  compare_run libonly "input: $work/q.fa" "library: $work/lib.fa" "libonly: true" "identity: 0.9" \
    "options: --output_rejects --maxaccepts 2 --maxrejects 16" \
    "outputs: {vx: run.vx, fastapairs: pairs.fa, blastout: hits.txt, tabular: hits.tsv, clusters: clusters.tsv, summary: summary.json, summary_plots: plots}"
  # Other options in the same folder: new shards, the results of the new
  # options (the old shards would be refused by the merge).
  compare_run libonly "input: $work/q.fa" "library: $work/lib.fa" "libonly: true" "identity: 0.95" \
    "options: --maxaccepts 2 --maxrejects 16" \
    "outputs: {vx: run.vx, fastapairs: pairs.fa, blastout: hits.txt, tabular: hits.tsv, clusters: clusters.tsv, summary: summary.json, summary_plots: plots}"
  [ "$(ls libonly/wf/res/shards | wc -l)" = 2 ] || {
    echo "FAIL libonly: not one shard folder per set of options: $(ls libonly/wf/res/shards)"
    fail=1
  }
  # Seeds of earlier chunks and of the same chunk catch later queries; the
  # search jobs run two threads each.
  compare_run denovo "input: $work/all.fa" "library: ''" "identity: 0.97" "threads: 2" \
    "options: --rev --allhits --maxaccepts 3" \
    "outputs: {vx: run.vx, blastout: hits.txt, reps: reps.fa, clstr: run.clstr, summary: summary.json}"
  # Coverage thresholds reject pairs in the chunks' searches and steps alike.
  compare_run coverage "input: $work/all.fa" "library: ''" "identity: 0.97" "threads: 2" \
    "options: --rev --cov_short 0.99 --cov_long 0.98" \
    "outputs: {vx: run.vx, tabular: hits.tsv, reps: reps.fa, clusters: clusters.tsv, summary: summary.json}"
  # Every chunk holds new seeds and hits.
  for j in 1 2 3; do
    compgen -G "denovo/wf/res/shards/*/e$j.shard" >/dev/null || {
      echo "FAIL denovo: no outcome file of chunk $j"
      fail=1
    }
  done
  [ "$(grep -c '^S' denovo/one/res/run.vx)" -gt 20 ] || {
    echo "FAIL denovo: too few clusters to span the chunks"
    fail=1
  }

  # The shipped config, run as the README says from the top of a source tree
  # whose build folder holds the program (not on PATH), on the bundled
  # example: the results of one process.
  src=$(dirname "$(dirname "$snakefile")")
  mkdir -p example/build example/one/build/sharded_example
  cp -r "$(dirname "$snakefile")" example/workflow
  ln -s "$src/examples" example/examples
  ln -s "$exe" example/build/vexlin
  if ! (cd example && snakemake -s workflow/Snakefile --configfile workflow/config.yaml --cores 2 -q \
    >../example.out 2>&1); then
    echo "FAIL example: the shipped config failed"
    tail -20 example.out
    fail=1
  else
    cp example/build/sharded_example/input_sorted.fa example/one/build/sharded_example/
    cmd=$(head -1 example/build/sharded_example/run.vx | sed 's/^# //')
    (cd example/one && eval "$cmd" 2>/dev/null) || {
      echo "FAIL example: one process failed: $cmd"
      fail=1
    }
    n=0
    for f in example/one/build/sharded_example/*; do
      n=$((n + 1))
      cmp "$f" "example/build/sharded_example/$(basename "$f")" || fail=1
    done
    [ "$n" = 7 ] || {
      echo "FAIL example: $n files, not the sorted input and six results"
      fail=1
    }
  fi

  # A config the workflow refuses before any job, with its message.
  # name | config lines (";" between them) | message
  refusals=(
    "no input|input: nothing.fa|input: 'nothing.fa' is not a file"
    "no library|input: q.fa;library: none.fa|library: 'none.fa' is not a file"
    "no program|vexlin: $work/absent/vexlin;input: q.fa|is not a file nor a program on PATH"
    "program not vexlin|vexlin: /bin/false;input: q.fa|does not run as vexlin"
    "identity|input: q.fa;identity: 97|identity must be a fraction from 0 to 1"
    "shards|input: q.fa;shards: 0|shards must be a whole number of at least 1"
    "unknown key|input: q.fa;shard: 2|unknown key(s) shard"
    "result option|input: q.fa;outputs: {vxx: a.vx}|'vxx' is not a result option"
    "part option|input: q.fa;options: --shard 1/2|options: --shard is set by the workflow"
    "result file in options|input: q.fa;options: --reps r.fa|options: --reps names a result file"
  )
  mkdir refuse
  cp q.fa refuse/
  for c in "${refusals[@]}"; do
    IFS='|' read -r name lines msg <<<"$c"
    {
      case "$lines" in vexlin:*) ;; *) echo "vexlin: $exe" ;; esac
      echo "outdir: res"
      tr ';' '\n' <<<"$lines"
    } >refuse/config.yaml
    rm -rf refuse/res
    if (cd refuse && snakemake -s "$snakefile" --configfile config.yaml --cores 2 -q >out.txt 2>&1); then
      echo "FAIL config $name: the workflow ran"
      fail=1
    elif ! grep -qF -- "$msg" refuse/out.txt; then
      echo "FAIL config $name: message not found: $msg"
      sed 's/^/  /' refuse/out.txt | head -10
      fail=1
    elif [ -e refuse/res ]; then
      echo "FAIL config $name: a job ran before the refusal"
      fail=1
    fi
  done
  [ $fail = 0 ] && echo "workflow runs: same bytes as one process"
  exit $fail
fi

# ---- Refusals ----
run_args=(--input q.fa --lib lib.fa --libonly --id 0.9 --vx out.vx)
for i in 1 2 3; do "$exe" -q "${run_args[@]}" --shard $i/3 --shardout s$i.shard; done
"$exe" -q "${run_args[@]}" --shard 1/2 --shardout half1.shard
"$exe" -q --input q.fa --lib lib.fa --libonly --id 0.95 --vx out.vx --shard 2/3 --shardout otherid.shard
# The same file names with one letter changed (a re-run after an edit).
mkdir alt altlib
sed '2s/A/C/' q.fa >alt/q.fa
cp lib.fa alt/
(cd alt && "$exe" -q "${run_args[@]}" --shard 2/3 --shardout ../otherinput.shard)
sed '2s/A/C/' lib.fa >altlib/lib.fa
cp q.fa altlib/
(cd altlib && "$exe" -q "${run_args[@]}" --shard 2/3 --shardout ../otherlib.shard)
head -c 200 s2.shard >cut.shard
printf 'not a shard\n' >text.shard
"$exe" -q --input all.fa --id 0.9 --vx out.vx --chunk 1/2 --shard 1/1 --shardout search.shard

# name | further options | message expected on standard error
cases=(
  "missing slice|--mergeshards s1.shard,s3.shard|Slice 2/3 is missing"
  "slice twice|--mergeshards s1.shard,s2.shard,s2.shard,s3.shard|holds slice 2/3, as s2.shard does: a slice given twice"
  "other input|--mergeshards s1.shard,otherinput.shard,s3.shard|otherinput.shard is of another input"
  "other input first|--mergeshards otherinput.shard,s1.shard,s3.shard|otherinput.shard is of another input"
  "other library|--mergeshards s1.shard,otherlib.shard,s3.shard|otherlib.shard is of another library"
  "other options|--mergeshards s1.shard,otherid.shard,s3.shard|otherid.shard was made with other options"
  "other slice count|--mergeshards half1.shard,s2.shard,s3.shard|s2.shard is slice 2 of 3; this step joins 2 slices"
  "cut short|--mergeshards s1.shard,cut.shard,s3.shard|cut.shard: truncated or damaged"
  "not a shard|--mergeshards s1.shard,text.shard,s3.shard|text.shard: not a shard file"
  "search records|--mergeshards search.shard|search.shard holds the search records of a chunk"
  "slice zero|--shard 0/3 --shardout x.shard|--shard: '0/3' is not i/N"
  "slice past N|--shard 4/3 --shardout x.shard|--shard: '4/3' is not i/N"
  "slice not a pair|--shard 2 --shardout x.shard|--shard: '2' is not i/N"
  "slice with more|--shard 1/3x --shardout x.shard|--shard: '1/3x' is not i/N"
  "no shard file|--shard 1/3|--shard needs --shardout"
  "merge with a slice|--mergeshards s1.shard --shard 1/3|--mergeshards joins finished shards"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name extra msg <<<"$c"
  rm -f out.vx x.shard
  set +e
  # shellcheck disable=SC2086
  "$exe" -q "${run_args[@]}" $extra >stdout 2>stderr
  rc=$?
  set -e
  if [ $rc != 1 ]; then
    echo "FAIL $name: exit status $rc, not 1"
    fail=1
  elif ! grep -qF -- "$msg" stderr; then
    echo "FAIL $name: message not found: $msg"
    sed 's/^/  /' stderr
    fail=1
  elif [ -e out.vx ] || [ -e x.shard ] || compgen -G '*.tmp.*' >/dev/null; then
    echo "FAIL $name: a result file was left"
    fail=1
  fi
done

# A de novo run is cut into chunks, not slices.
set +e
"$exe" -q --input all.fa --id 0.9 --vx out.vx --shard 1/3 --shardout x.shard 2>stderr
rc=$?
set -e
if [ $rc != 1 ] || ! grep -qF -- "--shard alone needs --libonly" stderr; then
  echo "FAIL de novo slice: not refused"
  fail=1
fi

# The right files, in any order, make the run's records.
"$exe" -q "${run_args[@]}" --mergeshards s3.shard,s1.shard,s2.shard
"$exe" -q --input q.fa --lib lib.fa --libonly --id 0.9 --vx one.vx
[ "$(tail -n +2 out.vx)" = "$(tail -n +2 one.vx)" ] || {
  echo "FAIL merge in any order"
  fail=1
}
# A shard's identity holds the options that shape the results, not the
# names of result files: jobs that name none, or others, merge into any.
"$exe" -q --input q.fa --lib lib.fa --libonly --id 0.9 --shard 1/3 --shardout n1.shard
"$exe" -q --input q.fa --lib lib.fa --libonly --id 0.9 --vx a.vx --shard 2/3 --shardout n2.shard
"$exe" -q --input q.fa --lib lib.fa --libonly --id 0.9 --blastout a.txt --shard 3/3 --shardout n3.shard
if ! "$exe" -q --input q.fa --lib lib.fa --libonly --id 0.9 --vx b.vx --mergeshards n1.shard,n2.shard,n3.shard; then
  echo "FAIL merge of shards that name other result files"
  fail=1
elif [ "$(tail -n +2 b.vx)" != "$(tail -n +2 one.vx)" ]; then
  echo "FAIL merge of shards that name other result files: other records"
  fail=1
fi
if [ -e a.vx ] || [ -e a.txt ]; then
  echo "FAIL a shard job wrote a result file"
  fail=1
fi
[ $fail = 0 ] && echo "every refusal stopped the run with its message"
exit $fail

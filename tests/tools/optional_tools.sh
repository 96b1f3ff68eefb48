#!/usr/bin/env bash
# A test that needs an optional tool reports its absence as a skip, never a
# failure: each such test, run as ctest runs it (its command from ctest's
# own listing) with its tool hidden, exits with the SKIP_RETURN_CODE it is
# registered with, and says which tool it misses.
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && ctest --show-only=json-v1) >"$work/tests.json"

# Python modules are hidden by a module of the same name that refuses to
# load; programs by a PATH of links to every other program.
hide_module() { # name -> a PYTHONPATH folder whose module of that name refuses to load
  mkdir "$work/py-$1"
  echo "raise ImportError('hidden by the test', name='$1')" >"$work/py-$1/$1.py"
  echo "$work/py-$1"
}
hide_program() { # name -> a PATH without it
  local dir=$work/path-$1 d
  mkdir "$dir"
  IFS=: read -ra dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    # The first of a name along PATH wins, as for the shell.
    [ -d "$d" ] && ln -s "$d"/* "$dir/" 2>/dev/null || true
  done
  rm -f "$dir/$1"
  echo "$dir"
}

# test | what is hidden (py:MODULE or program:NAME) | word the skip names
cases=(
  "guide_newick_read_back|py:dendropy|dendropy"
  "guide_newick_read_back|py:Bio|Bio"
  "tools_sharded_workflow_same_bytes|program:snakemake|snakemake"
  "tools_summary_plots_multiqc|program:multiqc|multiqc"
  "tools_install_tree|program:man|man-db"
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name hidden word <<<"$c"
  /usr/bin/python3 - "$work/tests.json" "$name" >"$work/cmd" <<'PY'
import json, sys
for t in json.load(open(sys.argv[1]))["tests"]:
    if t["name"] == sys.argv[2]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        print(props.get("SKIP_RETURN_CODE", "none"))
        print("\0".join(t["command"]), end="")
PY
  code=$(head -1 "$work/cmd")
  if [ -z "$code" ]; then
    echo "FAIL $name: not among ctest's tests"; status=1; continue
  fi
  mapfile -d '' -t cmd < <(tail -n +2 "$work/cmd")
  case $hidden in
  py:*) env=(PYTHONPATH="$(hide_module "${hidden#py:}")") ;;
  program:*) env=(PATH="$(hide_program "${hidden#program:}")") ;;
  esac
  rc=0
  (cd "$work" && env -u CI "${env[@]}" "${cmd[@]}") >"$work/out" 2>&1 || rc=$?
  if [ "$code" != 77 ]; then
    echo "FAIL $name: registered with SKIP_RETURN_CODE $code, not 77"; status=1
  elif [ "$rc" != 77 ]; then
    echo "FAIL $name without $word: exit status $rc, not 77: $(head -3 "$work/out")"; status=1
  elif ! grep -q "$word" "$work/out"; then
    echo "FAIL $name without $word: the skip does not name it: $(head -3 "$work/out")"; status=1
  fi
done
exit $status

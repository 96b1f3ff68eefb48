#!/usr/bin/env bash
# The de novo chimera search refuses a bad size field and a bad
# --parent_abundance: exit status 1, a message naming the fault, and no
# report left behind (an earlier report stays as it was).
#   chime_abundance_refusals.sh VEXLIN
set -u
exe=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

seq=ACGTTGCATGCCATGGATCCAGTTGACCTGAAGGCTTAACCGGATTCAGCATGCAT
# Rows: name | label of the second record | options | a line the message holds
rows=(
  "size not a number|r2;size=abc||Invalid ;size= (not a whole number) in label: r2;size=abc"
  "size zero|r2;size=0||Invalid ;size=0 in label: r2;size=0 (a size is 1 or more)"
  "size empty|r2;size=;x=1||Empty ;size= in label: r2;size=;x=1"
  "two sizes|r2;size=3;size=4||Label has two size fields: r2;size=3;size=4"
  "size too large|r2;size=18446744073709551616||Invalid ;size= (too large) in label: r2;size=18446744073709551616"
  "bad size with the ratio given|r2;size=-3|--parent_abundance 1|Invalid ;size= (not a whole number) in label: r2;size=-3"
  "ratio zero|r2;size=3|--parent_abundance 0|--parent_abundance must be more than 0"
  "ratio negative|r2;size=3|--parent_abundance -1|Option --parent_abundance: '-1' is not a number of 0 or more"
  "ratio not a number|r2;size=3|--parent_abundance two|Option --parent_abundance: 'two' is not a number of 0 or more"
  "ratio with a library|r2;size=3|--parent_abundance 2 --lib in.fa|--parent_abundance is for a search without --lib (de novo)"
)
failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r name label opts message <<<"$row"
  printf '>r1;size=10\n%s\n>%s\n%s\n' "$seq" "$label" "$seq" >in.fa
  echo "earlier report" >report.txt
  # shellcheck disable=SC2086
  "$exe" --quiet --tandor in.fa --report report.txt $opts >out.txt 2>err.txt
  rc=$?
  fault=""
  [ "$rc" -eq 1 ] || fault="exit status $rc"
  grep -qxF -- "$message" err.txt || fault="$fault; no line: $message"
  [ "$(cat report.txt)" = "earlier report" ] || fault="$fault; report changed"
  [ -z "$(ls | grep -v -x -e in.fa -e report.txt -e out.txt -e err.txt)" ] || fault="$fault; files left: $(ls)"
  if [ -n "$fault" ]; then
    echo "FAILED $name: $fault"; cat err.txt; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "every refusal as expected (${#rows[@]} rows)"
[ "$failures" -eq 0 ]

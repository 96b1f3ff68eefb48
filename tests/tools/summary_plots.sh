#!/usr/bin/env bash
# The plot files of --summary_plots: valid JSON report sections whose numbers
# are the run summary's distributions.
#   summary_plots.sh EXE FASTA           checks the files
#   summary_plots.sh EXE FASTA multiqc   also has MultiQC read the folder and
#                                        checks that its report shows the
#                                        summary table and both plots as
#                                        three sections; skipped (exit 77)
#                                        where multiqc is not installed (CI
#                                        does not install it: it brings a
#                                        large dependency tree)
set -euo pipefail
exe=$(realpath "$1")
raw=$(realpath "$2")
mode=${3:-files}
if [ "$mode" = multiqc ] && ! command -v multiqc >/dev/null; then
  echo "multiqc not installed (apt-get install multiqc): report check skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$exe" -q --sort "$raw" --output sorted.fa
mkdir report_in
"$exe" -q --input sorted.fa --id 0.97 --summary report_in/run_mqc.json --summary_plots report_in/run

/usr/bin/python3 - report_in <<'PY'
import json, sys
d = sys.argv[1]
summary = json.load(open(d + "/run_mqc.json"))
sizes = json.load(open(d + "/run_cluster_sizes_mqc.json"))
ident = json.load(open(d + "/run_identity_mqc.json"))
bad = []
def check(cond, what):
    if not cond: bad.append(what)
check(sizes["plot_type"] == "bargraph", "size plot type")
check(ident["plot_type"] == "linegraph", "identity plot type")
ids = {summary["id"], sizes["id"], ident["id"]}
check(len(ids) == 3, "section ids not distinct: %s" % ids)
for sec in (sizes, ident):
    check(sec["section_name"] and sec["description"], sec["id"] + " lacks name or description")
    check(sec["pconfig"].get("ylab") and sec["pconfig"].get("id"), sec["id"] + " lacks axis label or plot id")
    check(list(sec["data"]) == list(summary["data"]), sec["id"] + " run names differ from the summary's")
run = next(iter(summary["data"]))
# The plot bins the summary's sizes: 1, 2, 3-5, 6-10, 11-20, 21-50, ...
def size_bin(n):
    below, decade = 0, 1
    while True:
        for top in (decade, 2 * decade, 5 * decade):
            if top >= n:
                return str(top) if below + 1 == top else f"{below + 1}-{top}"
            below = top
        decade *= 10
binned = {}
for size, count in sorted(summary["cluster_sizes"].items(), key=lambda kv: int(kv[0])):
    binned[size_bin(int(size))] = binned.get(size_bin(int(size)), 0) + count
check(sizes["data"][run] == binned, "size bins %s are not the summary's sizes %s binned" % (sizes["data"][run], binned))
check(len(binned) < len(summary["cluster_sizes"]), "fixture has too few sizes to show the bins")
check(sum(sizes["data"][run].values()) == summary["data"][run]["clusters"], "size plot does not add up to the clusters")
hist = ident["data"][run]
check({k: v for k, v in hist.items() if v} == summary["identity_histogram"], "identity bins differ from the summary")
check(sum(hist.values()) == summary["data"][run]["hits"], "identity plot does not add up to the hits")
bins = [int(k) for k in hist]
check(bins == list(range(bins[0], 101)), "identity bins not consecutive up to 100: %s" % bins)
check(summary["data"][run]["hits"] > 0 and len(summary["cluster_sizes"]) > 1, "fixture too small to show anything")
for b in bad: print(b)
sys.exit(1 if bad else 0)
PY

[ "$mode" = multiqc ] || exit 0
multiqc -q -f --cl-config "no_version_check: true" -o report report_in >multiqc.out 2>&1 ||
  { cat multiqc.out; exit 1; }
status=0
for id in vexlin_cluster_summary vexlin_cluster_sizes vexlin_identity; do
  grep -q "id=\"mqc-module-section-$id\"" report/multiqc_report.html || { echo "report lacks section $id"; status=1; }
done
for plot in vexlin_cluster_sizes_plot vexlin_identity_plot; do
  [ -s "report/multiqc_data/multiqc_$plot.txt" ] || { echo "report data lacks $plot"; status=1; }
done
exit $status

#!/usr/bin/env python3
"""Builds guide trees of real 16S records, whose labels hold spaces, commas,
semicolons, colons, brackets, parentheses and quotes, and reads each tree back
with two independent Newick readers. Every leaf must come back once, with its
label exactly as in the input.

Biopython's reader takes a quoted label up to the next quote, so a label with
a doubled inner quote comes back from it in pieces: for those labels it only
has to find the one leaf. DendroPy reads doubled quotes as the Newick rules
say, and must give every label back whole."""
import collections
import io
import os
import subprocess
import sys
import tempfile

# Both readers are optional tools: where one is missing the test is skipped
# (exit 77), naming it, except under CI, which installs them.
missing = []
try:
    import dendropy
except ImportError:
    missing.append("dendropy (apt-get install python3-dendropy)")
try:
    from Bio import Phylo
except ImportError:
    missing.append("Bio (apt-get install python3-biopython)")
if missing:
    print("skipped: Python module not installed: " + ", ".join(missing))
    sys.exit(1 if os.environ.get("CI") else 77)

exe, fasta = sys.argv[1], sys.argv[2]
labels = [line[1:].rstrip("\n") for line in open(fasta) if line.startswith(">")]


def biopython_leaves(text):
    trees = list(Phylo.parse(io.StringIO(text), "newick"))
    if len(trees) != 1:
        return [f"<{len(trees)} trees>"]
    return [leaf.name for leaf in trees[0].get_terminals()]


def dendropy_leaves(text):
    taxa = dendropy.TaxonNamespace(is_case_sensitive=True)
    tree = dendropy.Tree.get(data=text, schema="newick", taxon_namespace=taxa,
                             preserve_underscores=True, case_sensitive_taxon_labels=True)
    return [leaf.taxon.label for leaf in tree.leaf_node_iter()]


def compare(name, got, want):
    if collections.Counter(got) == collections.Counter(want):
        return True
    print(f"{name}: {len(got)} leaves read back, {len(want)} expected; differing labels:")
    for l in sorted(set(got) ^ set(want)):
        print("  ", repr(l))
    return False


cases = [
    ("whole labels", [], labels),
    ("--trunclabels", ["--trunclabels"], [l.split()[0] for l in labels]),
    ("--nofastalign --linkage biased", ["--nofastalign", "--linkage", "biased"], labels),
]
ok = True
with tempfile.TemporaryDirectory() as work:
    for name, extra, want in cases:
        out = os.path.join(work, "tree.nwk")
        subprocess.run([exe, "-q", "--guide", fasta, "--output", out] + extra, check=True)
        text = open(out).read()
        ok &= compare(name + ", DendroPy", dendropy_leaves(text), want)
        got = biopython_leaves(text)
        ok &= compare(name + ", Biopython, labels without quotes",
                      [l for l in got if l in want and "'" not in l],
                      [l for l in want if "'" not in l])
        if len(got) != len(want):
            print(f"{name}, Biopython: {len(got)} leaves read back, {len(want)} expected")
            ok = False
        print(f"{name}: {len(want)} leaves checked")
sys.exit(0 if ok else 1)

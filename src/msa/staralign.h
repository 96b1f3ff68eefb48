// Star alignment of clusters, from the annotated FASTA of --vx2fasta.
//
// Input records are labelled "<cluster>|*|<label>" (the seed, letters in
// upper case) or "<cluster>|<pct>%|<label>" (a member). A member's letters
// carry its alignment to the seed: an upper-case letter is aligned to the
// next seed letter, "-" stands for a seed letter the member lacks, a
// lower-case letter is inserted before the next seed letter (or after the
// last). A cluster is a run of consecutive records with the same leading
// number and exactly one seed.
//
// Each insertion block is made as wide as the widest insertion there, so
// every row of a cluster has the seed length plus the total insertion
// width: inserted letters stand left-aligned in their block and "." fills
// the rest. Members are written in input order, then the seed, whose
// letters are lower case where some member differs from it. A cluster with
// more than --maxinsert insertion columns (1,024 by default, 0 for no limit)
// is skipped with a log line, and the command ends with a warning that
// counts the skipped clusters and their records.
// The command is CmdStarAlign (--staralign).
#pragma once

#include <cstdio>

#include "seqs/seqdb.h"

// Aligns and writes the cluster ClusterNr made of records SeqIndexFrom ..
// SeqIndexTo (inclusive) of DB. Fatal: "> 1 seed found in cluster %u %u,
// %u (%u-%u)", "No seed found in cluster %u", "Invalid character '%c' in
// '%s' (expected letters or '-')" for any other character in a record, and
// the assertion "SeedPos == SeedL" for a record whose upper-case letters and
// "-" do not number exactly the seed's letters. Every check is made before
// the first row is written, so a failing cluster writes nothing. Returns
// false for a cluster skipped for its insertion width: more than MaxInsert
// insertion columns (--maxinsert; 0 for no limit).
bool StarAlignCluster(FILE *f, const SeqDB &DB, unsigned ClusterNr, unsigned SeqIndexFrom,
                      unsigned SeqIndexTo, unsigned MaxInsert);

// Checks every cluster of DB as StarAlignCluster would (same fatal errors)
// without writing anything.
void CheckStarClusters(const SeqDB &DB);

// Aligns and writes every cluster of DB in input order; a cluster is a run of
// consecutive records with the same leading number. Sets the clusters
// skipped for their insertion width and the records in them. With more than
// one thread, clusters are aligned in parallel, a block at a time, and
// written, logged and shown in the progress in input order: the output is
// the same for any ThreadCount.
void StarAlignClusters(FILE *f, const SeqDB &DB, unsigned MaxInsert, unsigned ThreadCount,
                       unsigned &SkippedClusters, unsigned &SkippedSeqs);

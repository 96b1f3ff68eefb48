// The guide tree's distances: every pair of a sequence set is aligned and
// its identity becomes a Kimura distance in a triangle that UPGMA (upgma.h)
// turns into a tree. The command is CmdGuide (--guide).
#pragma once

#include <string>

#include "tree/upgma.h"

class SeqDB;
class PWA;
struct AlnParams;
struct AlnHeuristics;

// --linkage text to its LINKAGE: empty or "avg", "min", "max", "biased"
// (case-sensitive). Anything else is fatal "Invalid --linkage".
LINKAGE LinkageFromStr(const std::string &s);

// A distance triangle (TriangleSubscript) for SeqCount rows, released with
// free(). Fatal "Out of memory, distance matrix of ..." when it cannot be had.
float *AllocTriangle(unsigned SeqCount);

// Aligns every pair i < j of DB under AP and AH and stores KimuraDist of the
// pair's identity (IdPrefix as --idprefix) in Dist; a pair rejected by its
// HSP identity has identity 0. The rows i are shared out over ThreadCount
// threads (ParallelFor), each thread aligning with its own aligner; every
// pair's result is the same for any thread count.
//   @param Aligners     ThreadCount initialised aligners, one per thread
//   @param Labels       DB's labels by sequence index
//   @param Dist         the triangle of DB's sequence count, written
void AlignAllPairs(const SeqDB &DB, const AlnParams &AP, const AlnHeuristics &AH, unsigned IdPrefix,
                   PWA *Aligners, unsigned ThreadCount, const char *const *Labels, float *Dist);

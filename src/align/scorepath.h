// What a path is worth: its score under an AlnParams (the quantity the
// aligners maximise) and its fractional identity (the quantity every
// clustering and search decision uses).
#pragma once

#include "align/alnparams.h"
#include "frame/myutils.h"

// Score of Path over the segments A[0 .. SA-1] and B[0 .. SB-1]: substitution
// scores of the M columns plus, for each run of gap columns, the open value
// for its first column and the extension value for the others, taking the
// left terminal values before the first letter of the gapped sequence and
// the right terminal values after its last. The path must cover both
// segments exactly (fatal otherwise).
float ScorePath(const byte *A, unsigned SA, const byte *B, unsigned SB, const AlnParams &AP,
                const char *Path);

// Identical aligned letters (case ignored) over the length of the shorter
// aligned sequence; A and B point at the first aligned letters. 0 for a null
// or empty path, and 0 when IdPrefix is not 0 and the first IdPrefix columns
// are not all identical M columns (--idprefix).
double GetFractIdGivenPath(const byte *A, const byte *B, const char *Path, unsigned IdPrefix);

// The letters of A and of B that Path aligns: those from its first to its
// last M column, terminal gap columns left out. Both 0 without an M column.
void GetCoveredLetters(const char *Path, unsigned &CoveredA, unsigned &CoveredB);

// Whether Path (over the whole of A, of length LA, and B, of length LB)
// covers at least CovShort of the shorter sequence and at least CovLong of
// the longer one; of two sequences of equal length each is held to both.
bool PathCovers(const char *Path, unsigned LA, unsigned LB, double CovShort, double CovLong);

// An upper bound on the identical columns of an alignment, far cheaper than
// the alignment itself: callers that only need to know whether a pair can
// reach an identity threshold skip the dynamic programming of pairs that
// cannot.
//
// The identical columns of any path (letters equal ignoring case, as in
// GetFractIdGivenPath) form a common subsequence of the two segments whose
// pairs all lie on the cells the path visits. So the longest common
// subsequence built only from cells of the band bounds them from above, for
// every path the banded aligners can return. It is computed bit-parallel,
// 64 columns of B per machine word, visiting only the words that hold the
// band of each row.
#pragma once

#include "frame/myutils.h"

// Longest common subsequence (bytes equal ignoring case) of A[0..SA-1] and
// B[0..SB-1] that pairs only cells (i, j) whose diagonal SA - i + j lies in
// [DiagLo, DiagHi] (1 .. SA + SB - 1 is the whole rectangle).
//   @param A, SA   first segment and its length
//   @param B, SB   second segment and its length
//   @param DiagLo  lowest diagonal that may pair letters
//   @param DiagHi  highest diagonal that may pair letters
//   @param Need    0, or the count the caller needs: once the rows left
//                  cannot bring the count up to Need, the computation stops
//                  and returns an upper bound below Need (so every result is
//                  an upper bound, and exact when it is at least Need)
// Grow-only process-wide buffers; allocates nothing once warmed up.
unsigned MaxIdsInBand(const byte *A, unsigned SA, const byte *B, unsigned SB, unsigned DiagLo,
                      unsigned DiagHi, unsigned Need = 0);

// Identical columns (letters equal ignoring case) of Path, which aligns A
// from its first letter against B from its first letter.
unsigned CountIdsOnPath(const byte *A, const byte *B, const char *Path);

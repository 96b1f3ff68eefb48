// Merges two query-anchored global alignments (query against parent A,
// query against parent B) into one three-row alignment.
#pragma once

#include <string>
#include "frame/myutils.h"

// Paths use M, D, I with the query as first sequence (D: query letter against
// a gap, I: parent letter against a gap); each covers both sequences fully.
// Q3, A3 and B3 are cleared, then filled with rows of equal length ('-' for
// gaps). An insertion block is as wide as the larger parent insertion at that
// query position; each parent's inserted letters stand left-aligned in it.
// Inconsistent paths stop the program with an assertion.
void Make3Way(const byte *Q, unsigned QL, const byte *A, unsigned AL, const char *PathQA,
              const byte *B, unsigned BL, const char *PathQB, std::string &Q3, std::string &A3,
              std::string &B3);

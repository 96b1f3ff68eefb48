// BLAST tabular hits (--tabular): one line per hit with the twelve standard
// columns, tab-separated, no header: query, target, percent identity,
// alignment length, mismatches, gap opens, query start and end, target
// start and end, e-value and bit score.
//
// The alignment of a line is the hit's path without its terminal gap
// columns. Coordinates are 1-based and inclusive; a minus-strand hit gives
// the target's coordinates on its plus strand, start above end. The
// identity is identical columns over all columns, gaps included, in
// percent. The raw score adds the substitution scores and the internal gap
// scores of the alignment; bit score and e-value follow from it by the
// Karlin-Altschul statistics of the scoring (align/karlin.h) in the search
// space of the pair: query length times target length.
#pragma once

#include <cstdio>

#include "align/alnparams.h"
#include "align/karlin.h"
#include "search/searchhit.h"

// The columns of one hit.
struct TabularRow {
  unsigned Columns = 0;  // alignment length
  unsigned Ids = 0;
  unsigned Mismatches = 0;
  unsigned GapOpens = 0;  // runs of gap columns (a D run next to an I run is two)
  unsigned QueryStart = 0, QueryEnd = 0;
  unsigned TargetStart = 0, TargetEnd = 0;
  double Score = 0.0;  // raw score

  double PctId() const { return Columns == 0 ? 0.0 : 100.0 * Ids / Columns; }
};

// The row of an accepted hit; false when it has no alignment (a reject, or
// a path without an M column).
bool GetTabularRow(const SearchHit &Hit, const AlnParams &AP, TabularRow &Row);

// The e-value and the bit score as BLAST's tabular output prints them.
void FormatEValue(double E, char *Buf, size_t Size);
void FormatBitScore(double Bits, char *Buf, size_t Size);

// The line of one hit (nothing for a hit without alignment). The labels are
// cut at their first white space. Does nothing when f is null.
void WriteTabularHit(FILE *f, const SearchHit &Hit, const AlnParams &AP, const KarlinParams &KP);

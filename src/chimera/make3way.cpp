#include "chimera/make3way.h"

#include <algorithm>
#include <vector>

namespace {

// Parent letters inserted just before each query position (index QL: after
// the last query letter). Grow-only, one set per thread, reused by every
// trio that thread scores.
thread_local std::vector<unsigned> g_InsertCountsA;
thread_local std::vector<unsigned> g_InsertCountsB;
thread_local std::vector<unsigned> g_InsertCounts;

// The texts of a parent row's checks name that row's own counters.
struct ParentRowChecks {
  const char *InsertFits;  // inserted letters fit the block
  const char *PosInside;   // a parent letter is left to take
  const char *PosAtEnd;    // the whole parent was used
};
const ParentRowChecks RowA = {"is <= isq", "APos < AL", "APos == AL"};
const ParentRowChecks RowB = {"is <= InsertCounts[QPos]", "BPos < BL", "BPos == BL"};

inline void Check(bool Ok, const char *Text, unsigned Line) {
  if (!Ok) AssertFailed(Text, "make3way", Line);
}

void CountInserts(const char *Path, unsigned QL, std::vector<unsigned> &Counts) {
  Counts.assign(QL + 1, 0);
  unsigned QPos = 0;
  for (const char *p = Path; *p; ++p) {
    char c = *p;
    if (c == 'M' || c == 'D') {
      ++QPos;
      continue;
    }
    asserta(c == 'I', "make3way", __LINE__);
    asserta(QPos <= QL, "make3way", __LINE__);
    ++Counts[QPos];
  }
}

void MakeParentRow(const char *Path, unsigned QL, const byte *P, unsigned PL,
                   const ParentRowChecks &Checks, std::string &P3) {
  const std::vector<unsigned> &InsertCounts = g_InsertCounts;
  unsigned QPos = 0;
  unsigned PPos = 0;
  unsigned is = 0;  // parent letters inserted before the current query letter
  for (const char *p = Path; *p; ++p) {
    char c = *p;
    if (c == 'M' || c == 'D') {
      // A path with more query letters than the query would read past the
      // insertion counts.
      asserta(QPos < QL, "make3way", __LINE__);
      unsigned isq = InsertCounts[QPos];
      Check(is <= isq, Checks.InsertFits, __LINE__);
      P3.append(isq - is, '-');
      ++QPos;
      is = 0;
      if (c == 'M') {
        Check(PPos < PL, Checks.PosInside, __LINE__);
        P3.push_back(char(P[PPos++]));
      } else
        P3.push_back('-');
    } else {
      Check(PPos < PL, Checks.PosInside, __LINE__);
      P3.push_back(char(P[PPos++]));
      ++is;
    }
  }
  asserta(is <= InsertCounts[QL], "make3way", __LINE__);
  P3.append(InsertCounts[QL] - is, '-');
  asserta(QPos == QL, "make3way", __LINE__);
  Check(PPos == PL, Checks.PosAtEnd, __LINE__);
}

}  // namespace

void Make3Way(const byte *Q, unsigned QL, const byte *A, unsigned AL, const char *PathQA,
              const byte *B, unsigned BL, const char *PathQB, std::string &Q3, std::string &A3,
              std::string &B3) {
  Q3.clear();
  A3.clear();
  B3.clear();

  CountInserts(PathQA, QL, g_InsertCountsA);
  CountInserts(PathQB, QL, g_InsertCountsB);
  g_InsertCounts.resize(QL + 1);
  for (unsigned p = 0; p <= QL; ++p)
    g_InsertCounts[p] = std::max(g_InsertCountsA[p], g_InsertCountsB[p]);

  for (unsigned p = 0; p < QL; ++p) {
    Q3.append(g_InsertCounts[p], '-');
    Q3.push_back(char(Q[p]));
  }
  Q3.append(g_InsertCounts[QL], '-');

  MakeParentRow(PathQA, QL, A, AL, RowA, A3);
  MakeParentRow(PathQB, QL, B, BL, RowB, B3);

  asserta(SIZE(Q3) == SIZE(A3), "make3way", __LINE__);
  asserta(SIZE(Q3) == SIZE(B3), "make3way", __LINE__);
}

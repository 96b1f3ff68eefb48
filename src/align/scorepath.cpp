#include "align/scorepath.h"

#include <algorithm>

// ASCII only: bytes outside a-z, including values above 127, are returned unchanged.
static inline byte ToUpper(byte c) { return (c >= 'a' && c <= 'z') ? byte(c - 32) : c; }

float ScorePath(const byte *A, unsigned SA, const byte *B, unsigned SB, const AlnParams &AP,
                const char *Path) {
  float Score = 0;
  unsigned i = 0;
  unsigned j = 0;
  char Prev = 0;
  for (const char *p = Path; *p != 0; ++p) {
    const char c = *p;
    switch (c) {
    case 'M':
      asserta(i < SA && j < SB, "scorepath", __LINE__);
      Score += AP.SubstMx[A[i]][B[j]];
      ++i;
      ++j;
      break;
    case 'D': {
      asserta(i < SA, "scorepath", __LINE__);
      const bool Open = (Prev != 'D');
      if (j == 0)
        Score += Open ? AP.gBL : AP.eBL;
      else if (j == SB)
        Score += Open ? AP.gBR : AP.eBR;
      else
        Score += Open ? AP.gB : AP.eB;
      ++i;
      break;
    }
    case 'I': {
      asserta(j < SB, "scorepath", __LINE__);
      // Mirrors the D case, with i choosing between the left terminal, right terminal and internal
      // values.
      const bool Open = (Prev != 'I');
      if (i == 0)
        Score += Open ? AP.gAL : AP.eAL;
      else if (i == SA)
        Score += Open ? AP.gAR : AP.eAR;
      else
        Score += Open ? AP.gA : AP.eA;
      ++j;
      break;
    }
    default:
      Die("ScorePath, invalid state %c", c);
    }
    Prev = c;
  }
  asserta(i == SA && j == SB, "scorepath", __LINE__);
  return Score;
}

double GetFractIdGivenPath(const byte *A, const byte *B, const char *Path, unsigned IdPrefix) {
  // Returns before the timer starts, so no EndTimer is owed here. Every later return must end the
  // timer.
  if (Path == nullptr) return 0;
  StartTimer(TIMER_GetFractIdGivenPath);
  const unsigned Prefix = IdPrefix;
  unsigned i = 0;
  unsigned j = 0;
  unsigned Ids = 0;
  unsigned Col = 0;
  if (Prefix == 0) {
    // Without a prefix rule nothing stops the count: the identities are
    // added without a branch (they are too irregular to predict).
    for (const char *p = Path;; ++p) {
      const char c = *p;
      if (c == 'M') {
        Ids += unsigned(ToUpper(A[i]) == ToUpper(B[j]));
        ++i;
        ++j;
      } else if (c == 'D')
        ++i;
      else if (c == 'I')
        ++j;
      else if (c == 0)
        break;
    }
    EndTimer(TIMER_GetFractIdGivenPath);
    // Example: A ACGT, B ACT, path MMDM gives 3 identities, i 4 and j 3, so 3 of 3 = 1.0. Gaps
    // lower identity only through the denominator.
    const unsigned Denom = (i < j) ? i : j;
    if (Denom == 0) return 0;
    return double(Ids) / double(Denom);
  }
  // Col counts every column, including characters that are not M, D or I.
  for (const char *p = Path; *p != 0; ++p, ++Col) {
    switch (*p) {
    case 'M': {
      const bool Same = (ToUpper(A[i]) == ToUpper(B[j]));
      if (Same)
        ++Ids;
      else if (Col < Prefix) {
        EndTimer(TIMER_GetFractIdGivenPath);
        return 0;
      }
      ++i;
      ++j;
      break;
    }
    case 'D':
      if (Col < Prefix) {
        EndTimer(TIMER_GetFractIdGivenPath);
        return 0;
      }
      ++i;
      break;
    case 'I':
      if (Col < Prefix) {
        EndTimer(TIMER_GetFractIdGivenPath);
        return 0;
      }
      ++j;
      break;
    default:
      break;
    }
  }
  EndTimer(TIMER_GetFractIdGivenPath);
  // A path shorter than the prefix cannot satisfy it.
  if (Col < Prefix) return 0;
  const unsigned Denom = (i < j) ? i : j;
  if (Denom == 0) return 0;
  return double(Ids) / double(Denom);
}

void GetCoveredLetters(const char *Path, unsigned &CoveredA, unsigned &CoveredB) {
  unsigned i = 0, j = 0;
  unsigned FirstA = 0, FirstB = 0, EndA = 0, EndB = 0;
  bool Any = false;
  for (const char *p = Path; *p != 0; ++p) {
    switch (*p) {
    case 'M':
      if (!Any) {
        FirstA = i;
        FirstB = j;
        Any = true;
      }
      EndA = ++i;
      EndB = ++j;
      break;
    case 'D': ++i; break;
    case 'I': ++j; break;
    default: break;
    }
  }
  CoveredA = EndA - FirstA;
  CoveredB = EndB - FirstB;
}

bool PathCovers(const char *Path, unsigned LA, unsigned LB, double CovShort, double CovLong) {
  unsigned CA, CB;
  GetCoveredLetters(Path, CA, CB);
  // Fractions as quotients, so that a threshold written as a decimal is met
  // exactly by the fraction it names (9 of 10 letters at 0.9).
  const double FA = (LA == 0 ? 0.0 : double(CA) / double(LA));
  const double FB = (LB == 0 ? 0.0 : double(CB) / double(LB));
  // Example: LA 10, LB 20, CA 9, CB 12 give Short 0.9 and Long 0.6, so CovShort 0.9 and CovLong
  // 0.5 are both met.
  const double Short = (LA < LB ? FA : LB < LA ? FB : std::min(FA, FB));
  const double Long = (LA > LB ? FA : LB > LA ? FB : std::min(FA, FB));
  return Short >= CovShort && Long >= CovLong;
}

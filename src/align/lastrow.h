// The last row of a fill, shared by the float, 32-bit and 16-bit fills:
// gaps in A after A's last letter. Ties extend there, so a terminal gap is
// taken as one run at the very end.
#pragma once

#include "frame/myutils.h"

// The I scores along the last row for columns s..SB-1 from that row's M
// scores (M[s] is not read: a gap cannot open at the band's first column),
// with each column's traceback bits in TBRow[j - s] (8 where the gap opens,
// 0 where it extends). Returns the I score at column SB. Cells are read as
// stored and scored in Score, which may be wider.
template <class Cell, class Score>
Score FillLastRowI(const Cell *M, unsigned s, unsigned SB, Score Impossible, Score gAR, Score eAR,
                   byte *TBRow) {
  Score Ij = Impossible;
  for (unsigned j = s; j < SB; ++j) {
    const Score IOpen = (j == s ? Impossible : Score(M[j])) + gAR;
    const Score IExt = Ij + eAR;
    if (IOpen > IExt) {
      Ij = IOpen;
      TBRow[j - s] = 8;
    } else {
      Ij = IExt;
      TBRow[j - s] = 0;
    }
  }
  return Ij;
}

// The state the path ends in: M over D over I on equal scores.
template <class Score>
char EndState(Score Mend, Score Dend, Score Iend) {
  if (Iend > Mend && Iend > Dend) return 'I';
  if (Dend > Mend) return 'D';
  return 'M';
}

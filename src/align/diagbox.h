// Diagonals of the DP rectangle and the band of diagonals that banded
// dynamic programming visits.
//
// For sequences of lengths LA and LB and 0-based positions i in A and j in B,
// the diagonal of cell (i, j) is LA - i + j: from 1 (cell (LA-1, 0)) to
// LA + LB - 1 (cell (0, LB-1)); cell (0, 0) lies on diagonal LA. A larger
// diagonal means B is shifted left against A.
#pragma once

#include "frame/myutils.h"

inline unsigned GetDiag(unsigned LA, unsigned i, unsigned j) { return LA - i + j; }

// First (mini, minj) and last (maxi, maxj) cell of diagonal d.
void GetDiagRange(unsigned LA, unsigned LB, unsigned d, unsigned &mini, unsigned &minj,
                  unsigned &maxi, unsigned &maxj);

// All cells whose diagonal lies in [dlo, dhi], with the end cells of the two
// bounding diagonals.
struct DiagBox {
  unsigned LA = 0;
  unsigned LB = 0;
  unsigned dlo = 0;
  unsigned dhi = 0;
  unsigned dlo_mini = 0, dlo_minj = 0, dlo_maxi = 0, dlo_maxj = 0;
  unsigned dhi_mini = 0, dhi_minj = 0, dhi_maxi = 0, dhi_maxj = 0;

  DiagBox() = default;
  DiagBox(unsigned LA_, unsigned LB_, unsigned DiagLo, unsigned DiagHi) {
    Init(LA_, LB_, DiagLo, DiagHi);
  }

  // Asserts 1 <= DiagLo <= DiagHi <= LA + LB - 1.
  void Init(unsigned LA, unsigned LB, unsigned DiagLo, unsigned DiagHi);

  // Consistency of the stored corners; fatal on failure.
  void Validate() const;

  unsigned GetDiag(unsigned i, unsigned j) const { return LA - i + j; }

  bool InBox(unsigned i, unsigned j) const {
    const unsigned d = LA - i + j;
    return d >= dlo && d <= dhi;
  }

  // Columns of the band in row i, half-open: [Startj, Endj).
  void GetRange_j(unsigned i, unsigned &Startj, unsigned &Endj) const {
    Startj = (i + dlo >= LA) ? i + dlo - LA : 0;
    if (Startj > LB - 1) Startj = LB - 1;
    if (i + dhi + 1 < LA)
      Endj = 0;
    else {
      Endj = i + dhi - LA + 1;
      if (Endj > LB) Endj = LB;
    }
    asserta(Endj >= Startj, "diagbox", __LINE__);
  }
};

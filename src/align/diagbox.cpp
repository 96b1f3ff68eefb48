/*
 * Finds the first and last cell of a diagonal and, for a band, keeps those of its lowest and
 * highest diagonals, which Validate checks against GetDiag.
 */
#include "align/diagbox.h"

void GetDiagRange(unsigned LA, unsigned LB, unsigned d, unsigned &mini,
                  unsigned &minj, unsigned &maxi, unsigned &maxj) {
  // Diagonals below LA start in column 0 at row LA - d, the others in row 0 at column d - LA; e.g.
  // LA 3, LB 4, d 2 starts at (1, 0).
  if (d < LA) {
    mini = LA - d;
    minj = 0;
  } else {
    mini = 0;
    minj = d - LA;
  }
  // The diagonal ends at the last row (j = d - 1) or the last column (i = LA + LB - d - 1),
  // whichever comes first; d 2 above ends at (2, 1).
  maxi = LA - 1;
  if (LA + LB - d - 1 < maxi) maxi = LA + LB - d - 1;
  maxj = LB - 1;
  if (d - 1 < maxj) maxj = d - 1;
}

void DiagBox::Init(unsigned LA, unsigned LB, unsigned DiagLo, unsigned DiagHi) {
  asserta(DiagLo <= DiagHi, "diagbox", __LINE__);
  asserta(DiagLo >= 1, "diagbox", __LINE__);
  asserta(DiagHi <= LA + LB - 1, "diagbox", __LINE__);
  this->LA = LA;
  this->LB = LB;
  dlo = DiagLo;
  dhi = DiagHi;
  GetDiagRange(LA, LB, dlo, dlo_mini, dlo_minj, dlo_maxi, dlo_maxj);
  GetDiagRange(LA, LB, dhi, dhi_mini, dhi_minj, dhi_maxi, dhi_maxj);
}

void DiagBox::Validate() const {
  asserta(dlo <= dhi, "diagbox", __LINE__);
  asserta(dlo >= GetDiag(LA-1, 0), "diagbox", __LINE__);
  asserta(dhi <= GetDiag(0, LB-1), "diagbox", __LINE__);
  asserta(GetDiag(dlo_mini, dlo_minj) == dlo, "diagbox", __LINE__);
  asserta(GetDiag(dlo_maxi, dlo_maxj) == dlo, "diagbox", __LINE__);
  asserta(GetDiag(dhi_mini, dhi_minj) == dhi, "diagbox", __LINE__);
  asserta(GetDiag(dhi_maxi, dhi_maxj) == dhi, "diagbox", __LINE__);
  asserta(dlo_mini >= dhi_mini, "diagbox", __LINE__);
  asserta(dlo_minj <= dhi_minj, "diagbox", __LINE__);
  asserta(dlo_maxi >= dhi_maxi, "diagbox", __LINE__);
  asserta(dlo_maxj <= dhi_maxj, "diagbox", __LINE__);
}

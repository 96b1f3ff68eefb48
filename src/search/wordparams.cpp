#include "search/wordparams.h"

#include "frame/myutils.h"

// Fraction of a protein's words expected to survive at identity 0.50, 0.51,
// ..., 0.99 (one entry per percent).
static const double AminoWordFractions[50] = {
    0,    0,    0,    0,    0.01, 0.01, 0.01, 0.02, 0.02, 0.02,  //
    0.03, 0.04, 0.04, 0.05, 0.06, 0.06, 0.08, 0.08, 0.1,  0.1,   //
    0.11, 0.14, 0.14, 0.14, 0.17, 0.17, 0.18, 0.2,  0.21, 0.21,  //
    0.27, 0.28, 0.31, 0.34, 0.36, 0.41, 0.43, 0.45, 0.48, 0.54,  //
    0.55, 0.56, 0.64, 0.69, 0.73, 0.75, 0.8,  0.85, 0.9,  0.95,
};

unsigned MinWords(unsigned L, unsigned w, double FractId, bool Nucleo) {
  if (Nucleo) {
    // Each difference destroys at most w words.
    const double f = 1.0 - (1.0 - FractId) * w;
    if (f < 0) return 0;
    return unsigned(L * f);
  }
  if (FractId < 0.5) return 0;
  asserta(FractId >= 0.5 && FractId <= 1.0, "wordparams", __LINE__);
  // Computed in double precision: 0.95 falls just below index 45.
  unsigned Index = unsigned((FractId - 0.5) * 100);
  if (Index > 49) Index = 49;
  return unsigned(L * AminoWordFractions[Index]);
}

// Helpers for the alignment-core tests: default options per test, sequence
// pairs, alignment parameters and path letters.
#pragma once

#include "align/dp.h"
#include "kit/testkit.h"

#include <string>

// Each test starts from default options and a closed log.
class AlignTest : public VxTest {};

// The whole of A against the whole of B; the strings must outlive the pair.
inline SegPair WholePair(const std::string &A, const std::string &B) {
  return MakeWholeSegPair("A", Bytes(A), unsigned(A.size()), "B", Bytes(B), unsigned(B.size()));
}

// AlnParams for an alphabet with the given gap texts.
inline AlnParams MakeParams(bool Nucleo, const std::string &GapOpen = "",
                            const std::string &GapExt = "") {
  AlnScoring Scoring;
  Scoring.GapOpen = GapOpen;
  Scoring.GapExt = GapExt;
  AlnParams AP;
  AP.Init(Nucleo, Scoring);
  return AP;
}

inline unsigned CountOf(const std::string &Path, char c) {
  unsigned n = 0;
  for (char d : Path) n += (d == c);
  return n;
}

// True when Path has a D directly next to an I.
inline bool HasDI(const std::string &Path) {
  return Path.find("DI") != std::string::npos || Path.find("ID") != std::string::npos;
}

// Helpers for the alignment-core tests: default options per test, sequence
// pairs, alignment parameters and path letters.
#pragma once

#include "align/dp.h"
#include "kit/testkit.h"

#include <functional>
#include <string>
#include <vector>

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

// De Bruijn sequence of order 4 over ACGT (256 letters, cyclic): every word
// of four letters occurs once in the linear text of its first 259 letters.
inline std::string DeBruijn4() {
  const unsigned k = 4;
  const unsigned n = 4;
  std::string Seq;
  std::vector<unsigned> a(k * n, 0);
  std::function<void(unsigned, unsigned)> db = [&](unsigned t, unsigned p) {
    if (t > n) {
      if (n % p == 0)
        for (unsigned j = 1; j <= p; ++j) Seq += "ACGT"[a[j]];
    } else {
      a[t] = a[t - p];
      db(t + 1, p);
      for (unsigned j = a[t - p] + 1; j < k; ++j) {
        a[t] = j;
        db(t + 1, t);
      }
    }
  };
  db(1, 1);
  return Seq + Seq.substr(0, 3);
}

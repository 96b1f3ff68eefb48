// Helpers shared by the search tests: alphabet set-up, search settings and a
// sequence that holds every short word.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "align/alnparams.h"
#include "search/searchsettings.h"
#include "kit/testkit.h"

// Resets the options and builds the parameters (and letter tables) of one
// alphabet.
inline AlnParams SetUpAlphabet(bool Nucleo) {
  ResetOptionsForTest();
  IsNucleoAlphabet = Nucleo;
  AlnParams AP;
  AP.Init(Nucleo, AlnScoring());
  return AP;
}

// Seed-search settings with the given word lengths, heuristics and accept
// threshold; every other setting at its default.
inline SearchSettings TestSettings(unsigned w, unsigned k, const AlnHeuristics &AH,
                                   double FractId) {
  SearchSettings S;
  S.WordLength = w;
  S.HSPWordLength = k;
  S.AH = AH;
  S.FractId = FractId;
  return S;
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

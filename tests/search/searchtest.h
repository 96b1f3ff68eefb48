// Helpers shared by the search tests: alphabet set-up and search settings.
#pragma once

#include <string>
#include <vector>

#include "align/alnparams.h"
#include "search/searchsettings.h"
#include "search/ultra.h"
#include "kit/testkit.h"

// A hit sink that hands each hit to a function.
class FnHitSink final : public HitSink {
 public:
  explicit FnHitSink(bool (*Fn)(const SearchHit &)) : m_Fn(Fn) {}
  bool OnHit(const SearchHit &Hit) override { return m_Fn(Hit); }

 private:
  bool (*m_Fn)(const SearchHit &);
};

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
  S.Nucleo = IsNucleoAlphabet;  // the alphabet the test set up
  S.WordLength = w;
  S.HSPWordLength = k;
  S.AH = AH;
  S.FractId = FractId;
  return S;
}

// Changes the settings of a store's searches to come (SeedStore::Retune):
// Change edits a copy of its settings.
template <class Store, class F>
void Tune(Store &U, F &&Change) {
  SearchSettings S = U.Settings();
  Change(S);
  U.Retune(S);
}

// A test's view of the search engine's private state: the scratch, the
// derived sizes and the raw candidate arrays that no caller needs, but that
// the tests of word listing and candidate selection check or set up
// directly. Only tests include it.
#pragma once

#include <cstdint>
#include <vector>

#include "search/ultra.h"
#include "search/windex.h"

struct SearchProbe {
  // The weight of a word's first letter (A^(w-1)).
  static unsigned AlphaHi(const Windex &WX) { return WX.AlphaHi; }
  // GetUniqueWords' own marks, null before its first call.
  static const byte *Marks(const Windex &WX) { return WX.Marks; }

  // Makes the store hold n entries without letters or words, for counters
  // set by hand (its room allocated before); 0 again before it is freed.
  static void SetEntryCount(SeedStore &St, unsigned n) { St.m_SeedCount = n; }
  // The allocated length of the store's per-entry arrays.
  static unsigned EntryCapacity(const SeedStore &St) { return St.m_MaxSeedCount; }

  // A searcher's counter of shared words per entry.
  static uint16_t *WordCounts(Searcher &S) { return S.m_WordCounts; }
  // The entries whose counters are set, when the searcher lists them
  // (Known), in its order.
  static std::vector<unsigned> Touched(const Searcher &S, bool &Known) {
    Known = S.m_TouchedKnown;
    return std::vector<unsigned>(S.m_Touched, S.m_Touched + (Known ? S.m_TouchedCount : 0));
  }
  // Makes the next SetHotHits scan every counter.
  static void ForgetTouched(Searcher &S) { S.m_TouchedKnown = false; }

  // The candidates drawn, in entry order, and their shared words.
  static std::vector<unsigned> DrawnEntries(const Searcher &S) {
    return std::vector<unsigned>(S.m_HotSeeds, S.m_HotSeeds + S.m_HotCount);
  }
  static std::vector<unsigned> DrawnCounts(const Searcher &S) {
    return std::vector<unsigned>(S.m_HotCounts, S.m_HotCounts + S.m_HotCount);
  }
  // Makes Counts the candidates' shared words (positions 0, 1, ...), to
  // order them.
  static void SetDrawnCounts(Searcher &S, const std::vector<unsigned> &Counts) {
    for (size_t i = 0; i < Counts.size(); ++i) S.m_HotCounts[i] = Counts[i];
    S.m_HotCount = unsigned(Counts.size());
  }
  // The trial order's positions [From, To), and how many are final.
  static std::vector<unsigned> Order(const Searcher &S, unsigned From, unsigned To) {
    return std::vector<unsigned>(S.m_HotOrder + From, S.m_HotOrder + To);
  }
  static unsigned OrderReady(const Searcher &S) { return S.m_OrderReady; }

  // The step of the words the word arrays hold (0: not the query's), and
  // their allocated length.
  static unsigned Step(const Searcher &S) { return S.m_Step; }
  static unsigned SeqCapacity(const Searcher &S) { return S.m_MaxSeqLength; }

  // Whether the last FindCandidates counted by levels.
  static bool CountedByLevels(const Searcher &S) { return S.m_LevelsChosen; }
};

// A test's view of the search engine's private state: the scratch, the
// derived sizes and the raw candidate arrays that no caller needs, but that
// the tests of word listing and candidate selection check or set up
// directly. Only tests include it.
#pragma once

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
};

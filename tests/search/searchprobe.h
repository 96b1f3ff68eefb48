// A test's view of the search engine's private state: the scratch, the
// derived sizes and the raw candidate arrays that no caller needs, but that
// the tests of word listing and candidate selection check or set up
// directly. Only tests include it.
#pragma once

#include "search/windex.h"

struct SearchProbe {
  // The weight of a word's first letter (A^(w-1)).
  static unsigned AlphaHi(const Windex &WX) { return WX.AlphaHi; }
  // GetUniqueWords' own marks, null before its first call.
  static const byte *Marks(const Windex &WX) { return WX.Marks; }
};

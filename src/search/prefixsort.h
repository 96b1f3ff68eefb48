// The order of candidates, one prefix at a time.
//
// The search tries its candidates in the order that the standard library's
// introsort leaves them in when sorted by decreasing count (equal counts in
// the order that sort's partitions happen to leave them). A search rarely
// tries more than a handful, so PrefixSort makes the same partitions as that
// sort but only sorts the parts that hold the positions asked for: each
// position it hands out holds exactly what the whole sort would put there.
//
// Keys are (count << 32) | position and compare by count alone, as in the
// whole sort. The key array belongs to the caller; PrefixSort keeps only the
// ranges still to be sorted (per-search scratch, no allocation).
#pragma once

#include "frame/myutils.h"

class PrefixSort {
 public:
  // Starts on Keys[0..n-1]; nothing is sorted yet.
  void Start(uint64 *Keys, unsigned n);

  // Sorts until Keys[0..n-1] hold their final keys (n at most the count
  // given to Start); returns the number of final keys, at least n.
  unsigned Ready(unsigned n) {
    if (n <= m_Ready) return m_Ready;
    return Extend(n);
  }

 private:
  unsigned Extend(unsigned n);

  struct Range {
    unsigned Begin, End, Depth;
  };
  uint64 *m_Keys = nullptr;
  unsigned m_Ready = 0;
  // Unsorted ranges, the leftmost on top. Each holds keys no greater than
  // those of the ranges to its left. The introsort's depth limit bounds
  // their number by 2 log2 n + 1.
  Range m_Stack[2 * 32 + 2];
  unsigned m_Depth = 0;
};

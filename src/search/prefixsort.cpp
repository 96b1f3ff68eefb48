#include "search/prefixsort.h"

#include <algorithm>
#include <utility>

namespace {

// Ranges of at most this many keys are left to the insertion sort.
const unsigned Threshold = 16;

inline bool Before(uint64 a, uint64 b) { return (a >> 32) > (b >> 32); }

unsigned Log2(unsigned n) {
  unsigned l = 0;
  while (n >>= 1) ++l;
  return l;
}

// The median of K[a], K[b] and K[c] to K[r], by the same comparisons as the
// library's introsort.
void MedianToFirst(uint64 *K, unsigned r, unsigned a, unsigned b, unsigned c) {
  unsigned m;
  if (Before(K[a], K[b])) {
    if (Before(K[b], K[c]))
      m = b;
    else if (Before(K[a], K[c]))
      m = c;
    else
      m = a;
  } else if (Before(K[a], K[c]))
    m = a;
  else if (Before(K[b], K[c]))
    m = c;
  else
    m = b;
  std::swap(K[r], K[m]);
}

// Partitions K[Begin+1..End-1] around the pivot K[Begin]; returns the first
// position of the right part. Keys left of it are not after the pivot, keys
// from it on not before.
unsigned Partition(uint64 *K, unsigned Begin, unsigned End) {
  MedianToFirst(K, Begin, Begin + 1, Begin + (End - Begin) / 2, End - 1);
  const uint64 Pivot = K[Begin];
  unsigned First = Begin + 1;
  unsigned Last = End;
  for (;;) {
    while (Before(K[First], Pivot)) ++First;
    --Last;
    while (Before(Pivot, K[Last])) --Last;
    if (!(First < Last)) return First;
    std::swap(K[First], K[Last]);
    ++First;
  }
}

// Insertion sort: stable, so it leaves equal keys as the library's does.
void InsertionSort(uint64 *K, unsigned Begin, unsigned End) {
  for (unsigned i = Begin + 1; i < End; ++i) {
    const uint64 Key = K[i];
    unsigned j = i;
    while (j > Begin && Before(Key, K[j - 1])) {
      K[j] = K[j - 1];
      --j;
    }
    K[j] = Key;
  }
}

}  // namespace

void PrefixSort::Start(uint64 *Keys, unsigned n) {
  m_Keys = Keys;
  m_Ready = 0;
  m_Depth = 0;
  if (n > 0) m_Stack[m_Depth++] = Range{0, n, 2 * Log2(n)};
}

// The library's sort partitions a range, sorts the right part, then goes on
// with the left part under the same reduced depth limit, hands a range whose
// limit is spent to a heap sort, and ends with one insertion pass over the
// whole array. No key crosses a partition boundary in that pass (all keys
// left of a boundary come before or tie with all keys right of it, and
// insertion moves a key only past keys it comes strictly before), so the
// pass acts range by range: sorting the leftmost ranges first, and only as
// far as asked, leaves every position with the same key.
unsigned PrefixSort::Extend(unsigned n) {
  uint64 *K = m_Keys;
  while (m_Ready < n) {
    asserta(m_Depth > 0, "prefixsort", __LINE__);
    const Range R = m_Stack[--m_Depth];
    asserta(R.Begin == m_Ready, "prefixsort", __LINE__);
    unsigned End = R.End;
    unsigned Depth = R.Depth;
    bool Heap = false;
    while (End - R.Begin > Threshold) {
      if (Depth == 0) {
        std::partial_sort(K + R.Begin, K + End, K + End, Before);
        Heap = true;
        break;
      }
      --Depth;
      const unsigned Cut = Partition(K, R.Begin, End);
      asserta(m_Depth < sizeof(m_Stack) / sizeof(m_Stack[0]), "prefixsort", __LINE__);
      m_Stack[m_Depth++] = Range{Cut, End, Depth};
      End = Cut;
    }
    if (!Heap) InsertionSort(K, R.Begin, End);
    m_Ready = End;
  }
  return m_Ready;
}

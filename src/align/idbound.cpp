#include "align/idbound.h"

#include <cstdlib>
#include <cstring>

#include "seqs/seqchars.h"

namespace {

// State of one B segment (per thread): a bit vector of the positions of each distinct
// upper-case letter, and the running vector of the recurrence.
thread_local uint64 *s_Masks = nullptr;  // one row of Words words per slot
thread_local uint64 *s_V = nullptr;
thread_local unsigned s_MaskCapacity = 0;  // words
thread_local unsigned s_VCapacity = 0;
thread_local int s_Slot[256];
thread_local bool s_SlotInit = false;

void GrowWords(uint64 *&Buffer, unsigned &Capacity, unsigned Need) {
  if (Need <= Capacity) return;
  free(Buffer);
  Capacity = Need + Need / 2 + 64;
  Buffer = (uint64 *)mymalloc(Capacity * unsigned(sizeof(uint64)));
}

}  // namespace

// Two builds, chosen when the program loads: with the processor's popcount
// instruction where it has one, with the portable count elsewhere. The choice
// runs before the thread sanitizer's runtime starts, which it cannot survive,
// so that build keeps the portable count alone. So does the fuzzing build:
// its compiler names the choosing function so that calls from other files
// do not find it.
#if defined(__SANITIZE_THREAD__) || defined(VEXLIN_FUZZ_HOOKS)
#define VX_POPCOUNT_CLONES
#else
#define VX_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif

VX_POPCOUNT_CLONES unsigned MaxIdsInBand(
    const byte *A, unsigned SA, const byte *B, unsigned SB, unsigned DiagLo,
                      unsigned DiagHi, unsigned Need) {
  if (SA == 0 || SB == 0 || DiagLo > DiagHi) return 0;
  if (!s_SlotInit) {
    for (int &s : s_Slot) s = -1;
    s_SlotInit = true;
  }
  const byte *Upper = UpperCaseBytes();
  const unsigned Words = (SB + 63) / 64;

  // Distinct letters of B in order of first occurrence; their masks.
  byte Letters[256];
  unsigned LetterCount = 0;
  for (unsigned j = 0; j < SB; ++j) {
    const byte c = Upper[B[j]];
    if (s_Slot[c] < 0) {
      s_Slot[c] = int(LetterCount);
      Letters[LetterCount++] = c;
    }
  }
  GrowWords(s_Masks, s_MaskCapacity, LetterCount * Words);
  GrowWords(s_V, s_VCapacity, Words);
  uint64 *Masks = s_Masks;
  memset(Masks, 0, size_t(LetterCount) * Words * sizeof(uint64));
  for (unsigned j = 0; j < SB; ++j)
    Masks[unsigned(s_Slot[Upper[B[j]]]) * Words + j / 64] |= uint64(1) << (j % 64);

  // V holds a 0 at every column that ends one more letter of the common
  // subsequence; U is always a subset of V, so V - U never borrows and the
  // update is (V + U) | (V & ~U) with the carry running upwards.
  if (Words == 1) {
    // One word holds all of B: no carry to pass on.
    uint64 V1 = ~uint64(0);
    for (unsigned i = 0; i < SA; ++i) {
      const int Slot = s_Slot[Upper[A[i]]];
      if (Slot < 0) continue;
      const uint64 Lo = (uint64(i) + DiagLo > SA ? uint64(i) + DiagLo - SA : 0);
      const uint64 HiPlus1 = uint64(i) + DiagHi + 1;
      if (HiPlus1 <= SA) continue;
      uint64 End = HiPlus1 - SA;
      if (End > SB) End = SB;
      if (Lo >= End) continue;
      uint64 m = Masks[Slot] & (~uint64(0) << Lo);
      if (End < 64) m &= ~(~uint64(0) << End);
      const uint64 u = V1 & m;
      V1 = (V1 + u) | (V1 & ~u);
      // Every later row adds at most one letter.
      if (Need != 0 && unsigned(__builtin_popcountll(~V1)) + (SA - 1 - i) < Need) {
        for (unsigned k = 0; k < LetterCount; ++k) s_Slot[Letters[k]] = -1;
        return unsigned(__builtin_popcountll(~V1)) + (SA - 1 - i);
      }
    }
    for (unsigned k = 0; k < LetterCount; ++k) s_Slot[Letters[k]] = -1;
    const uint64 Zeros = (SB < 64 ? ~V1 & ~(~uint64(0) << SB) : ~V1);
    return unsigned(__builtin_popcountll(Zeros));
  }
  uint64 *V = s_V;
  for (unsigned w = 0; w < Words; ++w) V[w] = ~uint64(0);
  for (unsigned i = 0; i < SA; ++i) {
    if (Need != 0 && i % 32 == 31) {
      // Every later row adds at most one letter.
      unsigned Zeros = 0;
      for (unsigned w = 0; w < Words; ++w) Zeros += unsigned(__builtin_popcountll(~V[w]));
      if (Zeros + (SA - i) < Need) {
        for (unsigned k = 0; k < LetterCount; ++k) s_Slot[Letters[k]] = -1;
        return Zeros + (SA - i);
      }
    }
    const int Slot = s_Slot[Upper[A[i]]];
    if (Slot < 0) continue;
    // Band of row i: columns j with DiagLo <= SA - i + j <= DiagHi.
    const uint64 Lo = (uint64(i) + DiagLo > SA ? uint64(i) + DiagLo - SA : 0);
    const uint64 HiPlus1 = uint64(i) + DiagHi + 1;  // SA + last column + 1
    if (HiPlus1 <= SA) continue;
    uint64 End = HiPlus1 - SA;  // one past the last column
    if (End > SB) End = SB;
    if (Lo >= End) continue;
    const uint64 *Mask = Masks + unsigned(Slot) * Words;
    const unsigned FirstWord = unsigned(Lo / 64);
    const unsigned LastWord = unsigned((End - 1) / 64);
    unsigned Carry = 0;
    unsigned w = FirstWord;
    for (; w <= LastWord; ++w) {
      uint64 m = Mask[w];
      if (w == FirstWord) m &= ~uint64(0) << (Lo % 64);
      if (w == LastWord && End % 64 != 0) m &= ~(~uint64(0) << (End % 64));
      const uint64 v = V[w];
      const uint64 u = v & m;
      uint64 Sum;
      unsigned c1 = __builtin_add_overflow(v, u, &Sum);
      unsigned c2 = __builtin_add_overflow(Sum, uint64(Carry), &Sum);
      Carry = c1 | c2;
      V[w] = Sum | (v & ~u);
    }
    // The words beyond the band have never been in it (its end only moves
    // right): all ones, so the carry passes through them unchanged and out.
  }

  unsigned Zeros = 0;
  for (unsigned w = 0; w < Words; ++w) {
    uint64 v = ~V[w];
    if (w == Words - 1 && SB % 64 != 0) v &= ~(~uint64(0) << (SB % 64));
    Zeros += unsigned(__builtin_popcountll(v));
  }
  for (unsigned k = 0; k < LetterCount; ++k) s_Slot[Letters[k]] = -1;
  return Zeros;
}

unsigned CountIdsOnPath(const byte *A, const byte *B, const char *Path) {
  const byte *Upper = UpperCaseBytes();
  unsigned Ids = 0;
  for (const char *p = Path; *p != 0; ++p) {
    switch (*p) {
    case 'M':
      Ids += (Upper[*A++] == Upper[*B++]);
      break;
    case 'D':
      ++A;
      break;
    default:
      ++B;
      break;
    }
  }
  return Ids;
}

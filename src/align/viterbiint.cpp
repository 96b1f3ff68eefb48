// The fill of the production aligners in 32-bit integers, eight columns per
// instruction (AVX2). See FillViterbiInt in dp.h for when it applies and why
// its paths are those of the float fill.
#include "align/dp.h"
#include "align/mx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

bool g_ViterbiIntKernel = true;

namespace {

// Scores are held as multiples of 1/Scale.
const float Scale = 16.0f;

// Impossible states. Any sum along a path of finite score stays within
// +-2^23, so values derived from this one stay below -2^28 and never meet a
// finite one.
const int NEG = -(1 << 29);
const int FiniteMin = -(1 << 28);

// Largest |score| x Scale of one substitution.
const int MaxSubst = 256;

// Integer rows (per thread), grown only, with room for one vector past the last column.
thread_local int *s_M = nullptr;       // M rows (two, the one read and the one written), each
thread_local int *s_M2 = nullptr;      // with one slot before column 0
thread_local int *s_D = nullptr;       // D row
thread_local int *s_Mt = nullptr;      // the M values the current row reads
thread_local int *s_I = nullptr;       // I values of the current row
thread_local byte *s_Codes = nullptr;  // letter code of every column of B
thread_local unsigned s_Capacity = 0;

// Letter codes of B (at most 32 letters) and, for each distinct letter of A,
// the row of its 32 substitution scores; maps cleared after every call.
const unsigned MaxCodes = 32;
thread_local int s_CodeOfB[256];
thread_local int s_SlotOfA[256];
thread_local bool s_MapsInit = false;
thread_local int *s_Tables = nullptr;  // 256 x MaxCodes

// Score x Scale as an integer of at most Max in magnitude; false when it is
// not exactly one.
bool ToInt(float Score, int Max, int &Out) {
  const float v = Score * Scale;
  if (!(v >= -float(Max) && v <= float(Max))) return false;
  const int i = int(v);
  if (float(i) != v) return false;
  Out = i;
  return true;
}

void AllocIntRows(unsigned SB) {
  if (s_M != nullptr && SB + 16 <= s_Capacity) return;
  free(s_M);
  free(s_M2);
  free(s_D);
  free(s_Mt);
  free(s_I);
  free(s_Codes);
  s_Capacity = SB + 128;
  const uint64 Bytes = 4 * uint64(s_Capacity) + 8;
  s_M = (int *)MxMalloc(Bytes);
  s_M2 = (int *)MxMalloc(Bytes);
  s_D = (int *)MxMalloc(Bytes);
  s_Mt = (int *)MxMalloc(Bytes);
  s_I = (int *)MxMalloc(Bytes);
  s_Codes = (byte *)MxMalloc(s_Capacity + 8);
}

// The letters of B and of A of one problem, and the substitution table of
// every letter of A; false when B has more than MaxCodes distinct letters or
// a score is not an exact integer. The maps are clear again when the
// returned object is destroyed.
class LetterTables {
 public:
  byte m_LettersB[MaxCodes];
  unsigned m_CodeCount = 0;
  byte m_LettersA[256];
  unsigned m_SlotCount = 0;
  bool m_Ok = false;

  LetterTables(const byte *A, unsigned SA, const byte *B, unsigned SB, const AlnParams &AP) {
    if (!s_MapsInit) {
      for (int &x : s_CodeOfB) x = -1;
      for (int &x : s_SlotOfA) x = -1;
      s_Tables = (int *)MxMalloc(256 * MaxCodes * sizeof(int));
      s_MapsInit = true;
    }
    for (unsigned j = 0; j < SB; ++j) {
      const byte c = B[j];
      if (s_CodeOfB[c] < 0) {
        if (m_CodeCount == MaxCodes) return;
        s_CodeOfB[c] = int(m_CodeCount);
        m_LettersB[m_CodeCount++] = c;
      }
      s_Codes[j] = byte(s_CodeOfB[c]);
    }
    for (unsigned i = 0; i < SA; ++i) {
      const byte a = A[i];
      if (s_SlotOfA[a] >= 0) continue;
      s_SlotOfA[a] = int(m_SlotCount);
      m_LettersA[m_SlotCount] = a;
      int *Table = s_Tables + m_SlotCount * MaxCodes;
      ++m_SlotCount;
      for (unsigned k = 0; k < MaxCodes; ++k) Table[k] = 0;
      for (unsigned k = 0; k < m_CodeCount; ++k)
        if (!ToInt(AP.SubstMx[a][m_LettersB[k]], MaxSubst, Table[k])) return;
    }
    m_Ok = true;
  }
  ~LetterTables() {
    for (unsigned k = 0; k < m_CodeCount; ++k) s_CodeOfB[m_LettersB[k]] = -1;
    for (unsigned k = 0; k < m_SlotCount; ++k) s_SlotOfA[m_LettersA[k]] = -1;
  }
  const int *TableOf(byte a) const { return s_Tables + unsigned(s_SlotOfA[a]) * MaxCodes; }
};

struct IntGaps {
  int gA, gB, eA, eB, gAL, gBL, gAR, gBR, eAL, eBL, eAR, eBR;
  int MaxAbs;
};

bool GetIntGaps(const AlnParams &AP, IntGaps &G) {
  const int Max = 1 << 16;
  if (!(ToInt(AP.gA, Max, G.gA) && ToInt(AP.gB, Max, G.gB) && ToInt(AP.eA, Max, G.eA) &&
        ToInt(AP.eB, Max, G.eB) && ToInt(AP.gAL, Max, G.gAL) && ToInt(AP.gBL, Max, G.gBL) &&
        ToInt(AP.gAR, Max, G.gAR) && ToInt(AP.gBR, Max, G.gBR) && ToInt(AP.eAL, Max, G.eAL) &&
        ToInt(AP.eBL, Max, G.eBL) && ToInt(AP.eAR, Max, G.eAR) && ToInt(AP.eBR, Max, G.eBR)))
    return false;
  int m = MaxSubst;
  for (int v : {G.gA, G.gB, G.eA, G.eB, G.gAL, G.gBL, G.gAR, G.gBR, G.eAL, G.eBL, G.eAR, G.eBR})
    m = std::max(m, std::abs(v));
  G.MaxAbs = m;
  return true;
}

// One cell (i, j) in integers, as the float fill computes it.
inline void IntCell(int M0, int D0, int I0, int S, int gBj, int eBj, int gAi, int eAi, int &NewM,
                    int &NewD, byte &tb) {
  const bool DBest = D0 > M0;
  const int MD = DBest ? D0 : M0;
  const bool IBest = I0 > MD;
  const int Best = IBest ? I0 : MD;
  tb = IBest ? 2 : byte(DBest);
  NewM = Best + S;
  const int DOpen = M0 + gBj;
  const int DExt = D0 + eBj;
  NewD = DOpen >= DExt ? DOpen : DExt;
  tb |= byte(DOpen >= DExt) << 2;
  const int IOpen = M0 + gAi;
  const int IExt = I0 + eAi;
  tb |= byte(IOpen >= IExt) << 3;
}

// Eight cells j .. j+7 of one row. The substitution scores come from the
// row's table of 32 values indexed by the letter codes of B.
__attribute__((target("avx2"))) inline void VectorCells(__m256i M0, __m256i I0, int *NewM, int *D,
                                                        const int *Table, unsigned CodeCount,
                                                        const byte *Codes, byte *TBRow, unsigned j,
                                                        __m256i gBv, __m256i eBv, __m256i gAv,
                                                        __m256i eAv) {
  int *M = NewM;
  const __m256i D0 = _mm256_loadu_si256((const __m256i *)(D + j));

  const __m256i c = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i *)(Codes + j)));
  __m256i S = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)Table), c);
  if (CodeCount > 8) {
    const __m256i S1 =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(Table + 8)), c);
    S = _mm256_blendv_epi8(S, S1, _mm256_cmpgt_epi32(c, _mm256_set1_epi32(7)));
    if (CodeCount > 16) {
      __m256i S2 =
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(Table + 16)), c);
      const __m256i S3 =
          _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(Table + 24)), c);
      S2 = _mm256_blendv_epi8(S2, S3, _mm256_cmpgt_epi32(c, _mm256_set1_epi32(23)));
      S = _mm256_blendv_epi8(S, S2, _mm256_cmpgt_epi32(c, _mm256_set1_epi32(15)));
    }
  }

  // Ties: M before D before I.
  const __m256i DBest = _mm256_cmpgt_epi32(D0, M0);
  const __m256i MD = _mm256_max_epi32(M0, D0);
  const __m256i IBest = _mm256_cmpgt_epi32(I0, MD);
  const __m256i Best = _mm256_max_epi32(MD, I0);
  _mm256_storeu_si256((__m256i *)(M + j + 1), _mm256_add_epi32(Best, S));

  // Ties open a gap.
  const __m256i DOpen = _mm256_add_epi32(M0, gBv);
  const __m256i DExt = _mm256_add_epi32(D0, eBv);
  _mm256_storeu_si256((__m256i *)(D + j), _mm256_max_epi32(DOpen, DExt));
  const __m256i DExtends = _mm256_cmpgt_epi32(DExt, DOpen);
  const __m256i IOpen = _mm256_add_epi32(M0, gAv);
  const __m256i IExt = _mm256_add_epi32(I0, eAv);
  const __m256i IExtends = _mm256_cmpgt_epi32(IExt, IOpen);

  const __m256i One = _mm256_set1_epi32(1);
  __m256i tb = _mm256_blendv_epi8(_mm256_and_si256(DBest, One), _mm256_set1_epi32(2), IBest);
  tb = _mm256_or_si256(tb, _mm256_andnot_si256(DExtends, _mm256_set1_epi32(4)));
  tb = _mm256_or_si256(tb, _mm256_andnot_si256(IExtends, _mm256_set1_epi32(8)));
  // Byte 0 of every lane, four from each half.
  const __m256i Pick =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i Packed = _mm256_shuffle_epi8(tb, Pick);
  const __m128i Bytes =
      _mm_unpacklo_epi32(_mm256_castsi256_si128(Packed), _mm256_extracti128_si256(Packed, 1));
  _mm_storel_epi64((__m128i *)(TBRow + j), Bytes);
}

__attribute__((target("avx2"))) bool FillAVX2(const SegPair &SP, const AlnParams &AP,
                                              const DiagBox *Box, const IntGaps &G, char &State) {
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  const byte *A = SP.SeqA + SP.LoA;
  const byte *B = SP.SeqB + SP.LoB;
  AllocIntRows(SB);
  // Row i reads M(i, .) from Mo and writes M(i+1, .) to Mn; the two swap
  // after every row. Columns a row does not write keep what the single row
  // of the float fill would hold there: the band only moves right, by at
  // most one column a row, so only its first column and the one after its
  // last are read again unwritten, and they are carried over.
  int *Mo = s_M + 1;
  int *Mn = s_M2 + 1;
  int *D = s_D;
  byte **TB = GetTBBit().m_Data;
  const LetterTables Tables(A, SA, B, SB, AP);
  if (!Tables.m_Ok) return false;
  const byte *Codes = s_Codes;
  const unsigned CodeCount = Tables.m_CodeCount;

  Mo[-1] = NEG;
  Mn[-1] = NEG;
  for (unsigned j = 0; j <= SB; ++j) {
    Mo[j] = NEG;
    Mn[j] = NEG;
    D[j] = NEG;
  }

  const __m256i Fill = _mm256_set1_epi32(2 * NEG);
  const __m256i Up1 = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
  const __m256i Up2 = _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5);
  const __m256i Up4 = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3);
  const __m256i Last = _mm256_set1_epi32(7);
  const __m256i gBv = _mm256_set1_epi32(G.gB);
  const __m256i eBv = _mm256_set1_epi32(G.eB);
  // Column 0: a gap in B before B's first letter is a left terminal gap.
  const __m256i gBv0 = _mm256_blend_epi32(gBv, _mm256_set1_epi32(G.gBL), 0x01);
  const __m256i eBv0 = _mm256_blend_epi32(eBv, _mm256_set1_epi32(G.eBL), 0x01);

  for (unsigned i = 0; i < SA; ++i) {
    unsigned s = 0;
    unsigned e = SB;
    if (Box != nullptr) Box->GetRange_j(i, s, e);
    const int *Table = Tables.TableOf(A[i]);
    byte *TBRow = TB[i];
    const int gAi = (i == 0) ? G.gAL : G.gA;
    const int eAi = (i == 0) ? G.eAL : G.eA;
    const int FirstM = (i == 0) ? 0 : Mo[s];  // the diagonal value of the first column

    const __m256i gAv = _mm256_set1_epi32(gAi);
    const __m256i e1 = _mm256_set1_epi32(eAi);
    const __m256i e2 = _mm256_set1_epi32(2 * eAi);
    const __m256i e4 = _mm256_set1_epi32(4 * eAi);
    const __m256i Steps = _mm256_mullo_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), e1);
    __m256i Carry = _mm256_set1_epi32(NEG);  // I(i, j) entering the chunk
    unsigned j = s;
    for (; j + 8 <= e; j += 8) {
      __m256i M0 = _mm256_loadu_si256((const __m256i *)(Mo + j));
      if (j == s) M0 = _mm256_blend_epi32(M0, _mm256_set1_epi32(FirstM), 0x01);
      // I(i, j+1 .. j+8): a running maximum, taken in three doubling steps
      // (integer sums and maxima commute, so this is the running value).
      __m256i y = _mm256_add_epi32(M0, gAv);
      __m256i t = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(y, Up1), Fill, 0x01);
      y = _mm256_max_epi32(y, _mm256_add_epi32(t, e1));
      t = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(y, Up2), Fill, 0x03);
      y = _mm256_max_epi32(y, _mm256_add_epi32(t, e2));
      t = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(y, Up4), Fill, 0x0F);
      y = _mm256_max_epi32(y, _mm256_add_epi32(t, e4));
      y = _mm256_max_epi32(y, _mm256_add_epi32(Carry, Steps));
      // I(i, j .. j+7) for the cells.
      const __m256i I0 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(y, Up1), Carry, 0x01);
      VectorCells(M0, I0, Mn, D, Table, CodeCount, Codes, TBRow, j, j == 0 ? gBv0 : gBv,
                  j == 0 ? eBv0 : eBv, gAv, e1);
      Carry = _mm256_permutevar8x32_epi32(y, Last);
    }
    int Ij = _mm256_cvtsi256_si32(Carry);
    for (; j < e; ++j) {
      const int M0 = (j == s) ? FirstM : Mo[j];
      int NewM, NewD;
      byte tb;
      IntCell(M0, D[j], Ij, Table[Codes[j]], j == 0 ? G.gBL : G.gB, j == 0 ? G.eBL : G.eB, gAi, eAi,
              NewM, NewD, tb);
      Mn[j + 1] = NewM;
      D[j] = NewD;
      TBRow[j] = tb;
      const int IOpen = M0 + gAi;
      const int IExt = Ij + eAi;
      Ij = IOpen >= IExt ? IOpen : IExt;
    }

    // D(i+1, SB): a gap in B after B's last letter, from the M value at the
    // band's right edge.
    const int EdgeM = (e == SB) ? (e == s ? FirstM : Mo[e]) : NEG;
    const int DOpen = EdgeM + G.gBR;
    const int DExt = D[SB] + G.eBR;
    if (DOpen >= DExt) {
      D[SB] = DOpen;
      TBRow[SB] = 4;
    } else {
      D[SB] = DExt;
      TBRow[SB] = 0;
    }

    Mn[s] = Mo[s];
    if (e < SB) Mn[e + 1] = Mo[e + 1];
    int *Swap = Mo;
    Mo = Mn;
    Mn = Swap;
  }
  int *M = Mo;

  // The last row; ties extend here.
  unsigned s = 0;
  unsigned e = SB;
  if (Box != nullptr) {
    Box->GetRange_j(SA - 1, s, e);
    asserta(e == SB, "viterbifastband", __LINE__);
  }
  M[s] = NEG;
  int Ij = NEG;
  byte *TBRow = TB[SA];
  for (unsigned j = s; j < SB; ++j) {
    const int IOpen = M[j] + G.gAR;
    const int IExt = Ij + G.eAR;
    if (IOpen > IExt) {
      Ij = IOpen;
      TBRow[j] = 8;
    } else {
      Ij = IExt;
      TBRow[j] = 0;
    }
  }

  const int Mend = M[SB];
  const int Dend = D[SB];
  if (std::max(std::max(Mend, Dend), Ij) < FiniteMin) return false;
  if (Ij > Mend && Ij > Dend)
    State = 'I';
  else if (Dend > Mend)
    State = 'D';
  else
    State = 'M';
  return true;
}

}  // namespace

bool FillViterbiInt(const SegPair &SP, const AlnParams &AP, const DiagBox *Box, char &State) {
  if (!g_ViterbiIntKernel) return false;
  static const bool HasAVX2 = __builtin_cpu_supports("avx2");
  if (!HasAVX2) return false;
  IntGaps G;
  if (!GetIntGaps(AP, G)) return false;
  // Every finite value is a sum of at most SA + SB scores: exact in floats
  // (24-bit mantissa) and far from the impossible ones.
  if ((uint64(SP.SA) + SP.SB + 2) * uint64(G.MaxAbs) > (uint64(1) << 23)) return false;
  return FillAVX2(SP, AP, Box, G, State);
}

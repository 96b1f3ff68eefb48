// The fill of the production aligners in 32-bit integers, eight columns per
// instruction (AVX2). See FillViterbiInt in dp.h for when it applies and why
// its paths are those of the float fill.
#include "align/dp.h"
#include "align/lastrow.h"
#include "align/mx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

bool g_ViterbiIntKernel = true;
bool g_ViterbiInt16Kernel = true;
bool g_ViterbiAVX512 = true;
thread_local unsigned g_LastFillBits = 0;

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
bool ToInt(float Score, int Max, int &Out, float Scale = 16.0f) {
  const float v = Score * Scale;
  if (!(v >= -float(Max) && v <= float(Max))) return false;
  const int i = int(v);
  if (float(i) != v) return false;
  Out = i;
  return true;
}

void AllocIntRows(unsigned SB) {
  if (s_M != nullptr && SB + 64 <= s_Capacity) return;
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

  LetterTables(const byte *A, unsigned SA, const byte *B, unsigned SB, const AlnParams &AP,
               float TableScale = Scale) {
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
        if (!ToInt(AP.SubstMx[a][m_LettersB[k]], MaxSubst, Table[k], TableScale)) return;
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
                                                        const byte *Codes, byte *TBOut, unsigned j,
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
  _mm_storel_epi64((__m128i *)TBOut, Bytes);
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
  TBBand &TB = GetTBBand();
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
    byte *TBRow = TB.Row(i);  // column j at j - s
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
      VectorCells(M0, I0, Mn, D, Table, CodeCount, Codes, TBRow + (j - s), j, j == 0 ? gBv0 : gBv,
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
      TBRow[j - s] = tb;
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
      TB.Edge(i) = 4;
    } else {
      D[SB] = DExt;
      TB.Edge(i) = 0;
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
  const int Ij = FillLastRowI(M, s, SB, NEG, G.gAR, G.eAR, TB.Row(SA));
  const int Mend = M[SB];
  const int Dend = D[SB];
  if (std::max(std::max(Mend, Dend), Ij) < FiniteMin) return false;
  State = EndState(Mend, Dend, Ij);
  return true;
}


// ------------------------------------------------------------ 16-bit fill
// Sixteen columns per instruction. Scores are held as multiples of 1/Scale16
// for the smallest power of two that makes every score of the problem an
// integer, in saturating 16-bit arithmetic. Whether that is exact is decided
// before the fill from two bounds:
// - Gain: the most any path can rise, the sum over the letters of A of their
//   best substitution score against a letter of B (gap scores are never
//   positive here). No value exceeds it.
// - Floor = Low - Gain, where Low is the score of one path through the band
//   (the diagonal from the first cell, then one terminal gap). The optimum
//   is at least Low, so every value on an optimal path, which still rises
//   by at most Gain to the end, is at least Floor.
// A cell whose best predecessor lies below Floor therefore holds no optimal
// path: it is set to Impossible, so that impossible values never rise
// beyond Impossible + the largest substitution score and stay below every
// value that an optimal path or its rivals at a decision can hold. The
// values and decisions on every optimal path are then those of the float
// fill.

const int Impossible16 = -32768;

struct Gaps16 {
  float Scale = 1.0f;
  int gA, gB, eA, eB, gAL, gBL, gAR, gBR, eAL, eBL, eAR, eBR;
};

// The smallest scale (1, 2, 4, 8 or 16) that makes every gap score an
// integer of at most 1024 in magnitude, none of them positive.
bool GetGaps16(const AlnParams &AP, Gaps16 &G) {
  for (float Sc : {1.0f, 2.0f, 4.0f, 8.0f, 16.0f}) {
    const int Max = 1024;
    if (!(ToInt(AP.gA, Max, G.gA, Sc) && ToInt(AP.gB, Max, G.gB, Sc) &&
          ToInt(AP.eA, Max, G.eA, Sc) && ToInt(AP.eB, Max, G.eB, Sc) &&
          ToInt(AP.gAL, Max, G.gAL, Sc) && ToInt(AP.gBL, Max, G.gBL, Sc) &&
          ToInt(AP.gAR, Max, G.gAR, Sc) && ToInt(AP.gBR, Max, G.gBR, Sc) &&
          ToInt(AP.eAL, Max, G.eAL, Sc) && ToInt(AP.eBL, Max, G.eBL, Sc) &&
          ToInt(AP.eAR, Max, G.eAR, Sc) && ToInt(AP.eBR, Max, G.eBR, Sc)))
      continue;
    for (int v : {G.gA, G.gB, G.eA, G.eB, G.gAL, G.gBL, G.gAR, G.gBR, G.eAL, G.eBL, G.eAR, G.eBR})
      if (v > 0) return false;
    G.Scale = Sc;
    return true;
  }
  return false;
}

inline int Sat16(int v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// Per thread: the 16-bit substitution row of every distinct letter of A
// (MaxCodes bytes each) and the best score of each.
thread_local int8_t s_Tables8[256 * MaxCodes];
thread_local int s_RowMax[256];

// What the 16-bit row loops share: the problem, its scores and the rows.
// Row i reads M(i, .) from Mo and writes M(i+1, .) to Mn, as in the 32-bit
// fill; a row's last chunk may run past the band, and what it writes there
// is put back (D to impossible with its right edge kept, M after the
// carried column to impossible).
struct Rows16 {
  const byte *A;
  unsigned SA, SB;
  const DiagBox *Box;
  const Gaps16 *G;
  unsigned CodeCount;
  int16_t Floor;
  int16_t *Mo, *Mn, *D;  // M rows after the rows, swapped as the last row left them
  TBBand *TB;
};

// Element k of v moves to k + Shift (Shift 1, 2 or 4 elements); Fill enters
// at the bottom.
template <int Shift>
__attribute__((target("avx2"))) inline __m256i ShiftUp16(__m256i v, __m256i Fill) {
  const __m256i t = _mm256_permute2x128_si256(v, Fill, 0x02);
  return _mm256_alignr_epi8(v, t, 16 - 2 * Shift);
}

// The scalar part of a row after its chunks: D(i+1, SB) from the M value at
// the band's right edge, then the carried columns.
inline void EndRow16(Rows16 &R, unsigned i, unsigned s, unsigned e, int FirstM) {
  const Gaps16 &G = *R.G;
  const unsigned SB = R.SB;
  int16_t *Mo = R.Mo;
  int16_t *D = R.D;
  const int EdgeM = (e == SB) ? (e == s ? FirstM : Mo[e]) : Impossible16;
  const int DOpen = EdgeM + G.gBR;
  const int DExt = D[SB] + G.eBR;
  TBBand &TB = *R.TB;
  if (DOpen >= DExt) {
    D[SB] = int16_t(Sat16(DOpen));
    TB.Edge(i) = 4;
  } else {
    D[SB] = int16_t(Sat16(DExt));
    TB.Edge(i) = 0;
  }
  R.Mn[s] = Mo[s];
  R.Mn[e + 1] = Mo[e + 1];
  std::swap(R.Mo, R.Mn);
}

// The gap-in-A scores of a row as vectors: the open, the extension times
// 1, 2, 4, 8 and 16, and element k holding (k + 1) extensions. The first
// row has its own (left terminal) values.
template <int N>
struct GapsA16 {
  alignas(64) int16_t g[N], e1[N], e2[N], e4[N], e8[N], e16[N], Steps[N];
  void Set(int Open, int Ext) {
    for (int k = 0; k < N; ++k) {
      g[k] = int16_t(Sat16(Open));
      e1[k] = int16_t(Sat16(Ext));
      e2[k] = int16_t(Sat16(2 * Ext));
      e4[k] = int16_t(Sat16(4 * Ext));
      e8[k] = int16_t(Sat16(8 * Ext));
      e16[k] = int16_t(Sat16(16 * Ext));
      Steps[k] = int16_t(Sat16((k + 1) * Ext));
    }
  }
};

// Rows 0 .. SA-1, sixteen columns per chunk.
__attribute__((target("avx2"))) void Rows16AVX2(Rows16 &R) {
  const Gaps16 &G = *R.G;
  const unsigned SA = R.SA;
  const unsigned SB = R.SB;
  const byte *Codes = s_Codes;
  const unsigned CodeCount = R.CodeCount;
  TBBand &TB = *R.TB;
  const __m256i Neg = _mm256_set1_epi16(Impossible16);
  const __m256i FloorV = _mm256_set1_epi16(R.Floor);
  const __m256i Lane0 = _mm256_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i gBv = _mm256_set1_epi16(int16_t(G.gB));
  const __m256i eBv = _mm256_set1_epi16(int16_t(G.eB));
  const __m256i gBv0 = _mm256_blendv_epi8(gBv, _mm256_set1_epi16(int16_t(G.gBL)), Lane0);
  const __m256i eBv0 = _mm256_blendv_epi8(eBv, _mm256_set1_epi16(int16_t(G.eBL)), Lane0);
  const __m256i Top = _mm256_set1_epi16(0x0f0e);  // the bytes of element 7 of a 128-bit lane
  const __m256i One = _mm256_set1_epi16(1);
  const __m256i Two = _mm256_set1_epi16(2);
  const __m256i Four = _mm256_set1_epi16(4);
  const __m256i Eight = _mm256_set1_epi16(8);
  const __m128i Fifteen = _mm_set1_epi8(15);
  GapsA16<16> GapsOfRow[2];
  GapsOfRow[0].Set(G.gAL, G.eAL);
  GapsOfRow[1].Set(G.gA, G.eA);

  for (unsigned i = 0; i < SA; ++i) {
    unsigned s = 0;
    unsigned e = SB;
    if (R.Box != nullptr) R.Box->GetRange_j(i, s, e);
    int16_t *Mo = R.Mo;
    int16_t *Mn = R.Mn;
    int16_t *D = R.D;
    const unsigned Slot = unsigned(s_SlotOfA[R.A[i]]);
    const __m128i T0 = _mm_loadu_si128((const __m128i *)(s_Tables8 + Slot * MaxCodes));
    const __m128i T1 = _mm_loadu_si128((const __m128i *)(s_Tables8 + Slot * MaxCodes + 16));
    byte *TBRow = TB.Row(i);  // column j at j - s; room for a chunk past the band
    const int FirstM = (i == 0) ? 0 : Mo[s];
    const int16_t SavedDEdge = D[SB];
    const GapsA16<16> &GA = GapsOfRow[i == 0 ? 0 : 1];
    const __m256i gAv = _mm256_load_si256((const __m256i *)GA.g);
    const __m256i e1 = _mm256_load_si256((const __m256i *)GA.e1);
    const __m256i e2 = _mm256_load_si256((const __m256i *)GA.e2);
    const __m256i e4 = _mm256_load_si256((const __m256i *)GA.e4);
    const __m256i e8 = _mm256_load_si256((const __m256i *)GA.e8);
    const __m256i Steps = _mm256_load_si256((const __m256i *)GA.Steps);
    __m256i Carry = Neg;  // I(i, j), in every element, entering the chunk
    for (unsigned j = s; j < e; j += 16) {
      __m256i M0 = _mm256_loadu_si256((const __m256i *)(Mo + j));
      if (j == s) M0 = _mm256_blendv_epi8(M0, _mm256_set1_epi16(int16_t(FirstM)), Lane0);
      // I(i, j+1 .. j+16): a running maximum in four doubling steps.
      __m256i y = _mm256_adds_epi16(M0, gAv);
      y = _mm256_max_epi16(y, _mm256_adds_epi16(ShiftUp16<1>(y, Neg), e1));
      y = _mm256_max_epi16(y, _mm256_adds_epi16(ShiftUp16<2>(y, Neg), e2));
      y = _mm256_max_epi16(y, _mm256_adds_epi16(ShiftUp16<4>(y, Neg), e4));
      y = _mm256_max_epi16(y, _mm256_adds_epi16(_mm256_permute2x128_si256(y, Neg, 0x02), e8));
      y = _mm256_max_epi16(y, _mm256_adds_epi16(Carry, Steps));
      const __m256i I0 = ShiftUp16<1>(y, Carry);
      Carry = _mm256_shuffle_epi8(_mm256_permute2x128_si256(y, y, 0x11), Top);

      const __m256i D0 = _mm256_loadu_si256((const __m256i *)(D + j));
      const __m128i c = _mm_loadu_si128((const __m128i *)(Codes + j));
      __m128i s8 = _mm_shuffle_epi8(T0, c);
      if (CodeCount > 16)
        s8 = _mm_blendv_epi8(s8, _mm_shuffle_epi8(T1, c), _mm_cmpgt_epi8(c, Fifteen));
      const __m256i S = _mm256_cvtepi8_epi16(s8);

      // Ties: M before D before I.
      const __m256i DBest = _mm256_cmpgt_epi16(D0, M0);
      const __m256i MD = _mm256_max_epi16(M0, D0);
      const __m256i IBest = _mm256_cmpgt_epi16(I0, MD);
      __m256i Best = _mm256_max_epi16(MD, I0);
      Best = _mm256_blendv_epi8(Best, Neg, _mm256_cmpgt_epi16(FloorV, Best));
      _mm256_storeu_si256((__m256i *)(Mn + j + 1), _mm256_adds_epi16(Best, S));

      // Ties open a gap.
      const __m256i DOpen = _mm256_adds_epi16(M0, j == 0 ? gBv0 : gBv);
      const __m256i DExt = _mm256_adds_epi16(D0, j == 0 ? eBv0 : eBv);
      _mm256_storeu_si256((__m256i *)(D + j), _mm256_max_epi16(DOpen, DExt));
      const __m256i DExtends = _mm256_cmpgt_epi16(DExt, DOpen);
      const __m256i IOpen = _mm256_adds_epi16(M0, gAv);
      const __m256i IExt = _mm256_adds_epi16(I0, e1);
      const __m256i IExtends = _mm256_cmpgt_epi16(IExt, IOpen);

      __m256i tb = _mm256_blendv_epi8(_mm256_and_si256(DBest, One), Two, IBest);
      tb = _mm256_or_si256(tb, _mm256_andnot_si256(DExtends, Four));
      tb = _mm256_or_si256(tb, _mm256_andnot_si256(IExtends, Eight));
      const __m128i Bytes =
          _mm_packus_epi16(_mm256_castsi256_si128(tb), _mm256_extracti128_si256(tb, 1));
      _mm_storeu_si128((__m128i *)(TBRow + (j - s)), Bytes);
    }
    _mm256_storeu_si256((__m256i *)(D + e), Neg);
    D[SB] = SavedDEdge;
    _mm256_storeu_si256((__m256i *)(Mn + e + 2), Neg);
    EndRow16(R, i, s, e, FirstM);
  }
}

// Rows 0 .. SA-1, thirty-two columns per chunk, with masks for the
// decisions. The running maximum of I is taken over Z(k) = M(i, j+k) + open
// - k * extension, so that its doubling steps need no additions: I(i,
// j+l+1) is the maximum of Z over k <= l, and of the I entering the chunk
// plus one extension, plus l extensions. Without Reset, impossible values
// are left to rise (the caller checks that they cannot reach the floor).
template <bool Reset>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void Rows16AVX512(Rows16 &R) {
  const Gaps16 &G = *R.G;
  const unsigned SA = R.SA;
  const unsigned SB = R.SB;
  const byte *Codes = s_Codes;
  const unsigned CodeCount = R.CodeCount;
  TBBand &TB = *R.TB;
  const __m512i Neg = _mm512_set1_epi16(Impossible16);
  const __m512i FloorV = _mm512_set1_epi16(R.Floor);
  const __mmask32 Lane0 = 1;
  const __m512i gBv = _mm512_set1_epi16(int16_t(G.gB));
  const __m512i eBv = _mm512_set1_epi16(int16_t(G.eB));
  const __m512i gBv0 = _mm512_mask_mov_epi16(gBv, Lane0, _mm512_set1_epi16(int16_t(G.gBL)));
  const __m512i eBv0 = _mm512_mask_mov_epi16(eBv, Lane0, _mm512_set1_epi16(int16_t(G.eBL)));
  alignas(64) int16_t Idx[32];
  for (int k = 0; k < 32; ++k) Idx[k] = int16_t(k == 0 ? 0 : k - 1);
  const __m512i Up1 = _mm512_load_si512(Idx);  // element k - 1 to k
  const __m512i Last = _mm512_set1_epi16(31);
  const __m256i One = _mm256_set1_epi8(1);
  const __m256i Two = _mm256_set1_epi8(2);
  const __m256i Four = _mm256_set1_epi8(4);
  const __m256i Eight = _mm256_set1_epi8(8);
  const __m256i Fifteen = _mm256_set1_epi8(15);
  // Per kind of row (the first has the left terminal gap scores): open -
  // k * extension, and k * extension, in element k.
  alignas(64) int16_t OpenLess[2][32], Ext[2][32];
  for (int r = 0; r < 2; ++r) {
    const int Open = (r == 0) ? G.gAL : G.gA;
    const int e = (r == 0) ? G.eAL : G.eA;
    for (int k = 0; k < 32; ++k) {
      OpenLess[r][k] = int16_t(Sat16(Open - k * e));
      Ext[r][k] = int16_t(Sat16(k * e));
    }
  }

  for (unsigned i = 0; i < SA; ++i) {
    unsigned s = 0;
    unsigned e = SB;
    if (R.Box != nullptr) R.Box->GetRange_j(i, s, e);
    int16_t *Mo = R.Mo;
    int16_t *Mn = R.Mn;
    int16_t *D = R.D;
    const unsigned Slot = unsigned(s_SlotOfA[R.A[i]]);
    const __m256i T0 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128((const __m128i *)(s_Tables8 + Slot * MaxCodes)));
    const __m256i T1 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128((const __m128i *)(s_Tables8 + Slot * MaxCodes + 16)));
    byte *TBRow = TB.Row(i);  // column j at j - s; room for a chunk past the band
    const int FirstM = (i == 0) ? 0 : Mo[s];
    const int16_t SavedDEdge = D[SB];
    const int r = (i == 0) ? 0 : 1;
    const __m512i gAv = _mm512_set1_epi16(int16_t(r == 0 ? G.gAL : G.gA));
    const __m512i e1 = _mm512_set1_epi16(int16_t(r == 0 ? G.eAL : G.eA));
    const __m512i OpenLessV = _mm512_load_si512(OpenLess[r]);
    const __m512i ExtV = _mm512_load_si512(Ext[r]);

    __m512i Carry = Neg;              // I(i, j) entering the chunk, in every element
    __m512i CarryZ = _mm512_adds_epi16(Neg, e1);  // and plus one extension
    for (unsigned j = s; j < e; j += 32) {
      __m512i M0 = _mm512_loadu_si512(Mo + j);
      if (j == s) M0 = _mm512_mask_mov_epi16(M0, Lane0, _mm512_set1_epi16(int16_t(FirstM)));
      __m512i z = _mm512_adds_epi16(M0, OpenLessV);
      z = _mm512_max_epi16(z, _mm512_mask_permutexvar_epi16(Neg, ~Lane0, Up1, z));
      z = _mm512_max_epi16(z, _mm512_maskz_alignr_epi32(0xFFFF, z, Neg, 15));
      z = _mm512_max_epi16(z, _mm512_maskz_alignr_epi32(0xFFFF, z, Neg, 14));
      z = _mm512_max_epi16(z, _mm512_maskz_alignr_epi32(0xFFFF, z, Neg, 12));
      z = _mm512_max_epi16(z, _mm512_maskz_alignr_epi32(0xFFFF, z, Neg, 8));
      const __m512i y = _mm512_adds_epi16(_mm512_max_epi16(z, CarryZ), ExtV);  // I(i, j+1 ..)
      const __m512i I0 = _mm512_mask_permutexvar_epi16(Carry, ~Lane0, Up1, y);
      Carry = _mm512_permutexvar_epi16(Last, y);
      CarryZ = _mm512_adds_epi16(Carry, e1);

      const __m512i D0 = _mm512_loadu_si512(D + j);
      const __m256i c = _mm256_loadu_si256((const __m256i *)(Codes + j));
      __m256i s8 = _mm256_shuffle_epi8(T0, c);
      if (CodeCount > 16)
        s8 = _mm256_mask_blend_epi8(_mm256_cmpgt_epi8_mask(c, Fifteen), s8,
                                    _mm256_shuffle_epi8(T1, c));
      const __m512i S = _mm512_cvtepi8_epi16(s8);

      // Ties: M before D before I.
      const __mmask32 DBest = _mm512_cmpgt_epi16_mask(D0, M0);
      const __m512i MD = _mm512_max_epi16(M0, D0);
      const __mmask32 IBest = _mm512_cmpgt_epi16_mask(I0, MD);
      __m512i Best = _mm512_max_epi16(MD, I0);
      if (Reset) Best = _mm512_mask_mov_epi16(Best, _mm512_cmpgt_epi16_mask(FloorV, Best), Neg);
      _mm512_storeu_si512(Mn + j + 1, _mm512_adds_epi16(Best, S));

      // Ties open a gap.
      const __m512i DOpen = _mm512_adds_epi16(M0, j == 0 ? gBv0 : gBv);
      const __m512i DExt = _mm512_adds_epi16(D0, j == 0 ? eBv0 : eBv);
      _mm512_storeu_si512(D + j, _mm512_max_epi16(DOpen, DExt));
      const __mmask32 DOpens = _mm512_cmpge_epi16_mask(DOpen, DExt);
      const __m512i IOpen = _mm512_adds_epi16(M0, gAv);
      const __m512i IExt = _mm512_adds_epi16(I0, e1);
      const __mmask32 IOpens = _mm512_cmpge_epi16_mask(IOpen, IExt);

      const __m256i tb = _mm256_ternarylogic_epi32(
          _mm256_mask_blend_epi8(IBest, _mm256_maskz_mov_epi8(DBest, One), Two),
          _mm256_maskz_mov_epi8(DOpens, Four), _mm256_maskz_mov_epi8(IOpens, Eight), 0xFE);
      _mm256_storeu_si256((__m256i *)(TBRow + (j - s)), tb);
    }
    _mm512_storeu_si512(D + e, Neg);
    D[SB] = SavedDEdge;
    _mm512_storeu_si512(Mn + e + 2, Neg);
    EndRow16(R, i, s, e, FirstM);
  }
}

// The 16-bit fill; false when it does not apply (then nothing is decided).
bool Fill16(const SegPair &SP, const AlnParams &AP, const DiagBox *Box, const Gaps16 &G,
            bool Wide, char &State) {
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  const byte *A = SP.SeqA + SP.LoA;
  const byte *B = SP.SeqB + SP.LoB;
  AllocIntRows(SB);
  const LetterTables Tables(A, SA, B, SB, AP, G.Scale);
  if (!Tables.m_Ok) return false;
  const unsigned CodeCount = Tables.m_CodeCount;
  int MaxSubstUsed = 0;
  for (unsigned Slot = 0; Slot < Tables.m_SlotCount; ++Slot) {
    const int *Table = s_Tables + Slot * MaxCodes;
    int8_t *Table8 = s_Tables8 + Slot * MaxCodes;
    int RowMax = Table[0];
    for (unsigned k = 0; k < MaxCodes; ++k) {
      if (k < CodeCount) {
        if (Table[k] < -127 || Table[k] > 127) return false;
        RowMax = std::max(RowMax, Table[k]);
      }
      Table8[k] = int8_t(k < CodeCount ? Table[k] : 0);
    }
    s_RowMax[Slot] = RowMax;
    MaxSubstUsed = std::max(MaxSubstUsed, RowMax);
  }
  const byte *Codes = s_Codes;
  int64_t Gain = 0;
  for (unsigned i = 0; i < SA; ++i) Gain += std::max(0, s_RowMax[s_SlotOfA[A[i]]]);
  const unsigned Diag = std::min(SA, SB);
  int64_t Low = 0;
  for (unsigned k = 0; k < Diag; ++k) Low += Tables.TableOf(A[k])[Codes[k]];
  if (SA > SB) Low += G.gBR + int64_t(SA - SB - 1) * G.eBR;
  if (SB > SA) Low += G.gAR + int64_t(SB - SA - 1) * G.eAR;
  const int64_t Floor = Low - Gain;
  // The 512-bit loop's running maximum moves values by up to an open and 32
  // extensions on the way.
  const int64_t Slack = std::max(std::abs(G.gA), std::abs(G.gAL)) +
                        32 * int64_t(std::max(std::abs(G.eA), std::abs(G.eAL)));
  if (Gain + Slack > 32767 || Floor < int64_t(Impossible16) + MaxSubstUsed + Slack + 2)
    return false;
  // Impossible values never rise beyond Impossible16 + Gain (+ Slack): then
  // they need no reset.
  const bool Reset = (Floor <= int64_t(Impossible16) + Gain + Slack + 2);

  Rows16 R;
  R.A = A;
  R.SA = SA;
  R.SB = SB;
  R.Box = Box;
  R.G = &G;
  R.CodeCount = CodeCount;
  R.Floor = int16_t(Floor);
  R.Mo = (int16_t *)s_M + 1;
  R.Mn = (int16_t *)s_M2 + 1;
  R.D = (int16_t *)s_D;
  R.TB = &GetTBBand();
  memset(s_Codes + SB, 0, 32);
  R.Mo[-1] = Impossible16;
  R.Mn[-1] = Impossible16;
  for (unsigned j = 0; j <= SB + 33; ++j) {
    R.Mo[j] = Impossible16;
    R.Mn[j] = Impossible16;
    R.D[j] = Impossible16;
  }
  if (Wide)
    Reset ? Rows16AVX512<true>(R) : Rows16AVX512<false>(R);
  else
    Rows16AVX2(R);
  const int16_t *M = R.Mo;
  const int16_t *D = R.D;

  // The last row; ties extend here.
  unsigned s = 0;
  unsigned e = SB;
  if (Box != nullptr) {
    Box->GetRange_j(SA - 1, s, e);
    asserta(e == SB, "viterbifastband", __LINE__);
  }
  const int Ij = FillLastRowI(M, s, SB, Impossible16, G.gAR, G.eAR, R.TB->Row(SA));
  const int Mend = M[SB];
  const int Dend = D[SB];
  if (std::max(std::max(Mend, Dend), Ij) < Low) return false;
  State = EndState(Mend, Dend, Ij);
  return true;
}

}  // namespace

bool FillViterbiInt(const SegPair &SP, const AlnParams &AP, const DiagBox *Box, char &State) {
  g_LastFillBits = 0;
  if (!g_ViterbiIntKernel) return false;
  static const bool HasAVX2 = __builtin_cpu_supports("avx2");
  if (!HasAVX2) return false;
  if (g_ViterbiInt16Kernel) {
    Gaps16 G16;
    static const bool HasAVX512 = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl");
    if (GetGaps16(AP, G16) &&
        Fill16(SP, AP, Box, G16, HasAVX512 && g_ViterbiAVX512, State)) {
      g_LastFillBits = 16;
      return true;
    }
  }
  IntGaps G;
  if (!GetIntGaps(AP, G)) return false;
  // Every finite value is a sum of at most SA + SB scores: exact in floats
  // (24-bit mantissa) and far from the impossible ones.
  if ((uint64(SP.SA) + SP.SB + 2) * uint64(G.MaxAbs) > (uint64(1) << 23)) return false;
  if (!FillAVX2(SP, AP, Box, G, State)) return false;
  g_LastFillBits = 32;
  return true;
}

// Global alignment of two sequence segments by dynamic programming: the
// problem record, the production aligners and the reference aligners that
// check them. Everything a caller of the aligners needs is declared here.
//
// The alignment is end to end over both segments, with affine gap scores
// that differ for internal gaps and for gaps before the first or after the
// last letter of a segment (AlnParams). Three states: M (letters aligned),
// D (letter of A against a gap), I (letter of B against a gap); there is no
// move between D and I, so a path never has D next to I. Ties prefer M, then
// D, then I for an aligned pair, and opening over extending a gap, except in
// the last row where extending wins; at the end M wins over D over I.
//
// The result is a path (comppath.h): M, D and I letters covering both
// segments completely, written into a buffer of the calling thread and valid
// until its next aligner call; callers copy what they keep. Every buffer of
// the aligners is per thread, so threads may align at once.
//
// The aligners start their own timers (ViterbiFast, ViterbiFastBand,
// TraceBackBit): call them while no other timer runs.
#pragma once

#include "align/alnparams.h"
#include "align/comppath.h"
#include "align/diagbox.h"
#include "align/scorepath.h"
#include "frame/myutils.h"

#include <string>

// Marks impossible states. Never compared specially, only added to.
const float MINUS_INFINITY = -9e9f;

// Largest rectangle (SA x SB cells) of the unbanded aligners.
const uint64 MAX_DP_CELLS = 100000000;

// One alignment problem: the segment A[LoA .. LoA+SA-1] against
// B[LoB .. LoB+SB-1] of the whole sequences A (length LA) and B (length LB).
// The sequences are borrowed, never copied. The AlnParams passed with a
// segment pair are used as they are at its edges: for an inner segment,
// derive them with AlnParams::InitFromSegPair first.
struct SegPair {
  const char *LabelA = nullptr;  // diagnostics only
  const char *LabelB = nullptr;
  const byte *SeqA = nullptr;
  const byte *SeqB = nullptr;
  unsigned LA = 0;
  unsigned LB = 0;
  unsigned LoA = 0;
  unsigned LoB = 0;
  unsigned SA = 0;
  unsigned SB = 0;
};

// The whole of A against the whole of B.
inline SegPair MakeWholeSegPair(const char *LabelA, const byte *SeqA, unsigned LA,
                                const char *LabelB, const byte *SeqB, unsigned LB) {
  SegPair SP;
  SP.LabelA = LabelA;
  SP.LabelB = LabelB;
  SP.SeqA = SeqA;
  SP.SeqB = SeqB;
  SP.LA = LA;
  SP.LB = LB;
  SP.SA = LA;
  SP.SB = LB;
  return SP;
}

// Checks that the segments lie inside their sequences (fatal otherwise).
inline void AssertSegPair(const SegPair &SP) {
  const unsigned SA = SP.SA, SB = SP.SB, LA = SP.LA, LB = SP.LB;
  asserta(SA <= LA, "dp", __LINE__);
  asserta(SB <= LB, "dp", __LINE__);
  const unsigned LoA = SP.LoA, LoB = SP.LoB;
  asserta(LoA <= LA - SA, "dp", __LINE__);
  asserta(LoB <= LB - SB, "dp", __LINE__);
}

// ------------------------------------------------------ production aligners

// Optimal path of the whole SA x SB rectangle. At most 100,000,000 cells
// (fatal beyond, after logging the segment pair). An empty segment gives the
// only possible path (all D or all I).
const char *ViterbiFast(const SegPair &SP, const AlnParams &AP);

// Optimal path among cells whose diagonal, numbered within the segment pair
// (GetDiag with LA = SA, LB = SB), lies in [DiagLo, DiagHi]. Both segments
// must be non-empty and the band must hold the first and the last cell.
// No size limit of its own: the traceback takes a byte per cell of the band.
const char *ViterbiFastBand(const SegPair &SP, const AlnParams &AP, unsigned DiagLo,
                            unsigned DiagHi);

// The band from the diagonal of the start cell (SA) to that of the end cell
// (SB), widened by Radius on both sides and clipped to the rectangle.
const char *ViterbiFastBand(const SegPair &SP, const AlnParams &AP, unsigned Radius);

// The band of the radius form.
void GetBandDiags(unsigned SA, unsigned SB, unsigned Radius, unsigned &DiagLo, unsigned &DiagHi);

// ------------------------------------------------------- reference aligners
// Full-matrix aligners for diagnostics and for checking the production
// aligners; each returns the path and, with ptrScore, its optimal score.
// Ties open a gap in every row, the last included.

// Matrices "SimpleM", "SimpleD", "SimpleI", "SimpleTBM", "SimpleTBD",
// "SimpleTBI". Same size limit as ViterbiFast.
std::string ViterbiSimple(const SegPair &SP, const AlnParams &AP, float *ptrScore = nullptr);

// Banded like ViterbiFastBand; matrices "SimpleBandM", ... "SimpleBandTBI".
std::string ViterbiSimpleBand(const SegPair &SP, const AlnParams &AP, unsigned DiagLo,
                              unsigned DiagHi, float *ptrScore = nullptr);

// Enumerates every path (no D next to I), keeping those whose M columns lie
// on diagonals in [DiagLo, DiagHi]; the first best path found wins. Best
// prefix scores per cell and state go to "BruteM", "BruteD", "BruteI".
// Exponential: small segments only.
std::string ViterbiBrute(const SegPair &SP, const AlnParams &AP, unsigned DiagLo, unsigned DiagHi,
                         float *ptrScore = nullptr);

// ============================================================ internals
// Shared by ViterbiFast, ViterbiFastBand and TraceBackBit.

// Traceback byte of cell (i, j) for letters i of A and j of B (0-based):
// bits 0-1 the predecessor state of M(i+1, j+1) (0 M, 1 D, 2 I); bit 4:
// D(i+1, j) opened from M(i, j); bit 8: I(i, j+1) opened from M(i, j).
// Column SB holds only bit 4, row SA only bit 8.
//
// The bytes are kept for the band's cells only: row i (0 .. SA-1) for its
// columns [Lo(i), Hi(i)) of the band, row SA for the columns of row SA-1 up
// to SB, and column SB of every row apart (Edge). A row has TBPad bytes of
// room past its last column, which a vector fill may overwrite. A cell
// outside the band reads as 0. One per thread, grown only.
class TBBand {
 public:
  static const unsigned TBPad = 32;

  // Lays out the rows of the whole SA x SB rectangle (Box null) or of the
  // band of Box.
  void Init(unsigned SA, unsigned SB, const DiagBox *Box);

  // Byte of column j of row i is Row(i)[j - Lo(i)].
  byte *Row(unsigned i) { return m_Pool + m_Off[i]; }
  unsigned Lo(unsigned i) const { return m_Lo[i]; }
  byte &Edge(unsigned i) { return m_Edge[i]; }

  byte Get(unsigned i, unsigned j) const {
    if (j == m_SB && i < m_SA) return m_Edge[i];
    if (j < m_Lo[i] || j >= m_Hi[i]) return 0;
    return m_Pool[m_Off[i] + (j - m_Lo[i])];
  }

  // Bytes held now.
  uint64 GetBytes() const { return m_PoolCapacity + 13 * uint64(m_RowCapacity); }

  // Frees what it holds (the longest pair's rows may be large); the next
  // Init allocates again.
  void Release();

  TBBand() = default;
  ~TBBand();
  TBBand(const TBBand &) = delete;
  TBBand &operator=(const TBBand &) = delete;

 private:
  unsigned m_SA = 0;
  unsigned m_SB = 0;
  byte *m_Pool = nullptr;
  uint64 m_PoolCapacity = 0;
  uint64 *m_Off = nullptr;
  unsigned *m_Lo = nullptr;
  unsigned *m_Hi = nullptr;
  byte *m_Edge = nullptr;
  unsigned m_RowCapacity = 0;
};

// The calling thread's traceback store.
TBBand &GetTBBand();

// Start of the path buffer (one per thread).
extern thread_local char *g_PathBegin;

// The fill of ViterbiFast (Box null) and ViterbiFastBand (the band of Box)
// in integers, sixteen or eight columns at a time, writing the same traceback
// decisions on every cell that a traceback from the chosen final state can
// reach, and that final state into State. It applies when the processor has
// AVX2, every score of the problem is an exact multiple of 1/16 and the
// longest path's score stays within 2^23 sixteenths: then every finite score
// is the same number in floats and in integers, and the impossible ones stay
// far below every finite one in both. It returns false when it does not
// apply or when the best final score is not finite (only the float fill
// then knows which impossible path wins); the caller then runs the float
// fill.
bool FillViterbiInt(const SegPair &SP, const AlnParams &AP, const DiagBox *Box, char &State);

// False makes the aligners use the float fill only (tests compare the two).
extern bool g_ViterbiIntKernel;

// False leaves out the 16-bit fill, which comes first where it applies:
// then the 32-bit fill runs (tests compare the three).
extern bool g_ViterbiInt16Kernel;

// False keeps the 16-bit fill on AVX2 when the processor also has AVX-512
// (its 32 columns per instruction are the default there).
extern bool g_ViterbiAVX512;

// Width of the calling thread's last fill: 16 or 32 (integer fills), 0 (float).
extern thread_local unsigned g_LastFillBits;

// Rebuilds the path from the traceback store, from (SA, SB) in the final
// state State, back to (0, 0).
const char *TraceBackBit(unsigned SA, unsigned SB, char State);

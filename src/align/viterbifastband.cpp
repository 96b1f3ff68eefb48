// The production aligners: linear-space scores, one traceback byte per cell.
#include "align/dp.h"
#include "align/lastrow.h"
#include "align/mx.h"

#include <algorithm>

// Two score rows per thread, reused by every call and grown only. The M row
// has one slot before column 0.
static thread_local float *s_MRowBuffer = nullptr;
static thread_local float *s_DRow = nullptr;
static thread_local unsigned s_RowCapacity = 0;

static void AllocRows(unsigned SB) {
  if (s_MRowBuffer != nullptr && SB <= s_RowCapacity) return;
  free(s_MRowBuffer);
  free(s_DRow);
  s_RowCapacity = SB + 128;
  const uint64 Bytes = 4 * uint64(s_RowCapacity) + 8;
  s_MRowBuffer = (float *)MxMalloc(Bytes);
  s_DRow = (float *)MxMalloc(Bytes);
}

[[noreturn]] static void TooBig(const SegPair &SP) {
  Log("SegPair A(Lo=%u,L=%u,S=%u)%s, B=(Lo=%u,S=%u,L=%u)%s\n", SP.LoA, SP.LA,
      SP.SA, SP.LabelA == nullptr ? "" : SP.LabelA, SP.LoB, SP.SB, SP.LB,
      SP.LabelB == nullptr ? "" : SP.LabelB);
  Die("Sequences too long for O(L^2) D.P. (L1=%u,L2=%u)", SP.SA, SP.SB);
}

// Fills the rows and "TBBit" for the whole rectangle or for the band of Box,
// and returns the final state. Values outside the band are MINUS_INFINITY:
// a column that enters the band still holds the value the rows started with.
template <bool Banded>
static char Fill(const SegPair &SP, const AlnParams &AP, const DiagBox &Box) {
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  const byte *A = SP.SeqA + SP.LoA;
  const byte *B = SP.SeqB + SP.LoB;
  float *MRow = s_MRowBuffer + 1;
  float *DRow = s_DRow;
  TBBand &TB = GetTBBand();
  const float gB = AP.gB;
  const float eB = AP.eB;

  MRow[-1] = MINUS_INFINITY;
  for (unsigned j = 0; j <= SB; ++j) {
    MRow[j] = MINUS_INFINITY;
    DRow[j] = MINUS_INFINITY;
  }

  for (unsigned i = 0; i < SA; ++i) {
    unsigned Startj = 0;
    unsigned Endj = SB;
    if (Banded) Box.GetRange_j(i, Startj, Endj);
    const float *SubstRow = AP.SubstMx[A[i]];
    // Column j of the row is TBRow[j - Startj].
    byte *TBRow = TB.Row(i);
    const float gAi = (i == 0) ? AP.gAL : AP.gA;
    const float eAi = (i == 0) ? AP.eAL : AP.eA;

    // Running values: Diag = M(i, j), I = I(i, j); MRow[j] = M(i, j) until
    // it is replaced by M(i+1, j), DRow[j] = D(i, j) until replaced by
    // D(i+1, j).
    float Diag = (i == 0) ? 0.0f : MRow[Startj];
    float I = MINUS_INFINITY;

    // Cell (i, j): M(i+1, j+1), D(i+1, j) and I(i, j+1), and their byte.
    // Written without branches: the decisions of real alignments are too
    // irregular to predict. Equal values make the choice of maximum
    // immaterial for the scores; the bits carry the tie rules.
    auto Cell = [&](unsigned j, float gBj, float eBj) {
      const float M0 = Diag;
      const float D0 = DRow[j];
      const float I0 = I;

      // Ties: M before D before I.
      const bool DBest = D0 > M0;
      const float MD = std::max(M0, D0);
      const bool IBest = I0 > MD;
      const float Best = std::max(MD, I0);
      byte tb = IBest ? 2 : byte(DBest);
      Diag = MRow[j + 1];
      MRow[j + 1] = Best + SubstRow[B[j]];

      // Ties open a gap.
      const float DOpen = M0 + gBj;
      const float DExt = D0 + eBj;
      const bool DOpens = DOpen >= DExt;
      DRow[j] = std::max(DOpen, DExt);
      tb |= byte(DOpens) << 2;

      const float IOpen = M0 + gAi;
      const float IExt = I0 + eAi;
      const bool IOpens = IOpen >= IExt;
      I = std::max(IOpen, IExt);
      tb |= byte(IOpens) << 3;

      TBRow[j - Startj] = tb;
    };

    unsigned j = Startj;
    if (j < Endj) {
      // A gap in B before B's first letter is a left terminal gap.
      if (j == 0)
        Cell(0, AP.gBL, AP.eBL);
      else
        Cell(j, gB, eB);
      ++j;
    }
    for (; j < Endj; ++j) Cell(j, gB, eB);

    // D(i+1, SB): a gap in B after B's last letter, from the M value at the
    // band's right edge.
    const float EdgeM = (Endj == SB) ? Diag : MINUS_INFINITY;
    const float DOpen = EdgeM + AP.gBR;
    const float DExt = DRow[SB] + AP.eBR;
    if (DOpen >= DExt) {
      DRow[SB] = DOpen;
      TB.Edge(i) = 4;
    } else {
      DRow[SB] = DExt;
      TB.Edge(i) = 0;
    }
  }

  // The last row: gaps in A after A's last letter. Ties extend here, so a
  // terminal gap is taken as one run at the very end.
  unsigned Startj = 0;
  unsigned Endj = SB;
  if (Banded) {
    const unsigned LB = SB;
    Box.GetRange_j(SA - 1, Startj, Endj);
    asserta(Endj == LB, "viterbifastband", __LINE__);
  }
  MRow[Startj] = MINUS_INFINITY;
  const float I = FillLastRowI(MRow, Startj, SB, MINUS_INFINITY, AP.gAR, AP.eAR, TB.Row(SA));
  return EndState(MRow[SB], DRow[SB], I);
}

const char *ViterbiFast(const SegPair &SP, const AlnParams &AP) {
  AssertSegPair(SP);
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  if (SA == 0 || SB == 0) return TraceBackBit(SA, SB, SA == 0 ? 'I' : 'D');
  if (uint64(SA) * uint64(SB) > MAX_DP_CELLS) TooBig(SP);

  StartTimer(TIMER_ViterbiFast);
  AllocRows(SB);
  PauseTimer(TIMER_ViterbiFast);
  GetTBBand().Init(SA, SB, nullptr);
  StartTimer(TIMER_ViterbiFast);
  char State;
  if (!FillViterbiInt(SP, AP, nullptr, State)) State = Fill<false>(SP, AP, DiagBox());
  EndTimer(TIMER_ViterbiFast);
  return TraceBackBit(SA, SB, State);
}

const char *ViterbiFastBand(const SegPair &SP, const AlnParams &AP,
                            unsigned DiagLo, unsigned DiagHi) {
  AssertSegPair(SP);
  // Within the segment pair, A and B are the two segments.
  const unsigned LA = SP.SA;
  const unsigned LB = SP.SB;
  asserta(LA > 0 && LB > 0, "viterbifastband", __LINE__);
  asserta(DiagLo <= DiagHi, "viterbifastband", __LINE__);
  const DiagBox Box(LA, LB, DiagLo, DiagHi);
  Box.Validate();
  asserta(Box.InBox(0, 0), "viterbifastband", __LINE__);
  asserta(Box.InBox(LA-1, LB-1), "viterbifastband", __LINE__);

  StartTimer(TIMER_ViterbiFastBand);
  AllocRows(LB);
  PauseTimer(TIMER_ViterbiFastBand);
  GetTBBand().Init(LA, LB, &Box);
  StartTimer(TIMER_ViterbiFastBand);
  char State;
  if (!FillViterbiInt(SP, AP, &Box, State)) State = Fill<true>(SP, AP, Box);
  EndTimer(TIMER_ViterbiFastBand);
  return TraceBackBit(LA, LB, State);
}

void GetBandDiags(unsigned SA, unsigned SB, unsigned Radius, unsigned &DiagLo,
                  unsigned &DiagHi) {
  const unsigned MinL = (SA < SB) ? SA : SB;
  const unsigned MaxL = (SA < SB) ? SB : SA;
  DiagLo = (MinL > Radius) ? MinL - Radius : 1;
  const uint64 Hi = uint64(MaxL) + Radius;
  const uint64 Last = uint64(SA) + SB - 1;
  DiagHi = unsigned(Hi < Last ? Hi : Last);
}

const char *ViterbiFastBand(const SegPair &SP, const AlnParams &AP, unsigned Radius) {
  unsigned DiagLo;
  unsigned DiagHi;
  GetBandDiags(SP.SA, SP.SB, Radius, DiagLo, DiagHi);
  return ViterbiFastBand(SP, AP, DiagLo, DiagHi);
}

// Reference aligners with full score matrices and one traceback matrix per
// state. They follow the recursion cell by cell, so the fast aligners can be
// checked against them.
#include "align/dp.h"
#include "align/mx.h"

#include <algorithm>

namespace {

// The six matrices of one reference aligner.
struct SimpleMatrices {
  // Matrix names passed to Alloc, in the order M, D, I, TBM, TBD, TBI.
  const char *Names[6];
  Mx<float> M, D, I;
  Mx<byte> TBM, TBD, TBI;

  // Every call of SimpleDP sizes all six matrices to (SA+1) by (SB+1), so row 0 and column 0 hold
  // the boundary.
  void Alloc(unsigned Rows, unsigned Cols) {
    M.Alloc(Names[0], Rows, Cols);
    D.Alloc(Names[1], Rows, Cols);
    I.Alloc(Names[2], Rows, Cols);
    TBM.Alloc(Names[3], Rows, Cols);
    TBD.Alloc(Names[4], Rows, Cols);
    TBI.Alloc(Names[5], Rows, Cols);
  }
};

} // namespace

// Each thread has its own set of matrices, and the full and banded aligners keep separate sets, so
// concurrent calls and alternating calls never share storage.
static thread_local SimpleMatrices s_Simple = {
    {"SimpleM", "SimpleD", "SimpleI", "SimpleTBM", "SimpleTBD", "SimpleTBI"}, {}, {}, {}, {}, {}, {}};
static thread_local SimpleMatrices s_SimpleBand = {
    {"SimpleBandM", "SimpleBandD", "SimpleBandI", "SimpleBandTBM", "SimpleBandTBD", "SimpleBandTBI"},
    {}, {}, {}, {}, {}, {}};

static void LogSegPair(const SegPair &SP) {
  Log("SegPair A(Lo=%u,L=%u,S=%u)%s, B=(Lo=%u,S=%u,L=%u)%s\n", SP.LoA, SP.LA,
      SP.SA, SP.LabelA == nullptr ? "" : SP.LabelA, SP.LoB, SP.SB, SP.LB,
      SP.LabelB == nullptr ? "" : SP.LabelB);
}

// Fills the matrices and traces back. With a band, each value exists only
// when the cell whose traceback byte would record it in the fast aligner
// lies in the band: M(i, j) and D(i, j) from letter cell (i-1, j-1) and
// (i-1, j), I(i, j) from (i, j-1) (from (SA-1, j-1) in the last row), and
// D(i, SB) always. Other values are MINUS_INFINITY with traceback '*'.
template <bool Banded>
static std::string SimpleDP(const SegPair &SP, const AlnParams &AP,
                            const DiagBox &Box, SimpleMatrices &Mxs, float *ptrScore) {
  const unsigned SA = SP.SA;
  const unsigned SB = SP.SB;
  const byte *A = SP.SeqA + SP.LoA;
  const byte *B = SP.SeqB + SP.LoB;
  Mxs.Alloc(SA + 1, SB + 1);
  float **M = Mxs.M.m_Data;
  float **D = Mxs.D.m_Data;
  float **I = Mxs.I.m_Data;
  byte **TBM = Mxs.TBM.m_Data;
  byte **TBD = Mxs.TBD.m_Data;
  byte **TBI = Mxs.TBI.m_Data;

  // Without a band, every cell counts as inside.
  auto In = [&](unsigned i, unsigned j) { return !Banded || Box.InBox(i, j); };

  // Only M can be the start, with score 0; '!' marks the origin and boundary cells whose value is
  // fixed rather than derived.
  M[0][0] = 0;
  TBM[0][0] = '!';
  D[0][0] = MINUS_INFINITY;
  TBD[0][0] = '!';
  I[0][0] = MINUS_INFINITY;
  TBI[0][0] = '!';

  // Column 0 is reachable only through D, as i deletions opened with gBL and extended with eBL.
  // For example, i=3 gives gBL+2*eBL, and its traceback goes D, D, then 'M' at row 1, which leads
  // to M[0][0].
  for (unsigned i = 1; i <= SA; ++i) {
    M[i][0] = MINUS_INFINITY;
    TBM[i][0] = '!';
    I[i][0] = MINUS_INFINITY;
    TBI[i][0] = '!';
    if (In(i - 1, 0)) {
      D[i][0] = AP.gBL + float(i - 1) * AP.eBL;
      TBD[i][0] = (i == 1) ? 'M' : 'D';
    } else {
      D[i][0] = MINUS_INFINITY;
      TBD[i][0] = '*';
    }
  }
  // Row 0 mirrors column 0 for I, using gAL and eAL.
  for (unsigned j = 1; j <= SB; ++j) {
    M[0][j] = MINUS_INFINITY;
    TBM[0][j] = '!';
    D[0][j] = MINUS_INFINITY;
    TBD[0][j] = '!';
    if (In(0, j - 1)) {
      I[0][j] = AP.gAL + float(j - 1) * AP.eAL;
      TBI[0][j] = (j == 1) ? 'M' : 'I';
    } else {
      I[0][j] = MINUS_INFINITY;
      TBI[0][j] = '*';
    }
  }

  for (unsigned i = 1; i <= SA; ++i) {
    const float *SubstRow = AP.SubstMx[A[i - 1]];
    for (unsigned j = 1; j <= SB; ++j) {
      // M takes the best of the three states at the diagonal cell. The comparisons are strict, so
      // ties keep M first and then D.
      if (In(i - 1, j - 1)) {
        float Best = M[i - 1][j - 1];
        byte Pred = 'M';
        if (D[i - 1][j - 1] > Best) {
          Best = D[i - 1][j - 1];
          Pred = 'D';
        }
        if (I[i - 1][j - 1] > Best) {
          Best = I[i - 1][j - 1];
          Pred = 'I';
        }
        M[i][j] = Best + SubstRow[B[j - 1]];
        TBM[i][j] = Pred;
      } else {
        M[i][j] = MINUS_INFINITY;
        TBM[i][j] = '*';
      }

      // Column SB uses the right-end costs gBR and eBR and is filled even outside the band, so a
      // path can end with deletions after the last letter of B. On a tie, M is preferred over D.
      if (j == SB || In(i - 1, j)) {
        const float Open = (j == SB) ? AP.gBR : AP.gB;
        const float Ext = (j == SB) ? AP.eBR : AP.eB;
        const float FromM = M[i - 1][j] + Open;
        const float FromD = D[i - 1][j] + Ext;
        D[i][j] = (FromM >= FromD) ? FromM : FromD;
        TBD[i][j] = (FromM >= FromD) ? 'M' : 'D';
      } else {
        D[i][j] = MINUS_INFINITY;
        TBD[i][j] = '*';
      }

      // The last row uses the right-end costs gAR and eAR, and its band test uses the letter cell
      // (SA-1, j-1) instead of (SA, j-1).
      if (i == SA ? In(SA - 1, j - 1) : In(i, j - 1)) {
        const float Open = (i == SA) ? AP.gAR : AP.gA;
        const float Ext = (i == SA) ? AP.eAR : AP.eA;
        const float FromM = M[i][j - 1] + Open;
        const float FromI = I[i][j - 1] + Ext;
        I[i][j] = (FromM >= FromI) ? FromM : FromI;
        TBI[i][j] = (FromM >= FromI) ? 'M' : 'I';
      } else {
        I[i][j] = MINUS_INFINITY;
        TBI[i][j] = '*';
      }
    }
  }

  const float EndM = M[SA][SB];
  const float EndD = D[SA][SB];
  const float EndI = I[SA][SB];
  char State = 'M';
  float Score = EndM;
  if (EndI > EndM && EndI > EndD) {
    State = 'I';
    Score = EndI;
  } else if (EndD > EndM) {
    State = 'D';
    Score = EndD;
  }
  if (ptrScore != nullptr) *ptrScore = Score;

  std::string Path;
  unsigned i = SA;
  unsigned j = SB;
  while (i != 0 || j != 0) {
    Path.push_back(State);
    char Next;
    switch (State) {
    case 'M':
      Next = char(TBM[i][j]);
      --i;
      --j;
      break;
    case 'D':
      Next = char(TBD[i][j]);
      --i;
      break;
    case 'I':
      Next = char(TBI[i][j]);
      --j;
      break;
    default:
      Die("TraceBack, invalid state %c", State);
    }
    State = Next;
  }
  // The path was collected from the end backwards.
  std::reverse(Path.begin(), Path.end());
  return Path;
}

std::string ViterbiSimple(const SegPair &SP, const AlnParams &AP, float *ptrScore) {
  AssertSegPair(SP);
  // The product is taken in 64 bits so that the check itself cannot overflow.
  if (uint64(SP.SA) * uint64(SP.SB) > MAX_DP_CELLS) {
    LogSegPair(SP);
    Die("Sequences too long for O(L^2) D.P. (L1=%u,L2=%u)", SP.SA, SP.SB);
  }
  // No band is applied, because Banded is false and In never consults the default DiagBox.
  return SimpleDP<false>(SP, AP, DiagBox(), s_Simple, ptrScore);
}

std::string ViterbiSimpleBand(const SegPair &SP, const AlnParams &AP,
                              unsigned DiagLo, unsigned DiagHi, float *ptrScore) {
  AssertSegPair(SP);
  const unsigned LA = SP.SA;
  const unsigned LB = SP.SB;
  asserta(LA > 0 && LB > 0, "viterbisimpleband", __LINE__);
  asserta(DiagLo <= DiagHi, "viterbisimpleband", __LINE__);
  if (uint64(LA) * uint64(LB) > MAX_DP_CELLS) {
    LogSegPair(SP);
    Die("Sequences too long for dynamic programming (diags %u-%u)", DiagLo, DiagHi);
  }
  const DiagBox Box(LA, LB, DiagLo, DiagHi);
  Box.Validate();
  // Both the origin and the last letter cell must lie in the band, or no path could connect them.
  asserta(Box.InBox(0, 0), "viterbisimpleband", __LINE__);
  asserta(Box.InBox(LA-1, LB-1), "viterbisimpleband", __LINE__);
  return SimpleDP<true>(SP, AP, Box, s_SimpleBand, ptrScore);
}

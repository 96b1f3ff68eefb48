// The HSP scan: pairs of words of B that occur in A on one diagonal, scored
// between the words and extended to both sides while columns score above 0.
#include "align/alnparams.h"
#include "align/hspfinder.h"
#include "seqs/seqchars.h"

namespace {

// Diagonals further than this outside the square of the shorter sequence do
// not seed an HSP.
const int64_t DiagSlack = 16;

}  // namespace

void ResolveHSPs(HSPList &HSPs) {
  StartTimer(TIMER_WF_ResolveHSPs);
  const size_t n = HSPs.size();
  // Insertion sort: the scan already yields them nearly in A order, and equal
  // starts keep their scan order.
  for (size_t i = 1; i < n; ++i) {
    const HSP h = HSPs[i];
    size_t j = i;
    for (; j > 0 && HSPs[j - 1].LoA > h.LoA; --j) HSPs[j] = HSPs[j - 1];
    HSPs[j] = h;
  }

  // Pairs before the one that changed stay disjoint, so after a deletion the
  // scan resumes one pair back instead of from the start; the result is the
  // same.
  size_t i = 0;
  while (i + 1 < HSPs.size()) {
    const HSP &Earlier = HSPs[i];
    const HSP &Later = HSPs[i + 1];
    const bool Overlap = (uint64(Earlier.LoA) + Earlier.Length - 1 >= Later.LoA ||
                          uint64(Earlier.LoB) + Earlier.Length - 1 >= Later.LoB);
    if (!Overlap) {
      ++i;
      continue;
    }
    const size_t Doomed = (Later.Length > Earlier.Length ? i : i + 1);
    HSPs.erase(HSPs.begin() + Doomed);
    if (i > 0) --i;
  }
  EndTimer(TIMER_WF_ResolveHSPs);
}

namespace {

// The words of B, made as the scan reaches them: rolled on from the word
// one position before, or built afresh after a jump. Base4: letters of two
// bits, shifted in and masked to 2k bits.
template <bool Base4>
struct WordsOfB {
  const byte *B;
  unsigned k;
  unsigned A;
  unsigned AlphaHi;
  unsigned Mask;

  unsigned At(unsigned Pos) const {
    unsigned W = 0;
    for (unsigned j = 0; j < k; ++j) {
      const unsigned c = g_CharToLetter[B[Pos + j]];
      W = (Base4 ? (W << 2) | c : W * A + c);
    }
    return W;
  }

  // The word at Pos, W being the one at Pos - 1.
  unsigned Roll(unsigned W, unsigned Pos) const {
    const unsigned c = g_CharToLetter[B[Pos + k - 1]];
    if (Base4) return ((W << 2) | c) & Mask;
    return (W - g_CharToLetter[B[Pos - 1]] * AlphaHi) * A + c;
  }
};

}  // namespace

template <bool Base4>
void HSPFinder::ScanPairs(const AlnParams &AP, const AlnHeuristics &AH, HSPList &HSPs,
                          uint64 &SumIds, uint64 &SumLength) {
  const unsigned k = m_WordLength;
  const unsigned H = AH.MinHSPLength;
  const unsigned PairOffset = H - k;
  const unsigned Between = H - 2 * k;  // columns scored between the two words
  const float MinScore = float(Between * AH.MinHSPScore);
  const unsigned NB = WordCountB;

  const int64_t MinL = (LA < LB ? LA : LB);
  const int64_t MaxL = (LA < LB ? LB : LA);
  const int64_t DiagLo = (MinL > DiagSlack ? MinL - DiagSlack : 0);
  const int64_t DiagHi = MaxL + DiagSlack;

  const byte *Upper = UpperCaseBytes();
  if (PartnerOffset != PairOffset) SetPartners(PairOffset);
  const unsigned *Partner = PartnerA;
  const WordsOfB<Base4> W = {SeqB, k, unsigned(g_AlphaSize), AlphaHi,
                             (2 * k >= 32 ? 0xffffffffu : (1u << (2 * k)) - 1)};
  // Words of B at m and m + PairOffset (u and v) seed an HSP when both occur
  // in A, the second first occurring PairOffset letters after the first's
  // first occurrence, on a diagonal near the square.
  const unsigned Last = (NB > PairOffset ? NB - PairOffset : 0);  // m stays below it
  unsigned m = 0;
  unsigned u = 0;
  unsigned v = 0;
  if (m < Last) {
    u = W.At(m);
    v = W.At(m + PairOffset);
  }
  while (m < Last) {
    while (Partner[u] != v) {
      if (++m == Last) break;
      u = W.Roll(u, m);
      v = W.Roll(v, m + PairOffset);
    }
    if (m == Last) break;
    const unsigned e = m + PairOffset;
    const unsigned pu = WordPosA[u * MaxReps];
    const unsigned pv = pu + PairOffset;
    const int64_t Diag = int64_t(m) + LA - pu;
    if (Diag < DiagLo || Diag > DiagHi) {
      if (++m < Last) {
        u = W.Roll(u, m);
        v = W.Roll(v, m + PairOffset);
      }
      continue;
    }

    const byte *a = SeqA + pu + k;
    const byte *b = SeqB + m + k;
    float Score = 0;
    unsigned Ids = 2 * k;
    for (unsigned c = 0; c < Between; ++c) {
      Score += AP.SubstMx[a[c]][b[c]];
      Ids += (Upper[a[c]] == Upper[b[c]]);
    }
    if (Score < MinScore) {
      m = e + 1;
      if (m < Last) {
        u = W.At(m);
        v = W.At(m + PairOffset);
      }
      continue;
    }

    unsigned FirstA = pu;
    unsigned FirstB = m;
    while (FirstA > 0 && FirstB > 0) {
      const byte ca = SeqA[FirstA - 1];
      const byte cb = SeqB[FirstB - 1];
      if (AP.SubstMx[ca][cb] <= 0) break;
      Ids += (Upper[ca] == Upper[cb]);
      --FirstA;
      --FirstB;
    }
    unsigned EndA = pv + k;  // one past the last column
    unsigned EndB = e + k;
    while (EndA < LA && EndB < LB) {
      const byte ca = SeqA[EndA];
      const byte cb = SeqB[EndB];
      if (AP.SubstMx[ca][cb] <= 0) break;
      Ids += (Upper[ca] == Upper[cb]);
      ++EndA;
      ++EndB;
    }

    const HSP h = {FirstA, FirstB, EndA - FirstA, Ids};
    HSPs.push_back(h);
    SumIds += h.Ids;
    SumLength += h.Length;
    m = EndB;
    if (m < Last) {
      u = W.At(m);
      v = W.At(m + PairOffset);
    }
  }
}

double HSPFinder::GetHSPs(const AlnParams &AP, const AlnHeuristics &AH, HSPList &HSPs) {
  StartTimer(TIMER_WF_GetHSPs);
  HSPs.clear();
  const unsigned k = m_WordLength;
  const unsigned H = AH.MinHSPLength;
  if (2 * uint64(k) >= H) Die("Min HSP <= 2*word length");
  asserta(H - k > m_WordLength, "gethsps", __LINE__);
  uint64 SumIds = 0;
  uint64 SumLength = 0;
  if (g_AlphaSize == 4 && k <= 16)
    ScanPairs<true>(AP, AH, HSPs, SumIds, SumLength);
  else
    ScanPairs<false>(AP, AH, HSPs, SumIds, SumLength);
  const double HSPId = (SumLength == 0 ? 0.0 : double(SumIds) / double(SumLength));

  PauseTimer(TIMER_WF_GetHSPs);
  ResolveHSPs(HSPs);
  StartTimer(TIMER_WF_GetHSPs);
  EndTimer(TIMER_WF_GetHSPs);
  return HSPId;
}

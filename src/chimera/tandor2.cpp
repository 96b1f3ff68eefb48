/*
 * Scores candidate parent pairs for a query. AlignTrio merges the query's alignments to two
 * parents into three rows of equal length (Make3Way). ScoreTrio walks the columns once, keeping
 * running totals of matches and votes, so that each cross-over column is scored in constant time
 * from prefix totals. SearchParentPairs tries every unordered pair of candidates and keeps the
 * highest-scoring pair with enough votes on both sides. It then writes that pair's three-way rows
 * and detailed report when asked. The row buffers and totals are thread_local and reused, so each
 * call overwrites what the previous call on the same thread left there.
 */
#include "chimera/tandor2.h"

#include <algorithm>
#include <cmath>
#include "chimera/make3way.h"
#include "chimera/tandorx.h"
#include "chimera/votesupport.h"

namespace {

// Per-column running totals of one trio, each including its own column.
// Grow-only, reused by every trio of the run.
struct TrioAccums {
  // ColToQPos maps each column to the count of query letters in earlier columns; each other vector
  // holds counts up to and including its column.
  std::vector<unsigned> ColToQPos;
  std::vector<unsigned> AccumSameA;
  std::vector<unsigned> AccumSameB;
  std::vector<unsigned> AccumVoteA;
  std::vector<unsigned> AccumVoteB;
  std::vector<unsigned> AccumAgainst;
  std::vector<unsigned> AccumAbstain;
};
// Being thread_local, concurrent query searches each get their own totals and rows.
thread_local TrioAccums g_Accums;

// Rows of the trio being scored, reused.
thread_local std::string g_Q3;
thread_local std::string g_A3;
thread_local std::string g_B3;

// Only the four uppercase bases take part in counts and votes; gaps, N and lowercase letters do
// not.
inline bool IsVoteLetter(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

}  // namespace

void ScoreTrio(const std::string &QLabel, const std::string &Q3, const std::string &ALabel,
               const std::string &A3, const std::string &BLabel, const std::string &B3,
               double PctIdQT, const ChimeSettings &S, ChimeraHit &Hit) {
  Hit.Clear();
  asserta(SIZE(A3) == SIZE(Q3), "tandor2", __LINE__);
  asserta(SIZE(B3) == SIZE(Q3), "tandor2", __LINE__);
  const unsigned ColCount = SIZE(Q3);

  std::vector<unsigned> &ColToQPos = g_Accums.ColToQPos;
  std::vector<unsigned> &AccumSameA = g_Accums.AccumSameA;
  std::vector<unsigned> &AccumSameB = g_Accums.AccumSameB;
  std::vector<unsigned> &AccumVoteA = g_Accums.AccumVoteA;
  std::vector<unsigned> &AccumVoteB = g_Accums.AccumVoteB;
  std::vector<unsigned> &AccumAgainst = g_Accums.AccumAgainst;
  std::vector<unsigned> &AccumAbstain = g_Accums.AccumAbstain;
  // Cleared but not freed, so capacity grown by earlier trios is kept.
  ColToQPos.clear();
  AccumSameA.clear();
  AccumSameB.clear();
  AccumVoteA.clear();
  AccumVoteB.clear();
  AccumAgainst.clear();
  AccumAbstain.clear();

  unsigned Count = 0, SameA = 0, SameB = 0, SameAB = 0;
  unsigned VoteA = 0, VoteB = 0, Against = 0, Abstain = 0;
  unsigned QPos = 0;
  for (unsigned Col = 0; Col < ColCount; ++Col) {
    const char q = Q3[Col];
    const char a = A3[Col];
    const char b = B3[Col];
    // Pushed before the increment, so a column maps to the position of its own query letter, or of
    // the next one when the query has a gap there.
    ColToQPos.push_back(QPos);
    if (q != '-') ++QPos;
    // At most one vote kind applies per counted column: q matches only A, q matches only B, A and
    // B agree against q, or all three differ; a column where all agree votes for nobody.
    if (IsVoteLetter(q) && IsVoteLetter(a) && IsVoteLetter(b)) {
      ++Count;
      SameA += (q == a);
      SameB += (q == b);
      SameAB += (a == b);
      VoteA += (q == a && q != b);
      VoteB += (q == b && q != a);
      Against += (a == b && q != a);
      Abstain += (q != a && q != b && a != b);
    }
    AccumSameA.push_back(SameA);
    AccumSameB.push_back(SameB);
    AccumVoteA.push_back(VoteA);
    AccumVoteB.push_back(VoteB);
    AccumAgainst.push_back(Against);
    AccumAbstain.push_back(Abstain);
  }
  asserta(SIZE(ColToQPos) == ColCount, "tandor2", __LINE__);
  asserta(SIZE(AccumSameA) == ColCount, "tandor2", __LINE__);
  asserta(SIZE(AccumSameB) == ColCount, "tandor2", __LINE__);
  asserta(SIZE(AccumAbstain) == ColCount, "tandor2", __LINE__);
  asserta(SIZE(AccumAgainst) == ColCount, "tandor2", __LINE__);

  // With no counted column Count is 0 and the identities are NaN, which the cross-over search
  // below never picks.
  const double IdQA = double(SameA) / Count;
  const double IdQB = double(SameB) / Count;
  const double IdBest = std::max(IdQA, IdQB);

  // The cross-over: the columns where "left of one parent, right of the
  // other" explains the query best relative to the closer parent. A NaN ratio
  // (no qualifying column, or no agreement with either parent) never wins.
  double Best = 0.0;
  unsigned Lo = UINT_MAX, Hi = UINT_MAX;
  bool AIsLeft = false;
  double ModelId = 0.0;
  // Splits after column Col with at least one column on each side. Example: Count 10, SameA 6,
  // SameB 6; at a column with AccumSameA 5 and AccumSameB 1 the A-then-B model matches 5 + 6 - 1 =
  // 10 of 10, which over IdBest 0.6 gives r of about 1.67.
  for (unsigned Col = 1; Col + 2 <= ColCount; ++Col) {
    const double IdModelAB = double(AccumSameA[Col] + SameB - AccumSameB[Col]) / Count;
    const double IdModelBA = double(AccumSameB[Col] + SameA - AccumSameA[Col]) / Count;
    const double r = std::max(IdModelAB, IdModelBA) / IdBest;
    if (r > Best) {
      Best = r;
      Lo = Hi = Col;
      AIsLeft = (IdModelAB > IdModelBA);  // a tie puts B on the left
      ModelId = std::max(IdModelAB, IdModelBA);
    } else if (r == Best && Lo != UINT_MAX)
      Hi = Col;  // ties extend the range even past lower ratios
  }

  Hit.QLabel = QLabel;
  Hit.PctIdQT = PctIdQT;
  // No winning split: the labels stay in input order, the identities are guarded against Count 0,
  // and H is 0.
  if (Lo == UINT_MAX) {
    Hit.ALabel = ALabel;
    Hit.BLabel = BLabel;
    Hit.PctIdQA = Count > 0 ? 100.0 * IdQA : 0.0;
    Hit.PctIdQB = Count > 0 ? 100.0 * IdQB : 0.0;
    Hit.PctIdAB = Count > 0 ? 100.0 * SameAB / Count : 0.0;
    Hit.PctIdQM = 0.0;
    Hit.Div = 0.0;
    Hit.H = 0.0;
    return;
  }

  // The cross-over bounds are stored as query positions, not as columns.
  Hit.CrossLo = ColToQPos[Lo];
  Hit.CrossHi = ColToQPos[Hi];

  const std::vector<unsigned> &AccumVoteL = AIsLeft ? AccumVoteA : AccumVoteB;
  const std::vector<unsigned> &AccumVoteR = AIsLeft ? AccumVoteB : AccumVoteA;
  const unsigned VoteL = AIsLeft ? VoteA : VoteB;
  const unsigned VoteR = AIsLeft ? VoteB : VoteA;

  // Left votes cover columns up to Lo inclusive and right votes the columns after Hi, so votes in
  // columns Lo + 1 .. Hi fall on neither side. On the left, No counts votes for the right parent,
  // and on the right it counts votes for the left one.
  Hit.LeftYes = AccumVoteL[Lo];
  Hit.LeftNo = AccumVoteR[Lo];
  Hit.LeftAgainst = AccumAgainst[Lo];
  Hit.LeftAbstain = AccumAbstain[Lo];
  Hit.RightYes = VoteR - AccumVoteR[Hi];
  Hit.RightNo = VoteL - AccumVoteL[Hi];
  Hit.RightAgainst = Against - AccumAgainst[Hi];
  Hit.RightAbstain = Abstain - AccumAbstain[Hi];

  // The hit is reoriented so that A names the left parent, with the identities swapped to match.
  Hit.ALabel = AIsLeft ? ALabel : BLabel;
  Hit.BLabel = AIsLeft ? BLabel : ALabel;
  Hit.PctIdQA = 100.0 * (AIsLeft ? IdQA : IdQB);
  Hit.PctIdQB = 100.0 * (AIsLeft ? IdQB : IdQA);
  Hit.PctIdQM = 100.0 * ModelId;
  // Count is nonzero here, since a winning ratio needs finite identities.
  Hit.PctIdAB = 100.0 * SameAB / Count;
  Hit.Div = Best;

  // The model must beat the top candidate by half a percent of its identity.
  // 0/0 (both zero) and x/0 count as reaching it.
  const double Gain = Hit.PctIdQM / Hit.PctIdQT;
  if (std::isnan(Gain) || Gain >= 1.005) {
    // Each side's support weighs its yes votes against all its other votes, with S.MinT, and the
    // weaker side bounds H. Example: PctIdQA 90, PctIdQB 85 and PctIdQM 98 give (101 - 90) / (101
    // - 98), about 3.67, times that support.
    const double SupportL =
        VoteSupport(Hit.LeftYes, Hit.LeftNo + Hit.LeftAgainst + Hit.LeftAbstain, S.MinT);
    const double SupportR =
        VoteSupport(Hit.RightYes, Hit.RightNo + Hit.RightAgainst + Hit.RightAbstain, S.MinT);
    // 101, not 100: a model of 100% identity divides by 1.
    Hit.H = (101.0 - std::max(Hit.PctIdQA, Hit.PctIdQB)) / (101.0 - Hit.PctIdQM) *
            std::min(SupportL, SupportR);
  } else
    Hit.H = 0.0;
}

void AlignTrio(const std::string &QLabel, const byte *Q, unsigned QL, const std::string &ALabel,
               const byte *A, unsigned AL, const char *PathQA, const std::string &BLabel,
               const byte *B, unsigned BL, const char *PathQB, double PctIdQT,
               const ChimeSettings &S, ChimeraHit &Hit) {
  // The rows land in the thread-local buffers, which the next trio on this thread overwrites.
  Make3Way(Q, QL, A, AL, PathQA, B, BL, PathQB, g_Q3, g_A3, g_B3);
  ScoreTrio(QLabel, g_Q3, ALabel, g_A3, BLabel, g_B3, PctIdQT, S, Hit);
}

namespace {

// The candidate carrying Label; with duplicate labels the last one.
unsigned FindCandidate(const ChimeCandidates &Cands, const std::string &Label) {
  unsigned Index = UINT_MAX;
  for (unsigned i = 0; i < SIZE(Cands.PLabels); ++i)
    if (Cands.PLabels[i] == Label) Index = i;
  // UINT_MAX means no candidate carries the label.
  return Index;
}

void WriteThreeWay(FILE *f, const std::string &QLabel, const byte *Q, unsigned QL,
                   const ChimeCandidates &Cands, unsigned P1, unsigned P2) {
  // The rows are rebuilt because the buffers hold the last trio tried, which need not be the best
  // one.
  Make3Way(Q, QL, Cands.PSeqs[P1], Cands.PLs[P1], Cands.Paths[P1].c_str(), Cands.PSeqs[P2],
           Cands.PLs[P2], Cands.Paths[P2].c_str(), g_Q3, g_A3, g_B3);
  fprintf(f, ">%s\n", QLabel.c_str());
  fprintf(f, "%s\n", g_Q3.c_str());
  fprintf(f, ">%s\n", Cands.PLabels[P1].c_str());
  fprintf(f, "%s\n", g_A3.c_str());
  fprintf(f, ">%s\n", Cands.PLabels[P2].c_str());
  fprintf(f, "%s\n", g_B3.c_str());
  fprintf(f, "\n");
}

}  // namespace

bool SearchParentPairs(const ChimeSettings &S, const ChimeOutputs &Out, double PctIdQT,
                       const std::string &QLabel, const byte *Q, unsigned QL,
                       const ChimeCandidates &Cands, ChimeraHit &Hit) {
  Hit.Clear();
  Hit.QLabel = QLabel;
  Hit.PctIdQT = PctIdQT;

  const std::vector<const byte *> &PSeqs = Cands.PSeqs;
  const std::vector<unsigned> &PLs = Cands.PLs;
  const std::vector<std::string> &Paths = Cands.Paths;
  const unsigned ParentCount = SIZE(Cands.PLabels);
  asserta(SIZE(PSeqs) == ParentCount, "tandor2", __LINE__);
  asserta(SIZE(PLs) == ParentCount, "tandor2", __LINE__);
  asserta(SIZE(Paths) == ParentCount, "tandor2", __LINE__);

  // One hit is reused for every pair on this thread; only the best is copied into Hit.
  static thread_local ChimeraHit Trio;
  unsigned BestP1 = UINT_MAX, BestP2 = UINT_MAX;
  for (unsigned i = 0; i < ParentCount; ++i) {
    // Each unordered pair is tried once with i before j; ScoreTrio decides which of the two goes
    // on the left.
    for (unsigned j = i + 1; j < ParentCount; ++j) {
      AlignTrio(QLabel, Q, QL, Cands.PLabels[i], PSeqs[i], PLs[i], Paths[i].c_str(),
                Cands.PLabels[j], PSeqs[j], PLs[j], Paths[j].c_str(), PctIdQT, S, Trio);
      const unsigned LeftVotes = Trio.LeftYes + Trio.LeftNo + Trio.LeftAgainst + Trio.LeftAbstain;
      const unsigned RightVotes =
          Trio.RightYes + Trio.RightNo + Trio.RightAgainst + Trio.RightAbstain;
      // A pair needs at least S.MinSNPs votes on each side and an H of at least 0.001. A NaN H
      // passes this test but fails the strict comparison below, so it is never kept.
      if (LeftVotes < S.MinSNPs || RightVotes < S.MinSNPs || Trio.H < 0.001) continue;
      if (Trio.H > Hit.H) {  // equal scores keep the earlier pair
        Hit = Trio;
        BestP1 = i;
        BestP2 = j;
      }
    }
  }
  Hit.PctIdQT = PctIdQT;

  const bool Kept = (BestP1 != UINT_MAX);
  if (!Kept) return false;

  // The rows are rebuilt only when a side file needs them: always for the three-way file, and for
  // the detailed report only when H reaches S.MinH.
  if (Out.ThreeWay != nullptr || (Hit.H >= S.MinH && Out.ReportX != nullptr)) {
    asserta(BestP2 != UINT_MAX, "tandor2", __LINE__);
    // The rows follow the reported orientation: left parent first.
    const unsigned P1 = FindCandidate(Cands, Hit.ALabel);
    // Looked up by label because Hit's A and B may be the pair's j and i in swapped order; with
    // duplicate labels FindCandidate's last-one rule applies.
    const unsigned P2 = FindCandidate(Cands, Hit.BLabel);
    asserta(P1 != UINT_MAX && P2 != UINT_MAX, "tandor2", __LINE__);
    if (Out.ThreeWay != nullptr) WriteThreeWay(Out.ThreeWay, QLabel, Q, QL, Cands, P1, P2);
    if (Hit.H >= S.MinH && Out.ReportX != nullptr)
      WriteChimeReportX(Out.ReportX, Hit, Q, QL, Cands.PLabels[P1], Cands.PSeqs[P1], Cands.PLs[P1],
                        Cands.Paths[P1].c_str(), Cands.PLabels[P2], Cands.PSeqs[P2], Cands.PLs[P2],
                        Cands.Paths[P2].c_str());
  }
  // A kept pair has an H of at least 0.001, so this returns true whenever a pair was kept.
  return Hit.H > 0;
}

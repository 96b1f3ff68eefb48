// Choosing the best pair of parents, and the --threeway and --reportx files.
#include <climits>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include "chimera/tandor2.h"

namespace {

// The code under test writes through this same FILE*, so it is flushed and rewound before the
// whole file is read back. Afterwards the position is left at the end.
std::string ReadAll(FILE *f) {
  fflush(f);
  rewind(f);
  std::string s;
  char Buffer[4096];
  size_t n;
  while ((n = fread(Buffer, 1, sizeof(Buffer), f)) > 0) s.append(Buffer, n);
  return s;
}

struct Candidate {
  std::string Label, Seq, Path;
};

class ParentPairsTest : public ::testing::Test {
 protected:
  // Each test gets default options and settings and two fresh temporary files for the three-way
  // and detailed reports.
  void SetUp() override {
    ResetOptionsForTest();
    S = ChimeSettings();
    Out.ThreeWay = tmpfile();
    Out.ReportX = tmpfile();
  }
  // Closing a tmpfile deletes it, and Out is cleared so no closed handle is reused.
  void TearDown() override {
    fclose(Out.ThreeWay);
    fclose(Out.ReportX);
    Out = ChimeOutputs();
  }
  // Reopening empties both files so each loop pass reads only its own output. It also rebuilds S,
  // which is why callers set their settings again afterwards.
  void EmptyFiles() {
    TearDown();
    SetUp();
  }

  ChimeSettings S;
  ChimeOutputs Out;

  // The candidate lists hold pointers into Cands' strings, so Cands must outlive the call.
  bool Search(const std::string &QLabel, const std::string &Q, double PctIdQT,
              const std::vector<Candidate> &Cands, ChimeraHit &Hit) {
    ChimeCandidates c;
    for (const Candidate &x : Cands) {
      c.PLabels.push_back(x.Label);
      c.PSeqs.push_back((const byte *)x.Seq.c_str());
      c.PLs.push_back(SIZE(x.Seq));
      c.Paths.push_back(x.Path);
    }
    return SearchParentPairs(S, Out, PctIdQT, QLabel, (const byte *)Q.c_str(), SIZE(Q), c, Hit);
  }
};

// Query ACGTACGTAC; pa has two letters before it and one after it and votes
// in columns 0, 2, 4 of the query; pb votes in columns 6 to 9.
const std::string SmallQ = "ACGTACGTAC";
const Candidate SmallA = {"pa", "TTACGTACAAGGG", "IIMMMMMMMMMMI"};
const Candidate SmallB = {"pb", "TCATGCGTAC", "MMMMMMMMMM"};

// The query and pb get a gap wherever pa has a letter outside the query, two at the front and one
// at the end.
const char *const SmallThreeWay =
    ">q1\n"
    "--ACGTACGTAC-\n"
    ">pa\n"
    "TTACGTACAAGGG\n"
    ">pb\n"
    "--TCATGCGTAC-\n"
    "\n";

// Letters equal to the query letter are lower case. Positions 3 and 12 are pa's coordinates of the
// first and last shown column. The score 6.675 is 31 × (1 − (16/17)^4). In the identity line, Div
// +42.9% equals 100/70 − 1.
const char *const SmallReportX =
    "\n"
    "------------------------------------------------------------------------\n"
    "Query   (   10 nt) q1\n"
    "ParentA (   13 nt) pa\n"
    "ParentB (   10 nt) pb\n"
    "\n"
    "A     3 acgtacAAGG 12\n"
    "Q     1 acgtacgtac 10\n"
    "B     1 TcAtGcgtac 10\n"
    "SNPs    A A A BBBB\n"
    "Model   AAAAAxBBBB\n"
    "\n"
    "Score   6.675\n"
    "Ids.    QA 60.0%, QB 70.0%, AB 30.0%, QModel 100.0%, Div. +42.9%\n"
    "SNPs    Left A=3(100%)/b=0/N=0/?=0, Right B=4(100%)/a=0/N=0/?=0\n";

// The default vote minimum is above the three left votes, so MinSNPs is lowered. Both candidate
// orders must give the same hit and the same files.
TEST_F(ParentPairsTest, SmallChimeraInEitherCandidateOrder) {
  S.MinSNPs = 3;
  const std::vector<std::vector<Candidate>> Orders = {{SmallA, SmallB}, {SmallB, SmallA}};
  for (const auto &Cands : Orders) {
    ChimeraHit Hit;
    ASSERT_TRUE(Search("q1", SmallQ, 70, Cands, Hit)) << "first candidate " << Cands[0].Label;
    EXPECT_EQ(Hit.ALabel, "pa");
    EXPECT_EQ(Hit.BLabel, "pb");
    // Column 4 holds the last vote for pa, and column 5 is the one before pb's first vote in
    // column 6.
    EXPECT_EQ(Hit.CrossLo, 4u);
    EXPECT_EQ(Hit.CrossHi, 5u);
    EXPECT_EQ(Hit.PctIdQT, 70);
    // Here 31 = 101 − 70, and a model identity of 100 divides by 1. The left side's three votes
    // give the weaker support, 1 − (16/17)^(3+1).
    EXPECT_NEAR(Hit.H, 31 * (1 - std::pow(16.0 / 17.0, 4)), 1e-12);
    EXPECT_EQ(ReadAll(Out.ThreeWay), SmallThreeWay) << "first candidate " << Cands[0].Label;
    EXPECT_EQ(ReadAll(Out.ReportX), SmallReportX) << "first candidate " << Cands[0].Label;
    EmptyFiles();
    S.MinSNPs = 3;
  }
}

TEST_F(ParentPairsTest, ReportXOnlyWhenHReachesMinH) {
  S.MinSNPs = 3;
  S.MinT = 1000;  // weak support: H = 31 * (1 - (1000/1001)^4), about 0.12
  ChimeraHit Hit;
  ASSERT_TRUE(Search("q1", SmallQ, 70, {SmallA, SmallB}, Hit));
  // The pair is still returned and the three-way file is still written, but a score under MinH
  // leaves the detailed report empty.
  EXPECT_LT(Hit.H, S.MinH);
  EXPECT_EQ(ReadAll(Out.ThreeWay), SmallThreeWay);
  EXPECT_EQ(ReadAll(Out.ReportX), "");
}

TEST_F(ParentPairsTest, TooFewVotesOnASideDropsThePair) {
  // Three votes on the left, four on the right: below the default of eight.
  ChimeraHit Hit;
  // On failure the hit keeps the query label and PctIdQT, H is −1, the parent labels are empty,
  // CrossLo is UINT_MAX, and neither file is written.
  EXPECT_FALSE(Search("q1", SmallQ, 70, {SmallA, SmallB}, Hit));
  EXPECT_EQ(Hit.QLabel, "q1");
  EXPECT_EQ(Hit.PctIdQT, 70);
  EXPECT_EQ(Hit.H, -1.0);
  EXPECT_EQ(Hit.ALabel, "");
  EXPECT_EQ(Hit.CrossLo, UINT_MAX);
  EXPECT_EQ(ReadAll(Out.ThreeWay), "");
  EXPECT_EQ(ReadAll(Out.ReportX), "");
  // The left side has three votes: a minimum of 4 rejects the pair and a minimum of 3 accepts it,
  // so each side needs at least MinSNPs votes.
  S.MinSNPs = 4;
  EXPECT_FALSE(Search("q1", SmallQ, 70, {SmallA, SmallB}, Hit));
  S.MinSNPs = 3;
  EXPECT_TRUE(Search("q1", SmallQ, 70, {SmallA, SmallB}, Hit));
}

// Parent A of 60 letters; B differs from it at 10 places in each half; the
// query is the left half of A joined to the right half of B.
struct Halves {
  std::string A, B, Q;
  unsigned LastLeftVote = 0, FirstRightVote = UINT_MAX;
  // Other sends each letter to a different one, so every mutated place differs between A and B.
  // The left mutations sit at 1, 4, …, 28 and the right ones at 32, 35, …, 59, ten on each side.
  Halves() {
    A = "ACGGTCATTGCAGCTAGGCTATCGATCGGACTTAGCATGCAGTCAGTTGCAACGTGACCA";
    B = A;
    const char Other[4] = {'C', 'G', 'T', 'A'};
    auto Mutate = [&](unsigned Pos) { B[Pos] = Other[std::string("ACGT").find(A[Pos])]; };
    for (unsigned Pos = 1; Pos < 30; Pos += 3) {
      Mutate(Pos);
      LastLeftVote = Pos;
    }
    for (unsigned Pos = 32; Pos < 60; Pos += 3) {
      Mutate(Pos);
      if (FirstRightVote == UINT_MAX) FirstRightVote = Pos;
    }
    Q = A.substr(0, 30) + B.substr(30);
  }
};

TEST_F(ParentPairsTest, HalvesOfTwoParentsAmongOtherCandidates) {
  Halves h;
  const std::string All(60, 'M');
  const Candidate Far = {"far", std::string(60, 'A'), All};
  const Candidate A = {"A", h.A, All};
  const Candidate B = {"B", h.B, All};
  // The query matches A in its left half and B in its right half, 50 of 60 columns for either one
  // alone.
  const double TopId = 100.0 * 50 / 60;
  for (const auto &Cands : std::vector<std::vector<Candidate>>{{Far, A, B}, {B, Far, A}}) {
    ChimeraHit Hit;
    ASSERT_TRUE(Search("q", h.Q, TopId, Cands, Hit));
    EXPECT_EQ(Hit.ALabel, "A");
    EXPECT_EQ(Hit.BLabel, "B");
    EXPECT_EQ(Hit.LeftYes, 10u);
    EXPECT_EQ(Hit.RightYes, 10u);
    EXPECT_EQ(Hit.LeftNo + Hit.LeftAgainst + Hit.LeftAbstain, 0u);
    EXPECT_EQ(Hit.RightNo + Hit.RightAgainst + Hit.RightAbstain, 0u);
    // lo is the last left vote, hi the column before the first right vote.
    EXPECT_EQ(Hit.CrossLo, h.LastLeftVote);
    // With these halves, CrossLo is 28 and CrossHi is 31.
    EXPECT_EQ(Hit.CrossHi, h.FirstRightVote - 1);
    EXPECT_EQ(Hit.PctIdQM, 100.0);
    // Ten votes on each side with none against give 1 − (16/17)^11. The factor 101 − TopId is
    // about 17.67, and the model's 100% divides by 1.
    EXPECT_NEAR(Hit.H, (101 - TopId) * (1 - std::pow(16.0 / 17.0, 11)), 1e-9);
    EXPECT_GT(Hit.H, 1.0);
  }
}

TEST_F(ParentPairsTest, IdenticalCandidatesAreNeverChosen) {
  Halves h;
  const std::string All(60, 'M');
  ChimeraHit Hit;
  // Identical candidates differ in no column, so no column votes and the search fails with H of
  // −1.
  EXPECT_FALSE(Search("q", h.Q, 50, {{"A1", h.A, All}, {"A2", h.A, All}}, Hit));
  EXPECT_EQ(Hit.H, -1.0);
  EXPECT_EQ(ReadAll(Out.ThreeWay), "");
}

TEST_F(ParentPairsTest, EqualScoresKeepTheEarlierPair) {
  Halves h;
  const std::string All(60, 'M');
  ChimeraHit Hit;
  // (A, B) and (A, B2) score the same; (B, B2) is never chosen.
  ASSERT_TRUE(Search("q", h.Q, 80, {{"A", h.A, All}, {"B", h.B, All}, {"B2", h.B, All}}, Hit));
  EXPECT_EQ(Hit.BLabel, "B");
  ASSERT_TRUE(Search("q", h.Q, 80, {{"A", h.A, All}, {"B2", h.B, All}, {"B", h.B, All}}, Hit));
  EXPECT_EQ(Hit.BLabel, "B2");
}

TEST_F(ParentPairsTest, FewerThanTwoCandidates) {
  ChimeraHit Hit;
  EXPECT_FALSE(Search("q", SmallQ, 40, {}, Hit));
  EXPECT_FALSE(Search("q", SmallQ, 40, {SmallA}, Hit));
  EXPECT_EQ(Hit.QLabel, "q");
  EXPECT_EQ(Hit.PctIdQT, 40);
}

// Rows of the detailed report: one of 80 columns, or 80 and then 1.
TEST_F(ParentPairsTest, ReportXRowsOfEightyColumns) {
  // A minimum score of 0 makes the detailed report be written whatever H is.
  S.MinH = 0;
  for (unsigned Length : {80u, 81u}) {
    std::string A, B;
    for (unsigned i = 0; i < Length; ++i) {
      A.push_back("ACGT"[i % 4]);
      // B differs from A at every even position, so the query, A's left half joined to B's right
      // half, gets votes on both sides.
      B.push_back(i % 2 == 0 ? "CGTA"[i % 4] : A[i]);
    }
    const std::string Q = A.substr(0, Length / 2) + B.substr(Length / 2);
    const std::string All(Length, 'M');
    ChimeraHit Hit;
    ASSERT_TRUE(Search("q", Q, 50, {{"A", A, All}, {"B", B, All}}, Hit)) << Length;
    std::string Text = ReadAll(Out.ReportX);
    std::vector<std::string> QLines;
    // Every Q row holds the first position right-aligned in five characters, up to 80 lower-case
    // letters, and the last position. With 81 columns, the second row is "81 … 81".
    for (size_t Pos = 0; (Pos = Text.find("\nQ ", Pos)) != std::string::npos; ++Pos)
      QLines.push_back(Text.substr(Pos + 1, Text.find('\n', Pos + 1) - Pos - 1));
    std::string Lower = Q;
    for (char &c : Lower) c = char(tolower(c));
    if (Length == 80) {
      ASSERT_EQ(QLines.size(), 1u);
      EXPECT_EQ(QLines[0], "Q     1 " + Lower + " 80");
    } else {
      ASSERT_EQ(QLines.size(), 2u);
      EXPECT_EQ(QLines[0], "Q     1 " + Lower.substr(0, 80) + " 80");
      EXPECT_EQ(QLines[1], "Q    81 " + Lower.substr(80) + " 81");
    }
    EmptyFiles();
    S.MinH = 0;
  }
}

}  // namespace

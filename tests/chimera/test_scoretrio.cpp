// Votes, cross-over and score of one three-way alignment.
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include "chimera/tandor2.h"
#include "chimera/votesupport.h"

namespace {

class ScoreTrioTest : public ::testing::Test {
 protected:
  // S is built with the fixture, so each test starts from default settings.
  void SetUp() override { ResetOptionsForTest(); }
  ChimeSettings S;
};

struct TrioRow {
  const char *Name;
  std::string Q3, A3, B3;
  double PctIdQT;
  // expected
  const char *ALabel;  // "a" or "b": which input ended up as the left parent
  unsigned CrossLo, CrossHi;
  unsigned LeftYes, LeftNo, LeftAgainst, LeftAbstain;
  unsigned RightYes, RightNo, RightAgainst, RightAbstain;
  double PctIdQA, PctIdQB, PctIdQM, PctIdAB, Div;
};

TEST_F(ScoreTrioTest, HandWorkedTrios) {
  // clang-format off
  const TrioRow Rows[] = {
      {"left half of a, right half of b",
       "ACGTACCATGCA", "ACGTACGTACGT", "TGCATGCATGCA", 60,
       /* left parent, cross-over */ "a", 5, 5,
       /* left votes */ 6, 0, 0, 0, /* right votes */ 6, 0, 0, 0,
       /* QA, QB, QM, AB, Div */ 50, 50, 100, 0, 2},
      {"the same with the inputs swapped: b is reported on the left",
       "ACGTACCATGCA", "TGCATGCATGCA", "ACGTACGTACGT", 60,
       /* left parent, cross-over */ "b", 5, 5,
       /* left votes */ 6, 0, 0, 0, /* right votes */ 6, 0, 0, 0,
       /* QA, QB, QM, AB, Div */ 50, 50, 100, 0, 2},
      {"gap and N columns at the cross-over widen the range",
       "ACGTAC-NCATGCA", "ACGTACGAGTACGT", "TGCATGTACATGCA", 60,
       /* left parent, cross-over */ "a", 5, 6,
       /* left votes */ 6, 0, 0, 0, /* right votes */ 6, 0, 0, 0,
       /* QA, QB, QM, AB, Div */ 50, 50, 100, 0, 2},
      {"against on the left, abstain on the right",
       "ACAGTACCATGCAA", "ACCGTACGTACGTC", "TGCCATGCATGCAG", 50,
       /* left parent, cross-over */ "a", 6, 6,
       /* left votes */ 6, 0, 1, 0, /* right votes */ 6, 0, 0, 1,
       /* QA, QB, QM, AB, Div */ 600.0 / 14, 600.0 / 14, 1200.0 / 14, 100.0 / 14, 2},
      {"models tie at the best column: b on the left; the range runs to the last tie",
       "AATGGA", "ACAAAG", "CACCCT", 0,
       /* left parent, cross-over */ "b", 1, 4,
       /* left votes */ 1, 1, 0, 0, /* right votes */ 0, 0, 0, 1,
       /* QA, QB, QM, AB, Div */ 100.0 / 6, 100.0 / 6, 100.0 / 6, 0, 1},
      {"identical parents: every ratio is 1, b on the left, the range covers every column",
       "ACGTACGTAC", "ACGAACGTTC", "ACGAACGTTC", 80,
       /* left parent, cross-over */ "b", 1, 8,
       /* left votes */ 0, 0, 0, 0, /* right votes */ 0, 0, 0, 0,
       /* QA, QB, QM, AB, Div */ 80, 80, 80, 100, 1},
  };
  // clang-format on
  for (const TrioRow &r : Rows) {
    ChimeraHit Hit;
    ScoreTrio("q", r.Q3, "a", r.A3, "b", r.B3, r.PctIdQT, S, Hit);
    const std::string Left = r.ALabel, Right = (Left == "a") ? "b" : "a";
    EXPECT_EQ(Hit.QLabel, "q") << r.Name;
    EXPECT_EQ(Hit.ALabel, Left) << r.Name;
    EXPECT_EQ(Hit.BLabel, Right) << r.Name;
    EXPECT_EQ(Hit.TopLabel, "") << r.Name;
    EXPECT_EQ(Hit.CrossLo, r.CrossLo) << r.Name;
    EXPECT_EQ(Hit.CrossHi, r.CrossHi) << r.Name;
    EXPECT_EQ(Hit.LeftYes, r.LeftYes) << r.Name;
    EXPECT_EQ(Hit.LeftNo, r.LeftNo) << r.Name;
    EXPECT_EQ(Hit.LeftAgainst, r.LeftAgainst) << r.Name;
    EXPECT_EQ(Hit.LeftAbstain, r.LeftAbstain) << r.Name;
    EXPECT_EQ(Hit.RightYes, r.RightYes) << r.Name;
    EXPECT_EQ(Hit.RightNo, r.RightNo) << r.Name;
    EXPECT_EQ(Hit.RightAgainst, r.RightAgainst) << r.Name;
    EXPECT_EQ(Hit.RightAbstain, r.RightAbstain) << r.Name;
    EXPECT_NEAR(Hit.PctIdQA, r.PctIdQA, 1e-9) << r.Name;
    EXPECT_NEAR(Hit.PctIdQB, r.PctIdQB, 1e-9) << r.Name;
    EXPECT_NEAR(Hit.PctIdQM, r.PctIdQM, 1e-9) << r.Name;
    EXPECT_NEAR(Hit.PctIdAB, r.PctIdAB, 1e-9) << r.Name;
    EXPECT_NEAR(Hit.Div, r.Div, 1e-12) << r.Name;
    EXPECT_EQ(Hit.PctIdQT, r.PctIdQT) << r.Name;

    // The score is zero unless the model beats the top candidate by a ratio of 1.005. Otherwise it
    // is (101 − the better parent's identity) / (101 − model identity), times the weaker side's
    // support. A PctIdQT of 0 makes the ratio infinite, so such rows are always scored.
    double Expected = 0.0;
    if (r.PctIdQM / r.PctIdQT >= 1.005) {
      double SupportL = VoteSupport(r.LeftYes, r.LeftNo + r.LeftAgainst + r.LeftAbstain, S.MinT);
      double SupportR =
          VoteSupport(r.RightYes, r.RightNo + r.RightAgainst + r.RightAbstain, S.MinT);
      Expected =
          (101 - std::max(r.PctIdQA, r.PctIdQB)) / (101 - r.PctIdQM) * std::min(SupportL, SupportR);
    }
    EXPECT_NEAR(Hit.H, Expected, 1e-12) << r.Name;
  }
}

// Six votes and seven as exponent show that VoteSupport(y, 0, r) is 1 − (r/(r+1))^(y+1).
TEST_F(ScoreTrioTest, HalvesScoreWithTheVoteStatistic) {
  // 51 = 101 - 50; the model of 100% divides by 1; six votes a side with
  // none against give 1 - (16/17)^7.
  ChimeraHit Hit;
  ScoreTrio("q", "ACGTACCATGCA", "a", "ACGTACGTACGT", "b", "TGCATGCATGCA", 60, S, Hit);
  EXPECT_NEAR(Hit.H, 51 * (1 - std::pow(16.0 / 17.0, 7)), 1e-12);
  // MinT is the ratio passed to VoteSupport, so the base becomes 4/5.
  S.MinT = 4;
  ScoreTrio("q", "ACGTACCATGCA", "a", "ACGTACGTACGT", "b", "TGCATGCATGCA", 60, S, Hit);
  EXPECT_NEAR(Hit.H, 51 * (1 - std::pow(4.0 / 5.0, 7)), 1e-12);
}

TEST_F(ScoreTrioTest, ModelMustBeatTopCandidateByHalfAPercent) {
  struct Row {
    double PctIdQT;
    bool Scored;
  };
  // The model identity here is 100.
  const Row Rows[] = {{99.6, false}, {99.5, true}, {100, false}, {60, true}, {0, true}};
  for (const Row &r : Rows) {
    ChimeraHit Hit;
    ScoreTrio("q", "ACGTACCATGCA", "a", "ACGTACGTACGT", "b", "TGCATGCATGCA", r.PctIdQT, S, Hit);
    if (r.Scored)
      EXPECT_GT(Hit.H, 1.0) << "top candidate " << r.PctIdQT;
    else
      EXPECT_EQ(Hit.H, 0.0) << "top candidate " << r.PctIdQT;
  }
}

// In each row no column casts a vote, so the cross-over stays at UINT_MAX, H is 0, the labels keep
// the input order, and even empty rows must give identities that are not NaN.
TEST_F(ScoreTrioTest, NoDefinedCrossOverIsNeverChosen) {
  struct Row {
    const char *Name;
    std::string Q3, A3, B3;
  };
  const Row Rows[] = {
      {"two columns", "AC", "AC", "AG"},
      {"lower-case letters never vote", "acgtacccatgca", "acgtacgtacgta", "tgcatgcatgcat"},
      {"N and gaps only", "NNN-", "NNNA", "N-NA"},
      {"the query agrees with neither parent", "AAAAAA", "CCCCCC", "GGGGGG"},
      {"empty rows", "", "", ""},
  };
  for (const Row &r : Rows) {
    ChimeraHit Hit;
    ScoreTrio("q", r.Q3, "a", r.A3, "b", r.B3, 50, S, Hit);
    EXPECT_EQ(Hit.CrossLo, UINT_MAX) << r.Name;
    EXPECT_EQ(Hit.CrossHi, UINT_MAX) << r.Name;
    EXPECT_EQ(Hit.H, 0.0) << r.Name;
    EXPECT_EQ(Hit.LeftYes + Hit.LeftNo + Hit.LeftAgainst + Hit.LeftAbstain, 0u) << r.Name;
    EXPECT_EQ(Hit.RightYes + Hit.RightNo + Hit.RightAgainst + Hit.RightAbstain, 0u) << r.Name;
    EXPECT_FALSE(std::isnan(Hit.PctIdQA) || std::isnan(Hit.PctIdQB) || std::isnan(Hit.PctIdAB) ||
                 std::isnan(Hit.PctIdQM) || std::isnan(Hit.Div))
        << r.Name;
    EXPECT_EQ(Hit.ALabel, "a") << r.Name;
    EXPECT_EQ(Hit.BLabel, "b") << r.Name;
  }
}

// ScoreTrio must reset every field of the hit, so values left by an earlier trio cannot leak into
// the next result.
TEST_F(ScoreTrioTest, ClearsWhatAnEarlierTrioLeft) {
  ChimeraHit Hit;
  Hit.TopLabel = "old";
  Hit.LeftYes = 99;
  ScoreTrio("q", "AC", "a", "AC", "b", "AG", 50, S, Hit);
  EXPECT_EQ(Hit.TopLabel, "");
  EXPECT_EQ(Hit.LeftYes, 0u);
}

// Each call breaks the equal-length rule for one parent row, and the message names the check that
// failed.
TEST(ScoreTrioDeathTest, RowsOfUnequalLength) {
  const ChimeSettings S;
  ChimeraHit Hit;
  EXPECT_EXIT(ScoreTrio("q", "ACGT", "a", "ACG", "b", "ACGT", 50, S, Hit),
              ::testing::ExitedWithCode(1),
              "tandor2\\([0-9]+\\) assert failed: SIZE\\(A3\\) == SIZE\\(Q3\\)");
  EXPECT_EXIT(ScoreTrio("q", "ACGT", "a", "ACGT", "b", "ACGTT", 50, S, Hit),
              ::testing::ExitedWithCode(1),
              "tandor2\\([0-9]+\\) assert failed: SIZE\\(B3\\) == SIZE\\(Q3\\)");
}

}  // namespace

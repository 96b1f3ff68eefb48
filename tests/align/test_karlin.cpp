#include <cmath>

#include "align/karlin.h"
#include "align_test_util.h"

class KarlinTest : public AlignTest {};

// Match and mismatch scores over four equally likely letters: published
// ungapped values (K in closed form and by the series).
TEST_F(KarlinTest, NucleotideSchemesGiveTheirPublishedValues) {
  struct Row {
    int Match, Mismatch;
    double Lambda, K, H;
  } Rows[] = {
      {1, -1, std::log(3.0), 1.0 / 3.0, 0.549},
      {1, -2, 1.333, 0.621, 1.12},
      {1, -3, 1.374, 0.711, 1.31},
      {2, -3, 0.634, 0.408, 0.912},
      {2, -1, 0.2645, 0.0532, 0.0722},
      {4, -5, 0.301, 0.306, 0.753},  // neither walk of single steps: the series
      {10, -10, std::log(3.0) / 10, 1.0 / 3.0, 0.549},  // the lattice of 10
  };
  for (const Row &r : Rows) {
    std::vector<double> Probs(size_t(r.Match - r.Mismatch + 1), 0.0);
    Probs.front() = 0.75;
    Probs.back() = 0.25;
    KarlinParams KP;
    std::string Why;
    ASSERT_TRUE(KarlinFromScoreProbs(Probs, r.Mismatch, KP, Why)) << r.Match << "/" << r.Mismatch;
    EXPECT_NEAR(KP.Lambda, r.Lambda, 0.001 * r.Lambda) << r.Match << "/" << r.Mismatch;
    EXPECT_NEAR(KP.K, r.K, 0.002 * r.K) << r.Match << "/" << r.Mismatch;
    EXPECT_NEAR(KP.H, r.H, 0.005 * r.H) << r.Match << "/" << r.Mismatch;
  }
}

TEST_F(KarlinTest, SchemesWithoutLambdaAreRefused) {
  KarlinParams KP;
  std::string Why;
  // Match 3, mismatch -1: expected score 0.
  EXPECT_FALSE(KarlinFromScoreProbs({0.75, 0, 0, 0, 0.25}, -1, KP, Why));
  EXPECT_NE(Why.find("not negative"), std::string::npos) << Why;
  EXPECT_FALSE(KarlinFromScoreProbs({0.5, 0.5}, -1, KP, Why));
  EXPECT_NE(Why.find("positive"), std::string::npos) << Why;
}

TEST_F(KarlinTest, ScoringInUse) {
  // Amino acids: BLOSUM62 over the Robinson frequencies.
  KarlinParams KP = KarlinForScoring(MakeParams(false), false);
  EXPECT_NEAR(KP.Lambda, 0.3176, 0.0001);
  EXPECT_NEAR(KP.K, 0.134, 0.001);
  EXPECT_NEAR(KP.H, 0.4012, 0.0005);
  // Nucleotides at the default scores, match 2 and mismatch -1.
  KP = KarlinForScoring(MakeParams(true), true);
  EXPECT_NEAR(KP.Lambda, 0.2645, 0.0001);
  EXPECT_NEAR(KP.K, 0.05322, 0.0001);
}

TEST_F(KarlinTest, BitScoreAndEValue) {
  // Match 1 and mismatch -2 with BLAST's rounded values: raw score 120
  // gives 222.7 bits, which BLAST prints as 222.
  KarlinParams KP;
  KP.Lambda = 1.28;
  KP.K = 0.46;
  EXPECT_NEAR(BitScore(KP, 120), 222.72, 0.01);
  // A pair of 120 and 12,000 letters: 1.44e6 x 0.46 x exp(-153.6).
  EXPECT_NEAR(EValue(KP, 120, 120.0 * 12000) / 1.2986e-61, 1.0, 1e-4);
  EXPECT_NEAR(EValue(KP, 120, 120.0 * 12000) / (120.0 * 12000 * std::pow(2.0, -BitScore(KP, 120))),
              1.0, 1e-12);
}

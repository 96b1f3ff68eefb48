#include "align_test_util.h"

#include "align/mx.h"

#include <algorithm>
#include <thread>

class ViterbiTest : public AlignTest {};

static float Score(const SegPair &SP, const AlnParams &AP, const std::string &Path) {
  return ScorePath(SP.SeqA + SP.LoA, SP.SA, SP.SeqB + SP.LoB, SP.SB, AP, Path.c_str());
}

TEST_F(ViterbiTest, WorkedExamples) {
  AlnParams AP = MakeParams(true);
  struct {
    std::string A, B, Want, WantSimple;
    float Score;
  } Rows[] = {
      {"ACGT", "ACGT", "MMMM", "MMMM", 8},
      // Four matches and one terminal gap of four columns either way; the end
      // prefers M.
      {"ACGTACGT", "ACGT", "DDDDMMMM", "DDDDMMMM", 6},
      {"ACGT", "ACGTACGT", "IIIIMMMM", "IIIIMMMM", 6},
      // A D next to an I is never produced, so M is the only path.
      {"A", "C", "M", "M", -1},
      // Three ways to place A; opening ties extend only in the last row.
      {"A", "AAC", "MII", "IMI", 1},
      {"AAC", "A", "DMD", "DMD", 1},
  };
  for (auto &r : Rows) {
    SegPair SP = WholePair(r.A, r.B);
    const std::string Fast = ViterbiFast(SP, AP);
    EXPECT_EQ(Fast, r.Want) << r.A << "/" << r.B;
    EXPECT_EQ(std::string(ViterbiFastBand(SP, AP, 16u)), r.Want) << r.A << "/" << r.B;
    float SimpleScore;
    EXPECT_EQ(ViterbiSimple(SP, AP, &SimpleScore), r.WantSimple) << r.A << "/" << r.B;
    EXPECT_EQ(SimpleScore, r.Score) << r.A << "/" << r.B;
    EXPECT_EQ(Score(SP, AP, Fast), r.Score) << r.A << "/" << r.B;
  }

  // With free gaps, one letter each still gives M.
  AlnParams Free = MakeParams(true, "0", "0");
  const std::string A = "A", B = "C";
  EXPECT_STREQ(ViterbiFast(WholePair(A, B), Free), "M");
}

TEST_F(ViterbiTest, TieRules) {
  // Free gaps make several paths equal; each row is settled by one rule.
  AlnParams AP = MakeParams(true, "0", "0");
  struct {
    std::string A, B, Want, Rule;
  } Rows[] = {
      // M(2,1) = D(2,1) = 2 before the final C/C: M wins (DMM over MDM).
      {"AAC", "AC", "DMM", "M before D"},
      // M(1,2) = I(1,2) = 2: M wins (IMM over MIM).
      {"AC", "AAC", "IMM", "M before I"},
      // D(2,2) = I(2,2) = 2 > M(2,2) = -2: D wins (IMDM over DMIM).
      {"ACG", "CAG", "IMDM", "D before I"},
      // I(1,3): M(1,2) + 0 = I(1,2) + 0 in an inner row: open (IMIM over MIIM).
      {"AC", "AAGC", "IMIM", "inner I tie opens"},
      // D(3,1): M(2,1) + 0 = D(2,1) + 0: open (DMDM over MDDM).
      {"AAGC", "AC", "DMDM", "D tie opens"},
  };
  for (auto &r : Rows) {
    SegPair SP = WholePair(r.A, r.B);
    EXPECT_EQ(std::string(ViterbiFast(SP, AP)), r.Want) << r.Rule;
    EXPECT_EQ(std::string(ViterbiFastBand(SP, AP, 1u)), r.Want) << r.Rule;
    EXPECT_EQ(ViterbiSimple(SP, AP), r.Want) << r.Rule;
    float Best;
    ViterbiBrute(SP, AP, 1, SP.SA + SP.SB - 1, &Best);
    EXPECT_EQ(Score(SP, AP, r.Want), Best) << r.Rule;
  }
}

TEST_F(ViterbiTest, EmptySegmentGivesTheOnlyPath) {
  AlnParams AP = MakeParams(true);
  const std::string A = "ACG", B = "TTTT";
  SegPair SP = WholePair(A, B);
  SP.SA = 0;
  EXPECT_STREQ(ViterbiFast(SP, AP), "IIII");
  SP.SA = 3;
  SP.LoB = 2;
  SP.SB = 0;
  EXPECT_STREQ(ViterbiFast(SP, AP), "DDD");
  SP.SA = 0;
  EXPECT_STREQ(ViterbiFast(SP, AP), "");
}

TEST_F(ViterbiTest, SegmentsUseTheirOwnLetters) {
  SeqRandom Rng(7);
  AlnParams AP = MakeParams(true);
  for (unsigned Iter = 0; Iter < 50; ++Iter) {
    const std::string A = RandomSeq(Rng, 40, "ACGT");
    const std::string B = Mutate(Rng, A, 20, "ACGT");
    SegPair SP = WholePair(A, B);
    SP.LoA = Rng.Next(10);
    SP.LoB = Rng.Next(10);
    SP.SA = 1 + Rng.Next(SP.LA - SP.LoA);
    SP.SB = 1 + Rng.Next(SP.LB - SP.LoB);
    const std::string SubA = A.substr(SP.LoA, SP.SA), SubB = B.substr(SP.LoB, SP.SB);
    const std::string Whole = ViterbiFast(WholePair(SubA, SubB), AP);
    EXPECT_EQ(std::string(ViterbiFast(SP, AP)), Whole) << "iter " << Iter;
    EXPECT_EQ(std::string(ViterbiFastBand(SP, AP, 4u)),
              std::string(ViterbiFastBand(WholePair(SubA, SubB), AP, 4u)))
        << "iter " << Iter;
  }
}

// One gap setting of the oracle runs. Values are exact in binary, so the
// scores of equal paths agree to the last bit.
struct GapSetting {
  const char *Open, *Ext;
};

static const GapSetting Settings[] = {
    {"", ""},
    {"3I/0.5E", "0.25"},
    {"1QL/2QR/3QI/4TL/5TR/6TI", ".5QL/.25QR/1.5QI/.75TL/.125TR/2TI"},
    {"0", "0"},             // every tie at once
    {"*I", ""},             // no internal gaps
    {"20I/0E", "0.5I/0E"},  // free end gaps
};

static std::string Describe(const GapSetting &g, bool Nucleo, const std::string &A,
                            const std::string &B) {
  return std::string(Nucleo ? "nucleo" : "amino") + " open='" + g.Open + "' ext='" + g.Ext +
         "' A=" + A + " B=" + B;
}

static void CheckPath(const std::string &Path, const SegPair &SP, const std::string &What) {
  unsigned NA, NB;
  PathCover(Path, NA, NB);
  EXPECT_EQ(NA, SP.SA) << What << " path " << Path;
  EXPECT_EQ(NB, SP.SB) << What << " path " << Path;
}

TEST_F(ViterbiTest, FastMatchesTheReferenceAligners) {
  SeqRandom Rng(12345);
  for (bool Nucleo : {true, false}) {
    const char *Alpha = Nucleo ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY";
    for (const GapSetting &g : Settings) {
      AlnParams AP = MakeParams(Nucleo, g.Open, g.Ext);
      for (unsigned Iter = 0; Iter < 150; ++Iter) {
        const unsigned LA = 1 + Rng.Next(40);
        const std::string A = RandomSeq(Rng, LA, Alpha);
        const std::string B =
            (Iter % 2 == 0) ? Mutate(Rng, A, 30, Alpha) : RandomSeq(Rng, 1 + Rng.Next(40), Alpha);
        const SegPair SP = WholePair(A, B);
        const std::string What = Describe(g, Nucleo, A, B);

        const std::string Fast = ViterbiFast(SP, AP);
        CheckPath(Fast, SP, What);
        EXPECT_FALSE(HasDI(Fast)) << What << " path " << Fast;
        float Best;
        const std::string Simple = ViterbiSimple(SP, AP, &Best);
        CheckPath(Simple, SP, What);
        EXPECT_EQ(Score(SP, AP, Simple), Best) << What;
        EXPECT_EQ(Score(SP, AP, Fast), Best) << What << " fast " << Fast << " simple " << Simple;

        // A band as wide as the rectangle is no band at all.
        const unsigned Wide = std::max(SP.SA, SP.SB) + (Iter % 3);
        EXPECT_EQ(std::string(ViterbiFastBand(SP, AP, Wide)), Fast) << What;

        // A narrow band: the banded optimum of both aligners, never better
        // than the unbanded one, with every aligned pair inside the band.
        const unsigned Radius = Iter % 5;
        unsigned Lo, Hi;
        GetBandDiags(SP.SA, SP.SB, Radius, Lo, Hi);
        const std::string Band = ViterbiFastBand(SP, AP, Lo, Hi);
        CheckPath(Band, SP, What);
        EXPECT_FALSE(HasDI(Band)) << What << " band " << Band;
        float BandBest;
        ViterbiSimpleBand(SP, AP, Lo, Hi, &BandBest);
        EXPECT_EQ(Score(SP, AP, Band), BandBest) << What << " band " << Band;
        EXPECT_LE(BandBest, Best) << What;
        unsigned i = 0, j = 0;
        for (char c : Band) {
          if (c == 'M') {
            const unsigned d = GetDiag(SP.SA, i, j);
            EXPECT_TRUE(d >= Lo && d <= Hi) << What << " band " << Band << " col " << i << "," << j;
          }
          i += (c != 'I');
          j += (c != 'D');
        }
      }
    }
  }
}

TEST_F(ViterbiTest, ExhaustiveSearchAgrees) {
  SeqRandom Rng(99);
  for (bool Nucleo : {true, false}) {
    const char *Alpha = Nucleo ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY";
    for (const GapSetting &g : Settings) {
      AlnParams AP = MakeParams(Nucleo, g.Open, g.Ext);
      for (unsigned Iter = 0; Iter < 12; ++Iter) {
        const std::string A = RandomSeq(Rng, 1 + Rng.Next(6), Alpha);
        const std::string B = RandomSeq(Rng, 1 + Rng.Next(6), Alpha);
        const SegPair SP = WholePair(A, B);
        const std::string What = Describe(g, Nucleo, A, B);
        float BruteBest, Best;
        const std::string Brute = ViterbiBrute(SP, AP, 1, SP.SA + SP.SB - 1, &BruteBest);
        ViterbiSimple(SP, AP, &Best);
        EXPECT_EQ(BruteBest, Best) << What << " brute " << Brute;
        EXPECT_EQ(Score(SP, AP, ViterbiFast(SP, AP)), BruteBest) << What;
      }
    }
  }
}

TEST_F(ViterbiTest, BandedOptimumOverBands) {
  // Every band that holds both corners, on small pairs: the two banded
  // aligners agree, and wider bands are never worse.
  SeqRandom Rng(5);
  AlnParams AP = MakeParams(true, "3I/1E", "1I/0.5E");
  for (unsigned Iter = 0; Iter < 40; ++Iter) {
    const std::string A = RandomSeq(Rng, 1 + Rng.Next(9), "ACGT");
    const std::string B = RandomSeq(Rng, 1 + Rng.Next(9), "ACGT");
    const SegPair SP = WholePair(A, B);
    const unsigned SA = SP.SA, SB = SP.SB;
    for (unsigned Lo = 1; Lo <= std::min(SA, SB); ++Lo)
      for (unsigned Hi = std::max(SA, SB); Hi <= SA + SB - 1; ++Hi) {
        float Want, Wider;
        ViterbiSimpleBand(SP, AP, Lo, Hi, &Want);
        const std::string Band = ViterbiFastBand(SP, AP, Lo, Hi);
        ASSERT_EQ(Score(SP, AP, Band), Want) << A << "/" << B << " [" << Lo << "," << Hi << "]";
        if (Lo > 1) {
          ViterbiSimpleBand(SP, AP, Lo - 1, Hi, &Wider);
          ASSERT_GE(Wider, Want);
        }
      }
  }
}

TEST_F(ViterbiTest, ForbiddenGapsStillCoverBothSegments) {
  // When every path needs a forbidden gap there is no finite optimum; the
  // path still covers both segments exactly.
  AlnParams AP = MakeParams(true, "*", "*");
  struct {
    std::string A, B;
  } Rows[] = {{"ACGTAC", "ACG"}, {"A", "TTTT"}, {"GG", "ACGTTGCA"}};
  for (auto &r : Rows) {
    const SegPair SP = WholePair(r.A, r.B);
    CheckPath(ViterbiFast(SP, AP), SP, r.A + "/" + r.B);
    CheckPath(ViterbiFastBand(SP, AP, 2u), SP, r.A + "/" + r.B);
  }
}

TEST_F(ViterbiTest, CellLimit) {
  AlnParams AP = MakeParams(true);
  const std::string A(10001, 'A');
  SegPair SP = WholePair(A, A);
  SP.SA = SP.SB = 10000;
  SP.LA = SP.LB = 10000;
  // 10^8 cells are allowed. Run in a child process, so that the 100 MB of
  // traceback stays out of this one.
  EXPECT_EXIT(exit(CountOf(ViterbiFast(SP, AP), 'M') == 10000u ? 0 : 2),
              ::testing::ExitedWithCode(0), "");

  LogCapture Cap;
  SP.LB = SP.SB = 10001;
  SP.LoA = 0;
  SP.LabelA = "qry";
  SP.LabelB = "tgt";
  EXPECT_EXIT(ViterbiFast(SP, AP), ::testing::ExitedWithCode(1),
              "Sequences too long for O\\(L\\^2\\) D\\.P\\. \\(L1=10000,L2=10001\\)");
  EXPECT_NE(Cap.Text().find("SegPair A(Lo=0,L=10000,S=10000)qry, B=(Lo=0,S=10001,L=10001)tgt\n"),
            std::string::npos);

  // A product beyond 32 bits is caught too.
  const std::string Big(65536, 'A');
  SegPair Huge = WholePair(Big, Big);
  EXPECT_EXIT(ViterbiFast(Huge, AP), ::testing::ExitedWithCode(1), "\\(L1=65536,L2=65536\\)");
  EXPECT_EXIT(ViterbiSimple(Huge, AP), ::testing::ExitedWithCode(1), "\\(L1=65536,L2=65536\\)");
  EXPECT_EXIT(ViterbiSimpleBand(Huge, AP, 1, 65536 * 2 - 1), ::testing::ExitedWithCode(1),
              "Sequences too long for dynamic programming \\(diags 1-131071\\)");
}

TEST_F(ViterbiTest, BandAndSegmentChecks) {
  AlnParams AP = MakeParams(true);
  const std::string A = "ACGTACGT", B = "ACGT";
  SegPair SP = WholePair(A, B);
  // End cell (7, 3) lies on diagonal 4.
  EXPECT_EXIT(ViterbiFastBand(SP, AP, 5, 10), ::testing::ExitedWithCode(1),
              "viterbifastband\\([0-9]+\\) assert failed: Box.InBox\\(LA-1, LB-1\\)");
  EXPECT_EXIT(ViterbiFastBand(SP, AP, 1, 7), ::testing::ExitedWithCode(1),
              "assert failed: Box.InBox\\(0, 0\\)");
  EXPECT_EXIT(ViterbiFastBand(SP, AP, 6, 5), ::testing::ExitedWithCode(1),
              "assert failed: DiagLo <= DiagHi");
  SegPair Empty = SP;
  Empty.SB = 0;
  EXPECT_EXIT(ViterbiFastBand(Empty, AP, 16u), ::testing::ExitedWithCode(1),
              "assert failed: LA > 0 && LB > 0");
  SegPair Long = SP;
  Long.SA = 9;
  EXPECT_EXIT(ViterbiFast(Long, AP), ::testing::ExitedWithCode(1),
              "dp\\([0-9]+\\) assert failed: SA <= LA");
  SegPair Beyond = SP;
  Beyond.LoB = 2;
  EXPECT_EXIT(ViterbiFast(Beyond, AP), ::testing::ExitedWithCode(1),
              "assert failed: LoB <= LB - SB");
}

TEST_F(ViterbiTest, RadiusBand) {
  struct {
    unsigned SA, SB, Radius, Lo, Hi;
  } Rows[] = {
      {100, 90, 16, 74, 116}, {10, 10, 16, 1, 19}, {5, 30, 3, 2, 33},
      {30, 5, 3, 2, 33},      {7, 7, 0, 7, 7},     {1, 1, 16, 1, 1},
  };
  for (auto &r : Rows) {
    unsigned Lo, Hi;
    GetBandDiags(r.SA, r.SB, r.Radius, Lo, Hi);
    EXPECT_EQ(Lo, r.Lo) << r.SA << "x" << r.SB << " r" << r.Radius;
    EXPECT_EQ(Hi, r.Hi) << r.SA << "x" << r.SB << " r" << r.Radius;
  }
}

TEST_F(ViterbiTest, TimersAreLeftStopped) {
  AlnParams AP = MakeParams(true);
  const std::string A = "ACGTTGCA", B = "ACGTGCA";
  const double Fast0 = g_TimerCounts[TIMER_ViterbiFast];
  const double Band0 = g_TimerCounts[TIMER_ViterbiFastBand];
  const double TB0 = g_TimerCounts[TIMER_TraceBackBit];
  ViterbiFast(WholePair(A, B), AP);
  ViterbiFastBand(WholePair(A, B), AP, 2u);
  EXPECT_EQ(g_CurrTimer, 0u);
  EXPECT_EQ(g_TimerCounts[TIMER_ViterbiFast], Fast0 + 1);
  EXPECT_EQ(g_TimerCounts[TIMER_ViterbiFastBand], Band0 + 1);
  EXPECT_EQ(g_TimerCounts[TIMER_TraceBackBit], TB0 + 2);
}

// A banded alignment keeps traceback bytes for the band's cells, not for the
// rectangle; a long pair with a gap far from the diagonal still gets the
// full aligner's path (on a fresh thread, whose store starts empty).
TEST_F(ViterbiTest, TracebackHoldsTheBandOnly) {
  const AlnParams AP = MakeParams(false);
  SeqRandom Rng(3);
  const std::string A = RandomSeq(Rng, 3000, "ACDEFGHIKLMNPQRSTVWY");
  const std::string B = A.substr(0, 2900) + "WWWWW" + A.substr(2900);
  uint64 Bytes = 0;
  std::string Band, Full;
  std::thread t([&]() {
    Band = ViterbiFastBand(WholePair(A, B), AP, 16u);
    Bytes = GetTBBand().GetBytes();
    Full = ViterbiFast(WholePair(A, B), AP);
  });
  t.join();
  EXPECT_LT(Bytes, uint64(3000) * 100);
  EXPECT_EQ(Band, Full);
  EXPECT_EQ(CountOf(Band, 'I'), 5u);
}

#include "align_test_util.h"

#include "align/mx.h"

// The integer fill must give the float fill's path on every problem.
class ViterbiIntTest : public AlignTest {
 protected:
  void TearDown() override {
    g_ViterbiIntKernel = true;
    g_ViterbiInt16Kernel = true;
    g_ViterbiAVX512 = true;
    AlignTest::TearDown();
  }
};

// Paths of the float fill and of the default (integer where it applies) fill;
// the 32-bit fill alone must give the float path too (checked here).
static void BothPaths(const SegPair &SP, const AlnParams &AP, unsigned Radius, std::string &Float,
                      std::string &Default) {
  auto Run = [&]() {
    return std::string(Radius == 0 ? ViterbiFast(SP, AP) : ViterbiFastBand(SP, AP, Radius));
  };
  g_ViterbiIntKernel = false;
  Float = Run();
  g_ViterbiIntKernel = true;
  g_ViterbiInt16Kernel = false;
  const std::string Int32 = Run();
  g_ViterbiInt16Kernel = true;
  g_ViterbiAVX512 = false;
  const std::string Int16AVX2 = Run();
  g_ViterbiAVX512 = true;
  Default = Run();
  ASSERT_EQ(Int32, Float) << "32-bit fill";
  ASSERT_EQ(Int16AVX2, Float) << "16-bit fill on AVX2";
}

struct ParamRow {
  bool Nucleo;
  const char *GapOpen;
  const char *GapExt;
};

TEST_F(ViterbiIntTest, SamePathsAsFloatFill) {
  const ParamRow Rows[] = {
      {true, "", ""},
      {false, "", ""},
      {true, "3I/1E", "0.25"},
      // Not multiples of 1/16: the float fill runs.
      {true, "10.03", "0.7"},
      // Forbidden terminal gaps make some problems impossible.
      {true, "*E", ""},
      {false, "*TE", ""},
  };
  SeqRandom Rng(5);
  for (const ParamRow &r : Rows) {
    const AlnParams AP = MakeParams(r.Nucleo, r.GapOpen, r.GapExt);
    const char *Alpha = r.Nucleo ? "ACGTacgtN" : "ACDEFGHIKLMNPQRSTVWYX";
    for (unsigned Trial = 0; Trial < 150; ++Trial) {
      const std::string A = RandomSeq(Rng, 1 + Rng.Next(260), Alpha);
      const std::string B = Mutate(Rng, A, 3 + 15 * (Trial % 4), Alpha) +
                            (Trial % 3 == 0 ? RandomSeq(Rng, Rng.Next(40), Alpha) : "");
      SegPair SP = WholePair(A, B);
      // Inner segments too, where the terminal values change.
      if (Trial % 2 == 1 && SP.LA > 4 && SP.LB > 4) {
        SP.LoA = 1 + Rng.Next(3);
        SP.LoB = 1 + Rng.Next(3);
        SP.SA = SP.LA - SP.LoA - Rng.Next(2);
        SP.SB = SP.LB - SP.LoB - Rng.Next(2);
      }
      AlnParams RegionAP;
      AlnParams::InitFromSegPair(RegionAP, AP, SP);
      for (unsigned Radius : {0u, 1u, 16u}) {
        std::string Float, Default;
        BothPaths(SP, RegionAP, Radius, Float, Default);
        ASSERT_EQ(Default, Float) << "params " << r.GapOpen << "/" << r.GapExt << " trial " << Trial
                                  << " radius " << Radius << "\n"
                                  << A << "\n"
                                  << B;
      }
    }
  }
}

// Widths around the vector size and more letters of B than one table holds.
TEST_F(ViterbiIntTest, EdgesOfTheVectorLoop) {
  const AlnParams AP = MakeParams(false);
  SeqRandom Rng(9);
  for (unsigned LA = 1; LA <= 20; ++LA)
    for (unsigned LB = 1; LB <= 70; LB += (LB < 20 ? 1 : 7)) {
      const std::string A = RandomSeq(Rng, LA, "ACDEFGHIKLMNPQRSTVWY");
      // 30 letters fill every code of the tables; 37 are more than they hold.
      const std::string B = RandomSeq(
          Rng, LB,
          LB % 2 == 0 ? "ACDEFGHIKLMNPQRSTVWYBZX*abcdef" : "ACDEFGHIKLMNPQRSTVWYBZX*abcdefghijklm");
      const SegPair SP = WholePair(A, B);
      for (unsigned Radius : {0u, 2u}) {
        std::string Float, Default;
        BothPaths(SP, AP, Radius, Float, Default);
        ASSERT_EQ(Default, Float) << A << "/" << B << " radius " << Radius;
      }
    }
}

// Long pairs, from identical to unrelated, around the lengths where the
// 16-bit fill stops applying; every width must keep the float path, and
// the 16-bit fill must take the short ones.
TEST_F(ViterbiIntTest, LongPairsAroundThe16BitLimits) {
  SeqRandom Rng(13);
  unsigned Took16 = 0;
  for (bool Nucleo : {false, true}) {
    const AlnParams AP = MakeParams(Nucleo);
    const char *Alpha = Nucleo ? "ACGT" : "ACDEFGHIKLMNPQRSTVWY";
    for (unsigned L : {700u, 1400u, 2800u, 5000u})
      for (unsigned Diff : {0u, 10u, 40u, 100u}) {
        const std::string A = RandomSeq(Rng, L, Alpha);
        const std::string B = Mutate(Rng, A, Diff, Alpha);
        for (unsigned Radius : {16u, 64u}) {
          std::string Float, Default;
          BothPaths(WholePair(A, B), AP, Radius, Float, Default);
          Took16 += (g_LastFillBits == 16);
          ASSERT_EQ(Default, Float) << "length " << L << " diff " << Diff << " radius " << Radius;
        }
      }
  }
  EXPECT_GT(Took16, 8u);
}

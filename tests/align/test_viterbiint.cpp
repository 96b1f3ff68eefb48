#include "align_test_util.h"

#include "align/mx.h"

// The integer fill must give the float fill's path on every problem.
class ViterbiIntTest : public AlignTest {
 protected:
  void TearDown() override {
    g_ViterbiIntKernel = true;
    AlignTest::TearDown();
  }
};

// Paths of the float fill and of the default (integer where it applies) fill.
static void BothPaths(const SegPair &SP, const AlnParams &AP, unsigned Radius, std::string &Float,
                      std::string &Default) {
  g_ViterbiIntKernel = false;
  Float = (Radius == 0 ? ViterbiFast(SP, AP) : ViterbiFastBand(SP, AP, Radius));
  g_ViterbiIntKernel = true;
  Default = (Radius == 0 ? ViterbiFast(SP, AP) : ViterbiFastBand(SP, AP, Radius));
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

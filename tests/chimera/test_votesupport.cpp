// The vote statistic and the beta functions behind it.
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include "chimera/votesupport.h"
#include "frame/myutils.h"

namespace {

struct BetaRow {
  double a, b, Expected;
};

TEST(Beta, MatchesReferenceValues) {
  // Rows cover the gamma-ratio form (a + b <= 171) and the log form beyond.
  const BetaRow Rows[] = {
      {0.5, 0.5, 3.141592653589793238463},     {2, 3, 0.08333333333333333333333},
      {0.3, 0.4, 5.11209124445735162957},      {7.5, 12.25, 0.000002379004231067905671249},
      {100, 100, 2.208760693199502554869e-61}, {150.5, 30, 2.754172331033645806024e-36},
      {1000, 2.5, 4.195874018104477926139e-8},
  };
  for (const BetaRow &r : Rows) {
    // The log form loses a few digits to the size of the logarithms.
    double Tol = (r.a + r.b <= 171) ? 4e-16 : 1e-13;
    EXPECT_NEAR(Beta(r.a, r.b) / r.Expected, 1.0, Tol) << "Beta(" << r.a << ", " << r.b << ")";
  }
}

TEST(Beta, HugeValuesStopAtLargestDouble) { EXPECT_EQ(Beta(1e-320, 1.0), DBL_MAX); }

struct IncBetaRow {
  double x, a, b, Expected;
};

TEST(IncBeta, EveryBranchMatchesReferenceValues) {
  const IncBetaRow Rows[] = {
      {0.3, 0.3, 0.4, 2.435400223559991734934},     // a < 1 and b < 1
      {0.5, 0.5, 0.5, 1.570796326794896619231},     // a < 1 and b < 1, half of B
      {0.5, 1, 3.5, 0.2604604721004804455571},      // a = 1
      {0.25, 2.5, 1, 0.0125},                       // b = 1
      {0.6, 0.7, 5, 0.4272214220284594956417},      // a < 1
      {0.2, 5, 0.6, 0.00006886323158650481634908},  // b < 1
      {0.1, 4, 9, 0.00001294821725505050744008},    // continued fraction directly
      {0.9, 4, 9, 0.0005050504212954545454547},     // B minus the mirrored fraction
      {16.0 / 17.0, 11, 3, 0.001122007680946684125803},
  };
  for (const IncBetaRow &r : Rows)
    EXPECT_NEAR(IncBeta(r.x, r.a, r.b) / r.Expected, 1.0, 1e-15)
        << "IncBeta(" << r.x << ", " << r.a << ", " << r.b << ")";
  EXPECT_EQ(IncBeta(0.0, 3, 4), 0.0);
}

TEST(Gamma, ExtendedPrecisionAndLimits) {
  struct Row {
    long double x, Expected;
  };
  const Row Rows[] = {
      {0.5L, 1.772453850905516027298L},
      {1, 1},
      {10, 362880},
      {33.3L, 7.487577596522706607992e+35L},
      {171, 7.257415615307998967397e+306L},
      {1000.5L, 1.272301195695055464182e+2566L},
      {-0.5L, -3.544907701811032054596L},
      {-2.5L, -0.9453087204829418812257L},
      {0.001L, 999.423772484595466115L},
  };
  for (const Row &r : Rows)
    EXPECT_LT(double(fabsl(GammaL(r.x) / r.Expected - 1)), 1e-17) << "Gamma(" << double(r.x) << ")";
  for (long double x : {0.0L, -1.0L, -7.0L, 1755.6L, 5000.0L})
    EXPECT_EQ(GammaL(x), LDBL_MAX) << "Gamma(" << double(x) << ")";
  EXPECT_LT(double(fabsl(LnGammaL(171) / 706.5730622457873471107223L - 1)), 1e-18);
  EXPECT_LT(double(fabsl(LnGammaL(172) / 711.7147258022900069535218L - 1)), 1e-18);  // series
  EXPECT_LT(double(fabsl(LnGammaL(5000.5L) / 37586.88488728105849212656L - 1)), 1e-18);
}

struct SupportRow {
  unsigned Yes, No;
  double Ratio, Expected, Tol;
};

TEST(VoteSupport, KnownValues) {
  const SupportRow Rows[] = {
      {0, 0, 16, 1.0 / 17.0, 1e-15}, {8, 0, 16, 1 - std::pow(16.0 / 17.0, 9), 1e-15},
      {8, 0, 16, 0.4205, 1e-4},      {10, 2, 16, 0.0373, 1e-4},
      {0, 8, 16, 8.4e-12, 0.05e-12}, {0, 0, 1, 0.5, 1e-15},
  };
  for (const SupportRow &r : Rows)
    EXPECT_NEAR(VoteSupport(r.Yes, r.No, r.Ratio), r.Expected, r.Tol)
        << "VoteSupport(" << r.Yes << ", " << r.No << ", " << r.Ratio << ")";
}

// 1 - VoteSupport(y, n, r) is the chance of at least y + 1 successes in
// y + n + 1 trials of success probability r/(r + 1).
long double BinomialUpperTail(unsigned Trials, unsigned AtLeast, long double p) {
  long double Sum = 0;
  for (unsigned k = AtLeast; k <= Trials; ++k) {
    long double LnChoose = lgammal(Trials + 1.0L) - lgammal(k + 1.0L) - lgammal(Trials - k + 1.0L);
    Sum += expl(LnChoose + k * logl(p) + (Trials - k) * log1pl(-p));
  }
  return Sum;
}

TEST(VoteSupport, BinomialIdentityOnWholeNumbers) {
  const unsigned Cases[][2] = {{0, 0},  {1, 0},  {0, 1},   {5, 5},   {12, 1},
                               {30, 3}, {50, 0}, {20, 20}, {100, 4}, {3, 40}};
  for (double Ratio : {16.0, 4.0, 1.0, 100.0}) {
    long double p = Ratio / (Ratio + 1.0L);
    for (const auto &c : Cases) {
      unsigned y = c[0], n = c[1];
      double Expected = double(1 - BinomialUpperTail(y + n + 1, y + 1, p));
      double Got = VoteSupport(y, n, Ratio);
      EXPECT_NEAR(Got, Expected, 1e-13 + 1e-9 * Expected)
          << "y=" << y << " n=" << n << " ratio=" << Ratio;
      EXPECT_GE(Got, 0.0);
      EXPECT_LE(Got, 1.0);
    }
  }
}

TEST(VoteSupport, UnderflowingBetaIsRescaled) {
  // B(100001, 101) underflows a double; one division by 1.5 brings it back,
  // and a distribution with nearly all its mass above 16/17 remains.
  EXPECT_GT(VoteSupport(100000, 100, 16), 0.999);
  // Still zero after ten divisions: no evidence is assumed, the result is 1.
  EXPECT_EQ(VoteSupport(4000000000u, 4000000000u, 16), 1.0);
}

}  // namespace

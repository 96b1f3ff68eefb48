/*
 * Evaluates the vote statistic through gamma and beta functions in long double. GammaL uses a
 * Lanczos rational sum, with reflection for negative arguments, and LnGammaL a Stirling series for
 * large ones. BetaL combines them, and IncBetaL reduces the incomplete beta to a continued
 * fraction through symmetry and recurrences on a and b. VoteSupport divides the incomplete beta by
 * the complete one, giving the Beta distribution's cumulative probability, and returns its upper
 * tail.
 */
#include "chimera/votesupport.h"

#include <cfloat>
#include <cmath>
#include "frame/myutils.h"

namespace {

const long double PI_L = 3.14159265358979323846264338327950288L;
const long double LN_SQRT_2PI = 0.918938533204672741780329736405617640L;
const long double SQRT_2PI = 2.50662827463100050241576528481104525L;

// ln of the largest long double: exponents above it overflow.
const long double MAX_EXP_L = 11356.5234062941435L;

// Lanczos approximation with g = 12.2252227365970611572265625 and 17 terms,
// written as one rational function N(z)/D(z) whose coefficients are all
// positive, so that z >= 0 sums without cancellation. Relative error of the
// approximation itself is about 1e-24, below long double resolution.
const long double LANCZOS_G = 12.2252227365970611572265625L;
const long double LanczosNum[17] = {
    786485968173313680.172692586025L, 960012472082912242.886446887237L,
    549147086328622553.96403438716L,  195401782979550472.950722887827L,
    48408906986426324.0313711784622L, 8853765440845276.91080670244315L,
    1236621355289739.80240573290427L, 134548678351580.192776808332213L,
    11525073465742.1156375720606078L, 779778821318.134190663533954362L,
    41535139506.2989480406519592117L, 1723390660.7995640179939083206L,
    54606277.0241722087691718608851L, 1277282.7871919036671032362551L,
    20799.9852318001124606715835734L, 210.68636881303820181561996695L,
    1.00000000000000000000000139093L,
};
const long double LanczosDen[17] = {
    20922789888000.0L,
    70734282393600.0L,
    102992244837120.0L,
    87077748875904.0L,
    48366009233424.0L,
    18861567058880.0L,
    5374523477960.0L,
    1146901283528.0L,
    185953177553.0L,
    23057159840.0L,
    2185031420.0L,
    156952432.0L,
    8394022.0L,
    323680.0L,
    8500.0L,
    136.0L,
    1.0L,
};

// Coeffs[0] is the constant term and Coeffs[n - 1] the leading one; n must be at least 1.
long double Horner(const long double *Coeffs, unsigned n, long double z) {
  long double s = Coeffs[n - 1];
  for (unsigned i = n - 1; i > 0; --i) s = s * z + Coeffs[i - 1];
  return s;
}

// Infinities become the largest finite value; NaN passes through because both comparisons fail.
long double LimitL(long double x) {
  if (x > LDBL_MAX) return LDBL_MAX;
  if (x < -LDBL_MAX) return -LDBL_MAX;
  return x;
}

double LimitD(long double x) {
  if (x > DBL_MAX) return DBL_MAX;
  if (x < -DBL_MAX) return -DBL_MAX;
  return double(x);
}

// B(a, b) = Gamma(a) Gamma(b) / Gamma(a + b); for larger a + b the log-gamma difference is
// exponentiated instead, with overflow giving LDBL_MAX.
long double BetaL(long double a, long double b) {
  if (a + b <= 171) return LimitL(GammaL(a) / (GammaL(a + b) / GammaL(b)));
  long double e = LnGammaL(a) + LnGammaL(b) - LnGammaL(a + b);
  if (e > MAX_EXP_L) return LDBL_MAX;
  return expl(e);
}

// Continued fraction 1/(1 + d1/(1 + d2/(1 + ...))) for the incomplete beta
// function, by forward recurrence of numerator and denominator. Good for
// x <= (a - 1)/(a + b - 2); the cap on steps only guards non-finite input.
long double BetaCF(long double x, long double a, long double b) {
  if (x == 0) return 0;
  const long double Eps = 1.0842021724855044e-18L;  // 5 * 2^-62
  const unsigned MaxSteps = 2000000;
  long double APrev = 1, A = 0, BPrev = 0, B = 1;
  // One step of X(n) = X(n-1) + d X(n-2) for numerator and denominator; dividing all four by B
  // once it passes 1 keeps A / B unchanged and stops overflow.
  auto Step = [&](long double d) {
    long double An = A + d * APrev;
    long double Bn = B + d * BPrev;
    APrev = A;
    BPrev = B;
    A = An;
    B = Bn;
    if (fabsl(B) > 1) {
      APrev /= B;
      BPrev /= B;
      A /= B;
      B = 1;
    }
  };
  // From APrev 1, A 0, BPrev 0, B 1 this step gives A = B = 1, the fraction's leading 1.
  Step(1);
  long double Last = A / B;
  for (unsigned Steps = 1; Steps < MaxSteps; ++Steps) {
    unsigned m = Steps / 2;
    long double d;
    if (Steps % 2 == 1)
      d = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
    else
      d = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
    Step(d);
    if (B == 0) continue;
    long double Curr = A / B;
    if (!std::isfinite(Curr)) break;
    if (2 * fabsl(Curr - Last) <= fabsl(Curr + Last) * Eps) {
      Last = Curr;
      break;
    }
    Last = Curr;
  }
  // Multiplies the fraction by x^a (1 - x)^b / a in logs; log1pl keeps ln(1 - x) accurate for
  // small x.
  return expl(logl(Last) + a * logl(x) + b * log1pl(-x)) / a;
}

long double IncBetaL(long double x, long double a, long double b) {
  if (std::isnan(x) || !(a > 0) || !(b > 0)) return NAN;
  if (a > 1 && b > 1) {
    // Below the split point the fraction is used directly; above it, the symmetry B_x(a, b) = B(a,
    // b) - B_(1-x)(b, a) is used.
    if (x <= (a - 1) / (a + b - 2)) return BetaCF(x, a, b);
    return BetaL(a, b) - BetaCF(1 - x, b, a);
  }
  // The branches below raise a or b until both exceed 1 or a closed form applies; this one splits
  // t^(a-1)(1-t)^(b-1) into t^a(1-t)^(b-1) + t^(a-1)(1-t)^b.
  if (a < 1 && b < 1) return IncBetaL(x, a + 1, b) + IncBetaL(x, a, b + 1);
  // With a = 1 or b = 1 the integrand is a single power, so the integral has a closed form.
  if (a == 1) return (1 - powl(1 - x, b)) / b;
  if (b == 1) return powl(x, a) / a;
  if (a < 1) return ((a + b) * IncBetaL(x, a + 1, b) + powl(x, a) * powl(1 - x, b)) / a;
  return ((a + b) * IncBetaL(x, a, b + 1) - powl(x, a) * powl(1 - x, b)) / b;
}

}  // namespace

long double GammaL(long double x) {
  if (std::isnan(x)) return x;
  if (x > 1755.5L) return LDBL_MAX;
  if (x <= 0) {
    if (x == floorl(x)) return LDBL_MAX;
    return LimitL(PI_L / (sinl(PI_L * x) * GammaL(1 - x)));
  }
  // Gamma(x) = Gamma(x + 1) / x moves 0 < x < 1 onto the Lanczos range.
  if (x < 1) return LimitL(GammaL(x + 1) / x);
  long double z = x - 1;
  long double t = z + LANCZOS_G + 0.5L;
  // t^(z + 1/2) overflows long before Gamma does; take it in two halves.
  long double Half = powl(t, (z + 0.5L) / 2);
  long double Sum = Horner(LanczosNum, 17, z) / Horner(LanczosDen, 17, z);
  return LimitL(SQRT_2PI * (Half * expl(-t)) * Half * Sum);
}

long double LnGammaL(long double x) {
  if (x <= 171) return logl(GammaL(x));
  long double x2 = x * x;
  long double x3 = x2 * x;
  return LN_SQRT_2PI - x + (x - 0.5L) * logl(x) + 1 / (12 * x) - 1 / (360 * x3) +
         1 / (1260 * x3 * x2);
}

double Beta(double a, double b) { return LimitD(BetaL(a, b)); }

double IncBeta(double x, double a, double b) { return LimitD(IncBetaL(x, a, b)); }

double VoteSupport(unsigned Yes, unsigned No, double Ratio) {
  // Odds of Ratio to 1 become probability p: Ratio 2 gives p = 2/3. With Yes = No = 0, a = b = 1,
  // B = 1 and IncBeta = p, so the result is 1 - 2/3 = 1/3.
  double p = Ratio / (Ratio + 1);
  double a = double(Yes) + 1;
  double b = double(No) + 1;
  for (unsigned Attempt = 0; Attempt < 10; ++Attempt) {
    double B = Beta(a, b);
    if (B > 0) {
      // r is the regularised incomplete beta, the Beta(a, b) cumulative probability at p;
      // excursions past [0, 1] are clamped.
      double r = IncBeta(p, a, b) / B;
      if (r < -0.001 || r > 1.001) Warning("Quarn x=%g", r);
      if (r < 0) return 1.0;
      if (r > 1) return 0.0;
      return 1 - r;
    }
    // Underflow: a flatter distribution with the same mean.
    a /= 1.5;
    b /= 1.5;
  }
  return 1.0;
}

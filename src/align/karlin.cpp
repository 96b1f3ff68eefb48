#include "align/karlin.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// Robinson and Robinson (1991), per thousand letters.
const struct {
  char Letter;
  double PerMille;
} AminoFreqs[20] = {
    {'A', 78.05}, {'C', 19.25}, {'D', 53.64}, {'E', 62.95}, {'F', 38.56},
    {'G', 73.77}, {'H', 21.99}, {'I', 51.42}, {'K', 57.44}, {'L', 90.19},
    {'M', 22.43}, {'N', 44.87}, {'P', 52.03}, {'Q', 42.64}, {'R', 51.29},
    {'S', 71.20}, {'T', 58.41}, {'V', 64.41}, {'W', 13.30}, {'Y', 32.16},
};

// The series stops when a term falls below this, or after this many terms.
const double SeriesEpsilon = 1e-12;
const unsigned SeriesMaxTerms = 2000;

// Widest span of integer scores taken (scores times their scale).
const int MaxScoreSpan = 100000;

}  // namespace

bool KarlinFromScoreProbs(const std::vector<double> &Probs, int Low, KarlinParams &KP,
                          std::string &Why) {
  // The scores that occur, divided by their greatest common divisor: the
  // lattice on which the walk moves.
  int Gcd = 0;
  double Mean = 0.0;
  bool AnyPositive = false;
  for (size_t i = 0; i < Probs.size(); ++i) {
    if (Probs[i] <= 0.0) continue;
    const int s = Low + int(i);
    Gcd = std::gcd(Gcd, std::abs(s));
    Mean += Probs[i] * s;
    AnyPositive |= (s > 0);
  }
  if (!AnyPositive) {
    Why = "no substitution score is positive";
    return false;
  }
  if (!(Mean < 0.0)) {
    Why = "the expected score of two random letters is not negative";
    return false;
  }
  int Lo = 0, Hi = 0;
  bool First = true;
  for (size_t i = 0; i < Probs.size(); ++i) {
    if (Probs[i] <= 0.0) continue;
    const int s = (Low + int(i)) / Gcd;
    if (First || s < Lo) Lo = s;
    if (First || s > Hi) Hi = s;
    First = false;
  }
  std::vector<double> P(size_t(Hi - Lo + 1), 0.0);
  for (size_t i = 0; i < Probs.size(); ++i)
    if (Probs[i] > 0.0) P[size_t((Low + int(i)) / Gcd - Lo)] += Probs[i];
  auto Sum = [&](double Lambda) {
    double x = 0.0;
    for (int s = Lo; s <= Hi; ++s) x += P[size_t(s - Lo)] * std::exp(Lambda * s);
    return x;
  };

  // Lambda: the positive root of sum p(s) exp(lambda s) = 1. The sum is
  // convex, equals 1 at 0 and falls there (negative mean), so the root is
  // bracketed once the sum exceeds 1.
  double a = 0.0, b = 0.5;
  while (Sum(b) <= 1.0) {
    a = b;
    b *= 2.0;
  }
  for (unsigned Iter = 0; Iter < 200 && b - a > 1e-15 * b; ++Iter) {
    const double m = 0.5 * (a + b);
    if (Sum(m) > 1.0)
      b = m;
    else
      a = m;
  }
  const double Lambda = 0.5 * (a + b);  // per lattice step
  double H = 0.0;
  for (int s = Lo; s <= Hi; ++s) H += P[size_t(s - Lo)] * s * std::exp(Lambda * s);
  H *= Lambda;

  // K (Karlin and Altschul 1990): closed forms when the walk steps down or
  // up by one lattice step at most, else
  //   K = lambda exp(-2 sigma) / (H (1 - exp(-lambda))),
  //   sigma = sum over k >= 1 of (1/k) (E[exp(lambda S_k); S_k < 0] + P[S_k >= 0]),
  // with S_k the sum of k scores.
  const double OneMinus = -std::expm1(-Lambda);
  double K;
  if (Hi == 1) {
    K = H / Lambda * OneMinus;
  } else if (Lo == -1) {
    const double MeanSteps = Mean / Gcd;
    K = Lambda * MeanSteps * MeanSteps * OneMinus / H;
  } else {
    const int Span = Hi - Lo;
    std::vector<double> Dist(1, 1.0), Next;  // S_k = Low_k + index
    int DistLow = 0;
    double Sigma = 0.0;
    for (unsigned k = 1; k <= SeriesMaxTerms; ++k) {
      Next.assign(Dist.size() + size_t(Span), 0.0);
      for (size_t i = 0; i < Dist.size(); ++i) {
        const double d = Dist[i];
        if (d == 0.0) continue;
        for (int j = 0; j <= Span; ++j) Next[i + size_t(j)] += d * P[size_t(j)];
      }
      Dist.swap(Next);
      DistLow += Lo;
      double Term = 0.0;
      for (size_t i = 0; i < Dist.size(); ++i) {
        const int s = DistLow + int(i);
        Term += (s < 0 ? Dist[i] * std::exp(Lambda * s) : Dist[i]);
      }
      Term /= k;
      Sigma += Term;
      if (Term < SeriesEpsilon) break;
    }
    K = Lambda * std::exp(-2.0 * Sigma) / (H * OneMinus);
  }
  KP.Lambda = Lambda / Gcd;
  KP.K = K;
  KP.H = H;
  return true;
}

KarlinParams KarlinForScoring(const AlnParams &AP, bool Nucleo) {
  std::string Letters;
  std::vector<double> Freqs;
  if (Nucleo) {
    Letters = "ACGT";
    Freqs.assign(4, 0.25);
  } else {
    double Total = 0.0;
    for (const auto &f : AminoFreqs) Total += f.PerMille;
    for (const auto &f : AminoFreqs) {
      Letters.push_back(f.Letter);
      Freqs.push_back(f.PerMille / Total);
    }
  }
  // The smallest scale that makes every score an integer.
  const size_t n = Letters.size();
  int Scale = 0;
  for (int Try = 1; Try <= 100 && Scale == 0; ++Try) {
    bool Whole = true;
    for (size_t i = 0; i < n && Whole; ++i)
      for (size_t j = 0; j < n && Whole; ++j) {
        const double x = double(AP.SubstMx[byte(Letters[i])][byte(Letters[j])]) * Try;
        Whole = std::fabs(x - std::round(x)) < 1e-4 && std::fabs(x) < MaxScoreSpan / 2;
      }
    if (Whole) Scale = Try;
  }
  if (Scale == 0)
    Die("Bit scores and e-values need substitution scores that are multiples of 0.01 "
        "(and below %d)", MaxScoreSpan / 2);
  int Low = 0, High = 0;
  std::vector<int> Scores(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const int s = int(std::lround(double(AP.SubstMx[byte(Letters[i])][byte(Letters[j])]) * Scale));
      Scores[i * n + j] = s;
      if ((i == 0 && j == 0) || s < Low) Low = s;
      if ((i == 0 && j == 0) || s > High) High = s;
    }
  std::vector<double> Probs(size_t(High - Low + 1), 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) Probs[size_t(Scores[i * n + j] - Low)] += Freqs[i] * Freqs[j];
  KarlinParams KP;
  std::string Why;
  if (!KarlinFromScoreProbs(Probs, Low, KP, Why))
    Die("No bit scores or e-values (--tabular) for these scores: %s", Why.c_str());
  KP.Lambda *= Scale;
  return KP;
}

double BitScore(const KarlinParams &KP, double RawScore) {
  return (KP.Lambda * RawScore - std::log(KP.K)) / std::log(2.0);
}

double EValue(const KarlinParams &KP, double RawScore, double SearchSpace) {
  return KP.K * SearchSpace * std::exp(-KP.Lambda * RawScore);
}

// The vote statistic of the chimera score and the beta functions behind it.
// Everything is evaluated in extended (long double) precision; results handed
// back as double are limited to the largest double.
#pragma once

// Probability that a Beta(Yes + 1, No + 1) variable exceeds Ratio/(Ratio + 1),
// that is, that the odds of a vote for the parent exceed Ratio to 1.
// For whole numbers, 1 - VoteSupport(y, n, r) is the chance of at least y + 1
// successes in y + n + 1 trials of success probability r/(r + 1).
// Warns "Quarn x=%g" when the beta ratio leaves [-0.001, 1.001]; in [0, 1].
double VoteSupport(unsigned Yes, unsigned No, double Ratio);

// Complete beta function B(a, b), a > 0, b > 0.
double Beta(double a, double b);

// Unnormalised incomplete beta function: the integral of t^(a-1) (1-t)^(b-1)
// over [0, x], 0 <= x <= 1, a > 0, b > 0.
double IncBeta(double x, double a, double b);

// Gamma function: the largest long double above 1755.5 and at zero and the
// negative integers.
long double GammaL(long double x);

// ln Gamma(x), x > 0.
long double LnGammaL(long double x);

// Karlin-Altschul statistics of alignment scores: the lambda, K and H of a
// scoring scheme's substitution scores over background letter frequencies,
// and the bit score and e-value of a raw score.
//
// The values are those of ungapped local alignment, computed for the scores
// in use (no table of gapped values exists for most schemes here; for the
// high gap penalties of this program the gapped values lie close to them).
// Background frequencies: the four nucleotides equally likely; for amino
// acids the frequencies of Robinson and Robinson (1991).
#pragma once

#include <string>
#include <vector>

#include "align/alnparams.h"

struct KarlinParams {
  double Lambda = 0.0;  // per unit of raw score
  double K = 0.0;
  double H = 0.0;  // relative entropy, nats per aligned pair
};

// Statistics of the distribution Probs[s - Low] of integer scores Low ..
// Low + Probs.size() - 1 (the probabilities sum to 1). False, with the
// reason in Why, when the expected score is not negative or no score is
// positive (then no lambda exists).
bool KarlinFromScoreProbs(const std::vector<double> &Probs, int Low, KarlinParams &KP,
                          std::string &Why);

// Statistics of AP's substitution scores over the letters of the alphabet
// set by AP's Init (Nucleo: A, C, G, T; else the 20 amino acids). Scores
// must be multiples of 1/100 (fatal otherwise, as is a scheme without
// lambda); the lambda returned is per unit of AP's scores.
KarlinParams KarlinForScoring(const AlnParams &AP, bool Nucleo);

// (Lambda * S - ln K) / ln 2.
double BitScore(const KarlinParams &KP, double RawScore);

// K * SearchSpace * exp(-Lambda * S), the expected number of chance
// alignments scoring S or more in a search space of that many letter pairs.
double EValue(const KarlinParams &KP, double RawScore, double SearchSpace);

// Scoring of chimera candidates: the votes of a three-way alignment, the
// cross-over, the score H, and the choice of the best pair of parents.
#pragma once

#include <cstdio>
#include <string>
#include <vector>
#include "chimera/chimerahit.h"
#include "frame/myutils.h"

// Votes and score of one three-way alignment (rows of equal length).
// Hit is cleared, then filled; TopLabel stays empty. When the rows give no
// cross-over (fewer than three columns, no column where all three rows hold
// A, C, G or T, or no such column where the query agrees with a parent), the
// counts are 0, CrossLo = CrossHi = UINT_MAX and H = 0, so the trio is never
// chosen. The vote statistic uses S.MinT.
void ScoreTrio(const std::string &QLabel, const std::string &Q3, const std::string &ALabel,
               const std::string &A3, const std::string &BLabel, const std::string &B3,
               double PctIdQT, const ChimeSettings &S, ChimeraHit &Hit);

// Make3Way of the query with parents A and B, then ScoreTrio.
void AlignTrio(const std::string &QLabel, const byte *Q, unsigned QL, const std::string &ALabel,
               const byte *A, unsigned AL, const char *PathQA, const std::string &BLabel,
               const byte *B, unsigned BL, const char *PathQB, double PctIdQT,
               const ChimeSettings &S, ChimeraHit &Hit);

// Candidate parents of one query, one entry per candidate in the same order.
// The strings and letters are borrowed for the duration of the call.
struct ChimeCandidates {
  std::vector<std::string> PLabels;
  std::vector<const byte *> PSeqs;
  std::vector<unsigned> PLs;
  std::vector<std::string> Paths;  // query (first sequence) against the candidate

  void Clear() {
    PLabels.clear();
    PSeqs.clear();
    PLs.clear();
    Paths.clear();
  }
};

// Scores every pair i < j of candidates and keeps the best: a pair with fewer
// than S.MinSNPs votes on either side, or H below 0.001, is dropped; among
// equal scores the earlier pair stays. Writes Out.ThreeWay and (when H
// reaches S.MinH) Out.ReportX for the chosen pair. Hit is cleared with QLabel
// and PctIdQT set when no pair qualifies. Returns H > 0.
bool SearchParentPairs(const ChimeSettings &S, const ChimeOutputs &Out, double PctIdQT,
                       const std::string &QLabel, const byte *Q, unsigned QL,
                       const ChimeCandidates &Cands, ChimeraHit &Hit);

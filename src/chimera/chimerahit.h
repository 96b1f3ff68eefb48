// The result of the chimera search for one query: the best pair of parents,
// the votes on each side of the cross-over, identities and the score H.
#pragma once

#include <climits>
#include <cstdio>
#include <string>

// Settings of the chimera search and scoring, read once from the options by
// the command; the member defaults are the options' defaults.
struct ChimeSettings {
  unsigned Chunks = 20;        // --chunks: chunks per query, at least 1
  unsigned MinChunk = 32;      // --minchunk: shortest chunk searched
  bool OvChunks = false;       // --ovchunks: chunks start every half chunk length
  unsigned MinSNPs = 8;        // --minsnps: fewest votes on either side of a pair
  double MinT = 16.0;          // --mint: odds ratio of the vote statistic
  double MinH = 0.6;           // --minh: least score of a chimera
  unsigned WordLength = 8;     // --w: words of the reference search
  unsigned HSPWordLength = 4;  // --k: words of the HSP search
};

// The side files of a chimera run, opened and closed by the command; null
// when not wanted. --threeway gets the three-way alignment of every query
// with an acceptable pair, --reportx the detailed report of every query whose
// H reaches --minh, --savechunks every chunk searched.
struct ChimeOutputs {
  FILE *ThreeWay = nullptr;
  FILE *ReportX = nullptr;
  FILE *SaveChunks = nullptr;
};

struct ChimeraHit {
  std::string QLabel;
  std::string ALabel;    // left parent: the query follows it before the cross-over
  std::string BLabel;    // right parent
  std::string TopLabel;  // candidate most similar to the query (set by the driver)

  unsigned LeftYes = 0;      // left side, votes for the left parent
  unsigned LeftNo = 0;       // left side, votes for the right parent
  unsigned LeftAgainst = 0;  // left side, parents agree and the query differs
  unsigned LeftAbstain = 0;  // left side, all three letters differ
  unsigned RightYes = 0;     // right side, votes for the right parent
  unsigned RightNo = 0;      // right side, votes for the left parent
  unsigned RightAgainst = 0;
  unsigned RightAbstain = 0;

  double PctIdQA = -1.0;  // query and left parent
  double PctIdQB = -1.0;  // query and right parent
  double PctIdQT = -1.0;  // query and top candidate (given by the caller)
  double PctIdQM = -1.0;  // query and the chimeric model
  double PctIdAB = -1.0;  // the two parents
  double Div = -1.0;      // model identity over the closer parent's (a ratio)

  unsigned CrossLo = UINT_MAX;  // query position of the first cross-over column
  unsigned CrossHi = UINT_MAX;  // query position of the last cross-over column
  double H = -1.0;              // chimera score

  void Clear() { *this = ChimeraHit(); }
};

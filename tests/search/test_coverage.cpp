// Coverage thresholds (--cov_short, --cov_long): what a path covers, and the
// accept of a search that judges it before the identity.
#include "align/scorepath.h"
#include "search/ultra.h"
#include "searchtest.h"

namespace {

TEST(Coverage, PathsCoverTheLettersBetweenTheirOuterMatchColumns) {
  struct Row {
    const char *Path;
    unsigned CoveredA, CoveredB;
  } Rows[] = {
      {"MMMM", 4, 4},
      {"DDMMMII", 3, 3},       // terminal gaps are not covered
      {"IIMMDMMDD", 5, 4},     // an inner gap is
      {"MIIIM", 2, 5},
      {"DDDIII", 0, 0},        // no M column
      {"", 0, 0},
      {"DMDDDMI", 5, 2},
  };
  for (const Row &r : Rows) {
    unsigned a = 99, b = 99;
    GetCoveredLetters(r.Path, a, b);
    EXPECT_EQ(a, r.CoveredA) << r.Path;
    EXPECT_EQ(b, r.CoveredB) << r.Path;
  }
}

TEST(Coverage, ThresholdsApplyToTheShorterAndTheLongerSequence) {
  struct Row {
    const char *Name;
    const char *Path;
    double CovShort, CovLong;
    bool Covers;
  } Rows[] = {
      // A is 9 letters, 9 covered; B is 10 letters, 9 covered.
      {"shorter whole, longer 0.9 at 0.9", "MMMMMMMMMI", 1.0, 0.9, true},
      {"longer 0.9 below 0.91", "MMMMMMMMMI", 1.0, 0.91, false},
      // A 8 of 9, B 8 of 10.
      {"shorter 8/9 at 0.88", "MMMMMMMMDII", 0.88, 0.8, true},
      {"shorter 8/9 below 0.89", "MMMMMMMMDII", 0.89, 0.0, false},
      // A (11 letters) is the longer, 8 covered; B (8) is whole.
      {"the shorter is B, the longer 8/11 at 0.72", "DMMMMMMMMDD", 1.0, 0.72, true},
      {"the longer 8/11 below 0.73", "DMMMMMMMMDD", 0.0, 0.73, false},
      // Equal lengths, A whole and B 4 of 6: each is held to both.
      {"equal lengths, 4/6 at 0.66", "IMMDDMMI", 0.66, 0.66, true},
      {"equal lengths, cov_short judges the lower", "IMMDDMMI", 0.67, 0.0, false},
      {"equal lengths, cov_long judges the lower", "IMMDDMMI", 0.0, 0.67, false},
      {"zero thresholds accept a path without M", "DDDIII", 0.0, 0.0, true},
      {"any threshold refuses a path without M", "DDDIII", 0.01, 0.0, false},
  };
  for (const Row &r : Rows) {
    unsigned LA = 0, LB = 0;
    for (const char *p = r.Path; *p != 0; ++p) {
      LA += (*p == 'M' || *p == 'D');
      LB += (*p == 'M' || *p == 'I');
    }
    EXPECT_EQ(PathCovers(r.Path, LA, LB, r.CovShort, r.CovLong), r.Covers) << r.Name;
  }
}

TEST(Coverage, SearchAcceptsOnlyPairsThatCoverEnough) {
  const AlnParams AP = SetUpAlphabet(true);
  SeqRandom r(31);
  const std::string T = RandomSeq(r, 200, NucleoLetters);
  // Inside the target: the query wholly covered, the target 160 of 200.
  const std::string Inside = T.substr(20, 160);
  // Overlapping: 30 letters of the query before the target's start, then
  // its first 140: the query covered 140 of 170, the target 140 of 200;
  // identity 140/170 over the shorter.
  const std::string Overlap = RandomSeq(r, 30, NucleoLetters) + T.substr(0, 140);
  struct Row {
    const char *Name;
    const std::string *Query;
    double CovShort, CovLong;
    bool Accepted;
  } Rows[] = {
      {"inside, no thresholds", &Inside, 0.0, 0.0, true},
      {"inside, shorter whole", &Inside, 1.0, 0.0, true},
      {"inside, longer at 0.8", &Inside, 1.0, 0.8, true},
      {"inside, longer short of 0.81", &Inside, 0.0, 0.81, false},
      {"overlap, no thresholds", &Overlap, 0.0, 0.0, true},
      {"overlap, shorter 140/170 at 0.82", &Overlap, 0.82, 0.0, true},
      {"overlap, shorter short of 0.83", &Overlap, 0.83, 0.0, false},
      {"overlap, longer at 0.7", &Overlap, 0.0, 0.7, true},
      {"overlap, longer short of 0.71", &Overlap, 0.0, 0.71, false},
  };
  // Without the fast heuristics: full alignments of the whole pairs.
  for (const Row &Rw : Rows) {
    SearchSettings S = TestSettings(8, 4, AlnHeuristics(), 0.5);
    S.CovShort = Rw.CovShort;
    S.CovLong = Rw.CovLong;
    Ultra U;
    U.Init(S, AP);
    U.AddSeed("t", Bytes(T), unsigned(T.size()));
    SearchHit Best;
    const std::string &Q = *Rw.Query;
    EXPECT_EQ(U.Search("q", Bytes(Q), unsigned(Q.size()), nullptr, Best), Rw.Accepted) << Rw.Name;
  }
}

}  // namespace

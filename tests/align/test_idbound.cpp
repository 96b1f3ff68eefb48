/*
 * Checks MaxIdsInBand, which finds the most case-insensitive identical letter pairs a common
 * subsequence can place on diagonals DiagLo..DiagHi, against a plain quadratic recurrence, and
 * checks CountIdsOnPath on short paths. The optional Need argument lets MaxIdsInBand return early:
 * the count is exact when it reaches Need, and otherwise only lies between the exact count and
 * Need - 1. A further test runs the banded aligner and confirms that the identities on its path
 * never exceed the band's bound.
 */
#include "align_test_util.h"

#include "align/idbound.h"

#include <algorithm>
#include <vector>

class IdBoundTest : public AlignTest {};

// The cast to unsigned char keeps toupper defined for bytes above 127.
static bool SameIgnoringCase(char a, char b) {
  return toupper((unsigned char)a) == toupper((unsigned char)b);
}

// Longest common subsequence pairing only cells of the band, by the plain
// quadratic recurrence.
static unsigned PlainBandLCS(const std::string &A, const std::string &B, unsigned DiagLo,
                             unsigned DiagHi) {
  const unsigned SA = unsigned(A.size()), SB = unsigned(B.size());
  std::vector<std::vector<unsigned>> L(SA + 1, std::vector<unsigned>(SB + 1, 0));
  for (unsigned i = 1; i <= SA; ++i)
    for (unsigned j = 1; j <= SB; ++j) {
      // Diagonal of the 0-based cell (i-1, j-1), SA - row + col, so it runs from 1 (last row,
      // first column) to SA + SB - 1; for A = ACGTACGT and B = ACGT, B on A's start is diagonal 8
      // - 0 + 0 = 8 and B on A's end is 8 - 4 + 0 = 4.
      const unsigned d = SA - (i - 1) + (j - 1);
      const bool InBand = (d >= DiagLo && d <= DiagHi);
      // Skipping a letter of either sequence is allowed anywhere; only the pairing of two letters
      // is limited to the band, so a subsequence may pass outside it between counted pairs.
      unsigned v = std::max(L[i - 1][j], L[i][j - 1]);
      if (InBand && SameIgnoringCase(A[i - 1], B[j - 1])) v = std::max(v, L[i - 1][j - 1] + 1);
      L[i][j] = v;
    }
  return L[SA][SB];
}

static unsigned BandLCS(const std::string &A, const std::string &B, unsigned DiagLo,
                        unsigned DiagHi) {
  // Calls MaxIdsInBand with no Need, so the result is always the exact band count.
  return MaxIdsInBand(Bytes(A), unsigned(A.size()), Bytes(B), unsigned(B.size()), DiagLo, DiagHi);
}

TEST_F(IdBoundTest, WorkedExamples) {
  struct {
    std::string A, B;
    unsigned Lo, Hi, Want;
  } Rows[] = {
      {"ACGT", "ACGT", 1, 7, 4},
      {"acgt", "ACGU", 1, 7, 3},  // case is ignored, U is not T
      {"ACGT", "TGCA", 1, 7, 1},
      {"AAAA", "CCCC", 1, 7, 0},
      {"ACGTACGT", "ACGT", 1, 11, 4},
      // B matches A at its start (diagonal 8) and at its end (diagonal 4);
      // the diagonals between pair no equal letters.
      {"ACGTACGT", "ACGT", 8, 8, 4},
      {"ACGTACGT", "ACGT", 4, 4, 4},
      {"ACGTACGT", "ACGT", 5, 7, 0},
      {"ACGTACGT", "ACGT", 9, 11, 0},
  };
  for (auto &r : Rows)
    EXPECT_EQ(BandLCS(r.A, r.B, r.Lo, r.Hi), r.Want)
        << r.A << "/" << r.B << " diags " << r.Lo << "-" << r.Hi;
}

// Random pairs across word boundaries, bands of every width and lengths on
// both sides of 64 and 128.
TEST_F(IdBoundTest, MatchesPlainRecurrence) {
  SeqRandom Rng(7);
  for (unsigned Trial = 0; Trial < 400; ++Trial) {
    const unsigned LA = 1 + Rng.Next(200);
    // Every third trial mixes in lower case and N, which exercises the case folding; B's
    // substitutions use ACGT only.
    const std::string A = RandomSeq(Rng, LA, Trial % 3 == 0 ? "ACGTacgtN" : "ACGT");
    std::string B = Mutate(Rng, A, 5 + 30 * (Trial % 4), "ACGT");
    // A B emptied by Mutate is replaced, since the band range below needs SB >= 1.
    if (B.empty()) B = "A";
    const unsigned SA = unsigned(A.size()), SB = unsigned(B.size());
    // Highest diagonal, so Lo and Hi both fall in 1..Last.
    const unsigned Last = SA + SB - 1;
    unsigned Lo = 1 + Rng.Next(Last);
    unsigned Hi = 1 + Rng.Next(Last);
    if (Lo > Hi) std::swap(Lo, Hi);
    EXPECT_EQ(BandLCS(A, B, Lo, Hi), PlainBandLCS(A, B, Lo, Hi)) << "trial " << Trial;
    EXPECT_EQ(BandLCS(A, B, 1, Last), PlainBandLCS(A, B, 1, Last)) << "trial " << Trial;

    // With a count needed: exact when reached, else a bound below it.
    const unsigned Exact = PlainBandLCS(A, B, Lo, Hi);
    // Need values that are always reached (1, unless Exact is 0), reached exactly (Exact), just
    // missed (Exact + 1), far missed, and as long as A; with Exact 0 and Need 0 the count must
    // still be exactly 0.
    for (unsigned Need : {1u, Exact, Exact + 1, Exact + 1 + unsigned(Rng.Next(50)), SA}) {
      const unsigned Got = MaxIdsInBand(Bytes(A), SA, Bytes(B), SB, Lo, Hi, Need);
      if (Exact >= Need)
        EXPECT_EQ(Got, Exact) << "trial " << Trial << " need " << Need;
      else {
        // On a missed Need the early result only has to lie in [Exact, Need - 1].
        EXPECT_LT(Got, Need) << "trial " << Trial << " need " << Need;
        EXPECT_GE(Got, Exact) << "trial " << Trial << " need " << Need;
      }
    }
  }
}

// The bound holds for the path the banded aligner returns.
TEST_F(IdBoundTest, BoundsTheBandedPath) {
  SeqRandom Rng(11);
  const AlnParams AP = MakeParams(true);
  for (unsigned Trial = 0; Trial < 200; ++Trial) {
    const std::string A = RandomSeq(Rng, 20 + Rng.Next(300), "ACGT");
    const std::string B = Mutate(Rng, A, 2 + 10 * (Trial % 5), "ACGT");
    if (B.empty()) continue;
    const SegPair SP = WholePair(A, B);
    unsigned Lo, Hi;
    GetBandDiags(SP.SA, SP.SB, 16, Lo, Hi);
    const std::string Path = ViterbiFastBand(SP, AP, 16u);
    const unsigned Ids = CountIdsOnPath(Bytes(A), Bytes(B), Path.c_str());
    // An upper bound: the aligner path, kept within the same band diagonals, cannot pair more
    // identical letters than the best in-band subsequence.
    EXPECT_LE(Ids, BandLCS(A, B, Lo, Hi)) << "trial " << Trial;
  }
}

TEST_F(IdBoundTest, CountIdsOnPath) {
  struct {
    std::string A, B, Path;
    unsigned Want;
  } Rows[] = {
      {"ACGT", "ACGT", "MMMM", 4}, {"ACGT", "aCgA", "MMMM", 3}, {"ACGT", "AGT", "MDMM", 3},
      {"AGT", "ACGT", "MIMM", 3},  {"ACGT", "", "DDDD", 0},
  };
  for (auto &r : Rows)
    EXPECT_EQ(CountIdsOnPath(Bytes(r.A), Bytes(r.B), r.Path.c_str()), r.Want) << r.Path;
}

#include "align_test_util.h"

#include "align/comppath.h"
#include "align/diagbox.h"
#include "align/scorepath.h"

class PathsTest : public AlignTest {};

TEST_F(PathsTest, CompressPath) {
  struct {
    std::string Path, Want;
  } Rows[] = {
      {"", ""},
      {"M", "M"},
      {"MM", "2M"},
      {"MDM", "MDM"},
      {std::string(120, 'M'), "120M"},
      {"MMMMMDDIMMM", "5M2DI3M"},
      {"DDDDMMMM", "4D4M"},
      {"IMI", "IMI"},
      {std::string(10, 'I') + "M" + std::string(1000, 'D'), "10IM1000D"},
      // Runs ending at and around a multiple of eight letters.
      {std::string(8, 'M') + std::string(9, 'D') + "I", "8M9DI"},
      {"D" + std::string(7, 'M') + std::string(16, 'I') + std::string(17, 'M'), "D7M16I17M"},
  };
  // Runs longer than one get a count prefix and single letters stay bare; the result is a buffer
  // returned by CompressPath, and a null path gives null.
  for (auto &r : Rows) EXPECT_STREQ(CompressPath(r.Path.c_str()), r.Want.c_str()) << r.Path;
  EXPECT_EQ(CompressPath(nullptr), nullptr);

  // A long path grows the buffer and still round-trips.
  std::string Long;
  // k % 7 % 3 yields 0,1,2,0,1,2,0 per seven letters, so MDI repeats with an MM run at each wrap,
  // giving 20000 letters of mixed runs.
  for (unsigned k = 0; k < 20000; ++k) Long += "MDI"[k % 7 % 3];
  std::string Back;
  ExpandPath(CompressPath(Long.c_str()), Back);
  EXPECT_EQ(Back, Long);
}

TEST_F(PathsTest, ExpandPath) {
  struct {
    const char *Compressed;
    std::string Want;
  } Rows[] = {
      {"5M2DI3M", "MMMMMDDIMMM"},
      {"0M", "M"},
      {"3", ""},
      {"", ""},
      {"M", "M"},
      {"2M3", "MM"},
      {"12I", std::string(12, 'I')},
      {"2X", "XX"},
      {"M00D", "MD"},
  };
  // Starts non-empty to show that ExpandPath replaces the output rather than appending to it.
  std::string Path = "stale";
  for (auto &r : Rows) {
    // A zero count expands as one letter, trailing digits with no letter add nothing, and any
    // letter is repeated, not only M, D and I.
    ExpandPath(r.Compressed, Path);
    EXPECT_EQ(Path, r.Want) << r.Compressed;
  }
  // A count too large to hold ends the program with exit code 1.
  EXPECT_EXIT(ExpandPath("99999999999M", Path), ::testing::ExitedWithCode(1),
              "ExpandPath, run length too long");
}

TEST_F(PathsTest, DiagonalRanges) {
  struct {
    unsigned LA, LB, d, mini, minj, maxi, maxj;
  } Rows[] = {
      {5, 3, 1, 4, 0, 4, 0}, {5, 3, 5, 0, 0, 2, 2},     {5, 3, 7, 0, 2, 0, 2},
      {5, 3, 3, 2, 0, 4, 2}, {16, 19, 10, 6, 0, 15, 9}, {16, 19, 20, 0, 4, 14, 18},
      {1, 1, 1, 0, 0, 0, 0}, {3, 8, 4, 0, 1, 2, 3},
  };
  for (auto &r : Rows) {
    unsigned mini, minj, maxi, maxj;
    // Returns the first and last cells of diagonal d; for a 5 x 3 pair diagonal 3 runs from (2,0),
    // where 5 - 2 + 0 = 3, to (4,2).
    GetDiagRange(r.LA, r.LB, r.d, mini, minj, maxi, maxj);
    EXPECT_EQ(mini, r.mini) << r.LA << "x" << r.LB << " d=" << r.d;
    EXPECT_EQ(minj, r.minj) << r.LA << "x" << r.LB << " d=" << r.d;
    EXPECT_EQ(maxi, r.maxi) << r.LA << "x" << r.LB << " d=" << r.d;
    EXPECT_EQ(maxj, r.maxj) << r.LA << "x" << r.LB << " d=" << r.d;
    EXPECT_EQ(GetDiag(r.LA, mini, minj), r.d);
    EXPECT_EQ(GetDiag(r.LA, maxi, maxj), r.d);
  }
}

TEST_F(PathsTest, DiagBoxCornersAndChecks) {
  // Corners of the band's lowest diagonal 10 and highest diagonal 20; they match the 16 x 19 rows
  // of DiagonalRanges.
  DiagBox Box(16, 19, 10, 20);
  Box.Validate();
  EXPECT_EQ(Box.dlo_mini, 6u);
  EXPECT_EQ(Box.dlo_minj, 0u);
  EXPECT_EQ(Box.dlo_maxi, 15u);
  EXPECT_EQ(Box.dlo_maxj, 9u);
  EXPECT_EQ(Box.dhi_mini, 0u);
  EXPECT_EQ(Box.dhi_minj, 4u);
  EXPECT_EQ(Box.dhi_maxi, 14u);
  EXPECT_EQ(Box.dhi_maxj, 18u);

  // The constructor asserts 1 <= DiagLo <= DiagHi <= LA + LB - 1; for 16 x 19 the top is 34, so 35
  // fails.
  EXPECT_EXIT(DiagBox(16, 19, 0, 20), ::testing::ExitedWithCode(1),
              "diagbox\\([0-9]+\\) assert failed: DiagLo >= 1");
  EXPECT_EXIT(DiagBox(16, 19, 10, 35), ::testing::ExitedWithCode(1),
              "assert failed: DiagHi <= LA \\+ LB - 1");
  EXPECT_EXIT(DiagBox(16, 19, 11, 10), ::testing::ExitedWithCode(1),
              "assert failed: DiagLo <= DiagHi");
  DiagBox Bad = Box;
  // GetDiag of (15, 8) is 16 - 15 + 8 = 9, not 10, so Validate exits.
  Bad.dlo_maxj = 8;
  EXPECT_EXIT(Bad.Validate(), ::testing::ExitedWithCode(1),
              "assert failed: GetDiag\\(dlo_maxi, dlo_maxj\\) == dlo");
}

// The column range of every row is exactly the cells InBox accepts, on
// every band that holds the first and the last cell.
TEST_F(PathsTest, RowRangesMatchInBox) {
  // All bands on every pair up to 7 x 7; cell (0,0) lies on diagonal LA and (LA-1, LB-1) on
  // diagonal LB, so the bands kept span both.
  for (unsigned LA = 1; LA <= 7; ++LA)
    for (unsigned LB = 1; LB <= 7; ++LB)
      for (unsigned lo = 1; lo <= LA + LB - 1; ++lo)
        for (unsigned hi = lo; hi <= LA + LB - 1; ++hi) {
          DiagBox Box(LA, LB, lo, hi);
          Box.Validate();
          if (!Box.InBox(0, 0) || !Box.InBox(LA - 1, LB - 1)) continue;
          for (unsigned i = 0; i < LA; ++i) {
            unsigned Startj, Endj;
            // The column range is half-open, Startj included and Endj excluded.
            Box.GetRange_j(i, Startj, Endj);
            for (unsigned j = 0; j < LB; ++j)
              ASSERT_EQ(Box.InBox(i, j), j >= Startj && j < Endj)
                  << LA << "x" << LB << " [" << lo << "," << hi << "] cell " << i << "," << j;
          }
        }
}

TEST_F(PathsTest, FractionalIdentity) {
  struct {
    std::string A, B, Path;
    unsigned Prefix;
    double Want;
  } Rows[] = {
      {"ACGT", "TTACGT", "IIMMMM", 0, 1.0},
      {"ACGT", "ACCT", "MMMM", 0, 0.75},
      {"ACGT", "ACCT", "MMMM", 3, 0.0},
      {"ACGT", "ACCT", "MMMM", 2, 0.75},
      {"acgt", "ACGT", "MMMM", 4, 1.0},
      {"NNAC", "NNAG", "MMMM", 0, 0.75},
      {"ACGTAA", "ACGT", "MMMMDD", 0, 1.0},
      {"ACGT", "AGT", "MDMM", 0, 1.0},
      {"ACGT", "AGT", "MDMM", 2, 0.0},
      {"AC", "AC", "MM", 3, 0.0},
      {"A", "C", "DI", 0, 0.0},
      {"", "", "", 0, 0.0},
  };
  for (auto &r : Rows) {
    EXPECT_DOUBLE_EQ(GetFractIdGivenPath(Bytes(r.A), Bytes(r.B), r.Path.c_str(), r.Prefix), r.Want)
        << r.A << "/" << r.B << " " << r.Path << " idprefix " << r.Prefix;
  }
  EXPECT_EQ(GetFractIdGivenPath(Bytes("A"), Bytes("A"), nullptr, 0), 0.0);
}

TEST_F(PathsTest, PathScoreTerminalAndInternalGaps) {
  // The strings give gap opens then extensions; the first letter of a run costs the open and each
  // further letter one extension, matches score 2 and mismatches -1.
  AlnParams AP = MakeParams(true, "1QL/2QR/3QI/4TL/5TR/6TI", "0.5QL/0.25QR/0.125QI/8TL/16TR/32TI");
  // Gaps in A (I columns) cost gAL/gAR/gA and extensions eAL/eAR/eA; gaps in
  // B (D columns) gBL/gBR/gB and eBL/eBR/eB.
  struct {
    std::string A, B, Path;
    float Want;
  } Rows[] = {
      {"ACGT", "ACGT", "MMMM", 8},
      {"ACGT", "TTACGT", "IIMMMM", -1 - 0.5f + 8},
      {"ACGT", "ACGTTT", "MMMMII", 8 - 2 - 0.25f},
      {"ACGT", "ACTTGT", "MMIIMM", 8 - 3 - 0.125f},
      {"AAACGT", "CGT", "DDDMMM", -4 - 8 - 8 + 6},
      {"CGTAAA", "CGT", "MMMDDD", 6 - 5 - 16 - 16},
      {"CGAAAT", "CGT", "MMDDDM", 6 - 6 - 32 - 32},
      {"AC", "GT", "DDII", -4 - 8 - 2 - 0.25f},
      {"AC", "G", "MD", -1 - 5},
  };
  for (auto &r : Rows) {
    EXPECT_FLOAT_EQ(ScorePath(Bytes(r.A), unsigned(r.A.size()), Bytes(r.B), unsigned(r.B.size()),
                              AP, r.Path.c_str()),
                    r.Want)
        << r.A << "/" << r.B << " " << r.Path;
  }
  // A path that takes more letters than either sequence has, or fewer than both, fails an assert
  // and exits.
  EXPECT_EXIT(ScorePath(Bytes("AC"), 2, Bytes("GT"), 2, AP, "MMM"), ::testing::ExitedWithCode(1),
              "assert failed");
  EXPECT_EXIT(ScorePath(Bytes("AC"), 2, Bytes("GT"), 2, AP, "M"), ::testing::ExitedWithCode(1),
              "assert failed: i == SA && j == SB");
}
